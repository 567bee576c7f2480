gs_add_test(tst_Decimal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Decimal.cpp LIBS gs_support)
gs_add_test(tst_JsonRecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_JsonRecords.cpp LIBS gs_support)
gs_add_test(tst_JsonLogMask SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_JsonLogMask.cpp LIBS gs_support)
