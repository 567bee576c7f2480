# Texts from outside are plain text in every view of the order panel and the kit.
gs_add_test(tst_ViewsPlainText SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ViewsPlainText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../home/HomeTestEnv.h
    LIBS gs_app gs_views)
target_include_directories(tst_ViewsPlainText PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../home)
target_compile_definitions(tst_ViewsPlainText PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
