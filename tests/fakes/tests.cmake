# Stub HTTP services on loopback, shared by the tests and the simulator (which may have made
# the target already).
if(TARGET gs_fakes)
    return()
endif()
file(GLOB GS_FAKES_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp" "${CMAKE_CURRENT_LIST_DIR}/*.h")
add_library(gs_fakes STATIC ${GS_FAKES_SOURCES})
target_include_directories(gs_fakes PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(gs_fakes PUBLIC Qt6::HttpServer Qt6::Network gs_support PRIVATE gs_warnings)
