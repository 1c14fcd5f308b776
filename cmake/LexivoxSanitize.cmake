# -DLEXIVOX_SANITIZE=ON: every target of ours with AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer, with the default compiler (gcc or
# clang). Undefined behaviour stops the process like a crash, so a test cannot
# pass over it. The tests run with the options and suppressions below
# (LEXIVOX_SANITIZER_ENVIRONMENT, set on every test by lexivox_add_test), and
# their timeouts are multiplied by LEXIVOX_TIMEOUT_FACTOR.
#
# -DLEXIVOX_FUZZ=ON (clang only, scripts/fuzz.sh): the same, with libFuzzer's
# coverage instrumentation, and the fuzz targets of tests/fuzz.
option(LEXIVOX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LEXIVOX_FUZZ "Build the libFuzzer targets (clang); implies LEXIVOX_SANITIZE" OFF)

set(LEXIVOX_TIMEOUT_FACTOR 1)
set(LEXIVOX_SANITIZER_ENVIRONMENT "")
if(LEXIVOX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LEXIVOX_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(LEXIVOX_SANITIZE ON CACHE BOOL "" FORCE)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(LEXIVOX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # gcc's array-bounds warning misfires on sanitizer-instrumented code
        # (reads through QByteArray::constData() are taken for reads of its
        # one-byte empty buffer); ASan itself checks every such read.
        add_compile_options(-Wno-array-bounds)
    endif()
    set(LEXIVOX_TIMEOUT_FACTOR 3)
    set(sanitizers ${PROJECT_SOURCE_DIR}/cmake/sanitizers)
    # detect_leaks: on at exit of every test and of every program a test starts;
    # what libraries we do not build leave behind is suppressed in lsan.supp.
    # The slow unwinder records whole stacks through those libraries, which are
    # built without frame pointers, so that a leak can be told by our frames.
    set(LEXIVOX_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
        "LSAN_OPTIONS=suppressions=${sanitizers}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${sanitizers}/ubsan.supp")
endif()
