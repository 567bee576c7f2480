gs_add_test(tst_AppTranslates SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppTranslates.cpp
    LIBS gs_app_tools)
