gs_add_test(tst_Translate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Translate.cpp LIBS gs_support)
