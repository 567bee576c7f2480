# The home screen: the view choice, the panels, the service buttons, the connection
# sequence, the screen drawn in a real window, and pictures of it for people to look at.
foreach(test tst_HomeViewModel tst_ScreenHome tst_HomeScreenshots)
    set(timeout 120)
    if(test STREQUAL "tst_HomeScreenshots")
        set(timeout 300)
    endif()
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HomeTestEnv.h
        LIBS gs_app gs_views TIMEOUT ${timeout})
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()
