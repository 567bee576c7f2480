gs_add_test(tst_FontsLoader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FontsLoader.cpp
    LIBS gs_app_services gs_fakes)
