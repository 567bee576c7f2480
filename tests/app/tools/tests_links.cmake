gs_add_test(tst_ToolsLinks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsLinks.cpp LIBS gs_app_tools)
