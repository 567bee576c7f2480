# The tests' shared helpers; the benchmarks use them too, so they are built without the test
# suite as well (whichever comes first makes the target).
include_guard(GLOBAL)
add_library(gs_testlib STATIC
    # A temporary HOME for every test, the main that makes it
    ${CMAKE_CURRENT_LIST_DIR}/TestHome.cpp ${CMAKE_CURRENT_LIST_DIR}/TestHome.h
    ${CMAKE_CURRENT_LIST_DIR}/TestMain.h
    # The wire fixtures of tests/fixtures/
    ${CMAKE_CURRENT_LIST_DIR}/TestFixtures.cpp ${CMAKE_CURRENT_LIST_DIR}/TestFixtures.h
    # Header-only helpers of the screen tests, which link the application and the views
    ${CMAKE_CURRENT_LIST_DIR}/ContactSheet.h
    ${CMAKE_CURRENT_LIST_DIR}/ContrastRatio.h
    ${CMAKE_CURRENT_LIST_DIR}/LayoutInspector.h
    ${CMAKE_CURRENT_LIST_DIR}/QmlTestWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/ScreenTestSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/ViewTestSupport.h
    # Header-only helpers of the link and broker tests (the link benchmarks use LinkServices)
    ${CMAKE_CURRENT_LIST_DIR}/BrokerLinkFixture.h
    ${CMAKE_CURRENT_LIST_DIR}/LinkServices.h
    # The scripted connection sequence of the sequence and home-screen tests
    ${CMAKE_CURRENT_LIST_DIR}/SequenceScript.h
)
target_include_directories(gs_testlib PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(gs_testlib PUBLIC Qt6::Core Qt6::Gui Qt6::Test PRIVATE gs_warnings)
target_compile_definitions(gs_testlib PRIVATE
    GS_TEST_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
