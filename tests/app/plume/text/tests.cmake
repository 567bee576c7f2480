gs_add_test(tst_ToolsRichText SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsRichText.cpp
    LIBS gs_app_plume_text)
