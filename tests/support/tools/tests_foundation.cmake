gs_add_test(tst_ToolsStorage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsStorage.cpp LIBS gs_support)
gs_add_test(tst_ToolsEventBus SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsEventBus.cpp LIBS gs_support)
gs_add_test(tst_ToolsMapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsMapper.cpp LIBS gs_support)
