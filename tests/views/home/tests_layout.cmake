# Every guest screen read by the layout inspector: variants, themes, sizes, states and long,
# large or unusual texts; screenshots and one contact sheet per variant in artifacts/layout/.
gs_add_test(tst_LayoutInspection SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LayoutInspection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HomeTestEnv.h
    LIBS gs_app gs_views gs_fakes TIMEOUT 600)
target_include_directories(tst_LayoutInspection PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(tst_LayoutInspection PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
