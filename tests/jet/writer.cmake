# The Jet 4 writer, checked by readers no one here wrote: the mdbtools tools and
# mdb-reader (installed by scripts/test.sh into the folder below).
set(LEXIVOX_NPM_DIR "${CMAKE_BINARY_DIR}/npm" CACHE PATH "Folder where mdb-reader is installed (npm --prefix)")

lexivox_add_test(tst_jet4writer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/writer/tst_Jet4Writer.cpp
    LIBS lexivox_jet
    TIMEOUT 300)
target_compile_definitions(tst_jet4writer PRIVATE
    LEXIVOX_NPM_DIR="${LEXIVOX_NPM_DIR}"
    LEXIVOX_MDB_DUMP_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/js/dump.mjs")
