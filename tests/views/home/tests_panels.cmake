# The guest panels: client, anonymous, payment, barcode, idle slide show, and their pictures.
foreach(test tst_GuestPanels tst_WidgetBarcode tst_WidgetIdle tst_GuestPanelsScreenshots)
    set(timeout 120)
    if(test STREQUAL "tst_GuestPanelsScreenshots")
        set(timeout 600)
    endif()
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HomeTestEnv.h
        LIBS gs_app gs_views gs_fakes TIMEOUT ${timeout})
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()
