# The readable-colour rule of the design lookup.
gs_add_test(tst_DesignLook SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DesignLook.cpp LIBS gs_views)

# The widget kit: styles per variant, the preloader rule, the controls in a real window, and
# the gallery pictures.
foreach(test tst_WidgetKitStyle tst_WidgetKit)
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KitTestEnv.h
        LIBS gs_app gs_views)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_compile_definitions(${test} PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
endforeach()

gs_add_test(tst_WidgetGallery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WidgetGallery.cpp
    LIBS gs_gallery_lib gs_gallery_libplugin gs_views TIMEOUT 300)
