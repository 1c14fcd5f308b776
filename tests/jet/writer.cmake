# The Jet 4 writer, checked by readers no one here wrote: the mdbtools tools and
# mdb-reader (the fixture of tests/support installs it into LEXIVOX_NPM_DIR).
lexivox_add_test(tst_jet4writer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/writer/tst_Jet4Writer.cpp
    LIBS lexivox_jet
    TIMEOUT 300
    FIXTURES mdb_reader)
target_compile_definitions(tst_jet4writer PRIVATE
    LEXIVOX_NPM_DIR="${LEXIVOX_NPM_DIR}"
    LEXIVOX_MDB_DUMP_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/js/dump.mjs")
