gs_add_test(tst_AppStartup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppStartup.cpp LIBS gs_app gs_views)
gs_add_test(tst_AppScreenshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppScreenshot.cpp LIBS gs_app)
gs_add_test(tst_AppExitFlush SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppExitFlush.cpp
    LIBS gs_app gs_fakes Qt6::Network)
gs_add_test(tst_AppErrorHooks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppErrorHooks.cpp
    LIBS gs_app gs_fakes)
