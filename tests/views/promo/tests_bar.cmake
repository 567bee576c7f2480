# The promotion bar: slides, page arithmetic, card placement, promotion names and colours,
# failed pictures, bad input; and its pictures for people to look at.
foreach(test tst_WidgetPromoBar tst_PromoBarScreenshots)
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/views/home/HomeTestEnv.h
        LIBS gs_app gs_views)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/views/home)
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()
