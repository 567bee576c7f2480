# End to end: the real guest-screen executable, offscreen, paired with the simulator on
# loopback and the test broker; checked from the outside only.
gs_add_test(tst_EndToEnd SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_EndToEnd.cpp
    LIBS gs_app Qt6::Network Qt6::Gui
    LABELS amqp e2e
    TIMEOUT 300)
add_dependencies(tst_EndToEnd guest-screen guest-screen-sim)
target_compile_definitions(tst_EndToEnd PRIVATE
    GS_SCREEN_BIN="$<TARGET_FILE:guest-screen>"
    GS_SIM_BIN="$<TARGET_FILE:guest-screen-sim>"
    GS_SIM_IMAGES="${CMAKE_BINARY_DIR}/bin/sim-images")
set_property(TEST tst_EndToEnd PROPERTY RESOURCE_LOCK rabbitmq)
