gs_add_test(tst_ShippedAssets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ShippedAssets.cpp
    LIBS gs_app_tools)
target_compile_definitions(tst_ShippedAssets PRIVATE GS_TEST_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")
