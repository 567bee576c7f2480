gs_add_test(tst_AppStartup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppStartup.cpp LIBS gs_app gs_views)
gs_add_test(tst_AppErrorHooks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppErrorHooks.cpp
    LIBS gs_app gs_fakes)
