# lexivox_add_test(NAME SOURCES a.cpp ... LIBS x y ... [TIMEOUT s] [ENVIRONMENT K=V ...])
# Builds a Qt Test executable and registers it with CTest. Every test runs without a
# display and without a sound card, and has a timeout: a modal box that never closes
# must not hang the suite.
function(lexivox_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    lexivox_strict(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE LEXIVOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LEXIVOX_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8;${T_ENVIRONMENT}")
endfunction()
