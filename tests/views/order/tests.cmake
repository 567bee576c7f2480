# The order panel: line composition, the price column, the summary and counters, the tiles,
# and the panel drawn in a real window.
foreach(test tst_OrderViewModels tst_WidgetOrder tst_OrderPanelLayout)
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../home/HomeTestEnv.h
        LIBS gs_app gs_views)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../home)
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()
