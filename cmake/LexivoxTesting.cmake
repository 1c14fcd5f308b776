# lexivox_add_test(NAME SOURCES a.cpp ... LIBS x y ... [TIMEOUT s] [ENVIRONMENT K=V ...]
#                  [LABELS l ...] [FIXTURES f ...] [NO_RUN])
# Builds a Qt Test executable and registers it with CTest. Every test runs without a
# display and without a sound card, and has a timeout: a modal box that never closes
# must not hang the suite. NO_RUN builds it only; its runs are registered with
# lexivox_add_test_run (on a display of their own, for instance).
function(lexivox_add_test name)
    cmake_parse_arguments(T "NO_RUN" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS;FIXTURES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    lexivox_strict(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    # The tests' shared helpers, included as "support/...".
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE LEXIVOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LEXIVOX_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(T_NO_RUN)
        return()
    endif()
    lexivox_add_test_run(${name} COMMAND ${name} TIMEOUT ${T_TIMEOUT} ENVIRONMENT ${T_ENVIRONMENT}
                         LABELS ${T_LABELS} FIXTURES ${T_FIXTURES})
endfunction()

# lexivox_add_test_run(NAME COMMAND exe [args ...] [TIMEOUT s] [ENVIRONMENT K=V ...]
#                      [LABELS l ...] [FIXTURES f ...])
# Registers one more run of a test executable, in the same settings as above.
# LABELS "slow" marks what must take real time (`ctest -LE slow` leaves it out);
# FIXTURES names the CTest fixtures the run needs (FIXTURES_REQUIRED).
function(lexivox_add_test_run name)
    cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;ENVIRONMENT;LABELS;FIXTURES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    # A sanitized build (cmake/LexivoxSanitize.cmake) runs slower and needs its options.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${LEXIVOX_TIMEOUT_FACTOR}")
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8;${LEXIVOX_SANITIZER_ENVIRONMENT};${T_ENVIRONMENT}")
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
endfunction()
