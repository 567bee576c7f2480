gs_add_test(tst_UtilsTimer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UtilsTimer.cpp LIBS gs_support)
