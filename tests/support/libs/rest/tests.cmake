gs_add_test(tst_HttpClient SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_HttpClient.cpp LIBS gs_support gs_fakes)
gs_add_test(tst_CompactLogInterceptor SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CompactLogInterceptor.cpp LIBS gs_support gs_fakes)
gs_add_test(tst_ToolsProgressIndicator SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsProgressIndicator.cpp LIBS gs_support)
gs_add_test(tst_HttpLimits SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_HttpLimits.cpp LIBS gs_support gs_fakes)
