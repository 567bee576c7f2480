# Stub HTTP services on loopback, shared by the tests and the simulator (whichever comes first
# makes the target).
include_guard(GLOBAL)
set(GS_FAKES_SOURCES
    # The stub server and the services it plays
    FakeAuthService.cpp FakeAuthService.h
    FakeConfigService.cpp FakeConfigService.h
    FakeHttpServer.cpp FakeHttpServer.h
    FakeLokiService.cpp FakeLokiService.h
    FakePayloadsService.cpp FakePayloadsService.h
    FakeSentryService.cpp FakeSentryService.h
    FakeTerminalsService.cpp FakeTerminalsService.h
    # What the REST tests plug in
    RestTestSupport.h
    TestAuthProvider.h
    TestErrorPresenter.h
    TestErrorReporter.h
)
list(TRANSFORM GS_FAKES_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
add_library(gs_fakes STATIC ${GS_FAKES_SOURCES})
target_include_directories(gs_fakes PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(gs_fakes PUBLIC Qt6::HttpServer Qt6::Network gs_support PRIVATE gs_warnings)
