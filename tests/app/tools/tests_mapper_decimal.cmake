# Money texts for exact decimals and the rounding rule.
gs_add_test(tst_ToolsMapperDecimal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsMapperDecimal.cpp
    LIBS gs_app_tools)
