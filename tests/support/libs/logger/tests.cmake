gs_add_test(tst_Logger SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Logger.cpp LIBS gs_support)
gs_add_test(tst_DiagnosticFileOutput
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DiagnosticFileOutput.cpp LIBS gs_support)
