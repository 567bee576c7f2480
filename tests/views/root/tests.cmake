# The root window: navigator, dialog routes and overlays in their order.
gs_add_test(tst_AppRoot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppRoot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/KitTestEnv.h
    LIBS gs_app gs_views)
target_include_directories(tst_AppRoot PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../widgets ${CMAKE_SOURCE_DIR}/src/views/home)
target_compile_definitions(tst_AppRoot PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
