# The service dialogs: pairing by code, status and disconnecting, the PIN-guarded service
# menu and debug button, in the real root window driven by key events.
gs_add_test(tst_ServiceDialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/KitTestEnv.h
    LIBS gs_app gs_views gs_fakes TIMEOUT 180)
target_include_directories(tst_ServiceDialogs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../widgets)
target_compile_definitions(tst_ServiceDialogs PRIVATE GS_TEST_ASSETS_DIR="${GS_ASSETS_DIR}")
