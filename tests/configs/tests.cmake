gs_add_test(tst_AppSettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppSettings.cpp
    LIBS gs_app_configs)
