gs_add_test(tst_AppStartup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppStartup.cpp LIBS gs_app gs_views)
gs_add_test(tst_AppScreenshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppScreenshot.cpp LIBS gs_app)
gs_add_test(tst_AppSingleInstance SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppSingleInstance.cpp
    LIBS gs_app)
gs_add_test(tst_AppExitFlush SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppExitFlush.cpp
    LIBS gs_app gs_fakes Qt6::Network)
gs_add_test(tst_AppErrorHooks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppErrorHooks.cpp
    LIBS gs_app gs_fakes)
# The command line: the real executable run as a child process over a table of options.
gs_add_test(tst_AppCommandLine SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppCommandLine.cpp
    LIBS gs_app)
add_dependencies(tst_AppCommandLine guest-screen)
target_compile_definitions(tst_AppCommandLine PRIVATE GS_SCREEN_BIN="$<TARGET_FILE:guest-screen>")
# The real program crashes on purpose (its test-only switch), then starts again and reports.
# Run from the outside like the end-to-end tests (the sanitized stage leaves it out: the
# sanitizers' own signal handlers end the process their way).
gs_add_test(tst_AppCrashReport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppCrashReport.cpp
    LIBS gs_fakes Qt6::Network
    LABELS e2e
    TIMEOUT 300)
add_dependencies(tst_AppCrashReport guest-screen)
target_compile_definitions(tst_AppCrashReport PRIVATE GS_SCREEN_BIN="$<TARGET_FILE:guest-screen>"
    $<$<BOOL:${GS_TEST_HOOKS}>:GS_TEST_HOOKS_BUILT>)
# The real program in a process of its own: an orderly stop, one screen per data folder.
gs_add_test(tst_AppProcess SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppProcess.cpp
    LIBS gs_fakes Qt6::Network Qt6::Gui
    LABELS qml
    TIMEOUT 240)
add_dependencies(tst_AppProcess guest-screen)
target_compile_definitions(tst_AppProcess PRIVATE GS_SCREEN_BIN="$<TARGET_FILE:guest-screen>")
