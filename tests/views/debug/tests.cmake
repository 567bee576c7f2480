# The debug tools on screen: the overlay, the debug screen, the log viewer, the data viewer and
# the design overlay, with pictures of them for people to look at.
foreach(test tst_DebugViews tst_DebugScreenshots)
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DebugTestEnv.h ${CMAKE_CURRENT_SOURCE_DIR}/views/home/HomeTestEnv.h
        LIBS gs_app gs_views gs_fakes TIMEOUT 180)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/views/home)
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()
