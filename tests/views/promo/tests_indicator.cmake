# The slide indicator of the slide shows.
foreach(test tst_WidgetSliderIndicator)
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/views/home/HomeTestEnv.h
        LIBS gs_app gs_views)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/views/home)
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()

# The pager that the promotion bar and the idle view share.
gs_add_test(tst_SlidePager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SlidePager.cpp
    LIBS gs_app gs_views)
