# Pairing by code end to end: the real guest-screen executable without a launch argument in a
# real X window (Xvfb), a code typed with real key events (xdotool), against the simulator and
# the test broker.
gs_add_test(tst_PairingByCode SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_PairingByCode.cpp
    LIBS Qt6::Network Qt6::Gui
    LABELS amqp e2e
    TIMEOUT 240)
add_dependencies(tst_PairingByCode guest-screen guest-screen-sim)
target_compile_definitions(tst_PairingByCode PRIVATE
    GS_SCREEN_BIN="$<TARGET_FILE:guest-screen>"
    GS_SIM_BIN="$<TARGET_FILE:guest-screen-sim>"
    GS_SIM_IMAGES="${CMAKE_BINARY_DIR}/bin/sim-images")
set_property(TEST tst_PairingByCode PROPERTY RESOURCE_LOCK rabbitmq)
