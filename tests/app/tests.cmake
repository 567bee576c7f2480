gs_add_test(tst_AppStartup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppStartup.cpp LIBS gs_app gs_views)
gs_add_test(tst_AppScreenshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppScreenshot.cpp LIBS gs_app)
gs_add_test(tst_AppExitFlush SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppExitFlush.cpp
    LIBS gs_app gs_fakes Qt6::Network)
gs_add_test(tst_AppErrorHooks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppErrorHooks.cpp
    LIBS gs_app gs_fakes)
# The command line: the real executable run as a child process over a table of options.
gs_add_test(tst_AppCommandLine SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppCommandLine.cpp
    LIBS gs_app)
add_dependencies(tst_AppCommandLine guest-screen)
target_compile_definitions(tst_AppCommandLine PRIVATE GS_SCREEN_BIN="$<TARGET_FILE:guest-screen>")
