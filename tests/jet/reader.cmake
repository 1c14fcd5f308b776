# The reader: connection strings, the value decoders and the page scanner on
# raw bytes, and recordsets on files made by Jet4Writer and, for Jet 3, by a
# small builder of the tests' own.
lexivox_add_test(tst_jet_connectionstring
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/tst_ConnectionString.cpp
    LIBS lexivox_jet
    TIMEOUT 60)
lexivox_add_test(tst_jet_recordset
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/tst_Recordset.cpp
            ${CMAKE_CURRENT_LIST_DIR}/reader/Jet3Builder.cpp
            ${CMAKE_CURRENT_LIST_DIR}/reader/Jet3Builder.h
    LIBS lexivox_jet lexivox_test_support
    TIMEOUT 300)
lexivox_add_test(tst_jet_values
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/tst_JetValues.cpp
    LIBS lexivox_jet
    TIMEOUT 60)
lexivox_add_test(tst_jet_scanner
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/tst_JetScanner.cpp
    LIBS lexivox_jet
    TIMEOUT 60)
# Every table of the real files of the corpus (Access and other programs wrote
# them), against mdb-reader. CI keeps the corpus beside its clone.
set(LEXIVOX_JET_CORPUS "${PROJECT_SOURCE_DIR}/../shared/jet-corpus" CACHE PATH
    "Folder of the real Jet files the reader is tested on (files.tar.xz, manifest.tsv)")
lexivox_add_test(tst_jet_real_files
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/tst_RealFiles.cpp
    LIBS lexivox_jet
    TIMEOUT 600
    FIXTURES mdb_reader)
target_compile_definitions(tst_jet_real_files PRIVATE
    LEXIVOX_JET_CORPUS_DIR="${LEXIVOX_JET_CORPUS}"
    LEXIVOX_NPM_DIR="${LEXIVOX_NPM_DIR}"
    LEXIVOX_MDB_READ_ALL_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/js/read-all.mjs")
# The read of one value's rows through an index, against the scan, with the
# index sound and damaged in each way it is checked for.
lexivox_add_test(tst_jet_index_read
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/tst_IndexRead.cpp
    LIBS lexivox_jet lexivox_test_support
    TIMEOUT 60)
