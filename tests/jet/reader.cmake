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
