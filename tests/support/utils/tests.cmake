gs_add_test(tst_UtilsTimer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UtilsTimer.cpp LIBS gs_support)
gs_add_test(tst_AppPaths SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppPaths.cpp LIBS gs_support)
gs_add_test(tst_UtilsTerminateHook SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UtilsTerminateHook.cpp
    LIBS gs_support)
gs_add_test(tst_CrashDump SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CrashDump.cpp LIBS gs_support)
