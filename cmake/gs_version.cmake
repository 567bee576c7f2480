# The program's version: the project version and the source revision. The revision is read
# at configure time from git ("unknown" outside a checkout of this tree, or set it with
# -DGS_REVISION=...); a new commit makes CMake configure again, so the revision follows it.
set(GS_REVISION "" CACHE STRING "Source revision to report (empty: ask git)")
set(GS_SOURCE_REVISION "unknown")
if(GS_REVISION)
    set(GS_SOURCE_REVISION "${GS_REVISION}")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only this tree's own checkout counts, not a repository that merely contains it.
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
            OUTPUT_VARIABLE gs_top RESULT_VARIABLE gs_rc
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(gs_rc EQUAL 0)
            file(REAL_PATH "${gs_top}" gs_top)
            file(REAL_PATH "${CMAKE_SOURCE_DIR}" gs_src)
        endif()
        if(gs_rc EQUAL 0 AND gs_top STREQUAL gs_src)
            execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
                WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                OUTPUT_VARIABLE gs_rev RESULT_VARIABLE gs_rc
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(gs_rc EQUAL 0 AND gs_rev)
                set(GS_SOURCE_REVISION "${gs_rev}")
            endif()
            execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
                WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                OUTPUT_VARIABLE gs_git_dir RESULT_VARIABLE gs_rc
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            # HEAD moves on a checkout, logs/HEAD grows on every commit.
            foreach(gs_watch HEAD logs/HEAD)
                if(gs_rc EQUAL 0 AND EXISTS "${gs_git_dir}/${gs_watch}")
                    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY
                        CMAKE_CONFIGURE_DEPENDS "${gs_git_dir}/${gs_watch}")
                endif()
            endforeach()
        endif()
    endif()
endif()
set(GS_VERSION "${PROJECT_VERSION}")
message(STATUS "guest-screen ${GS_VERSION}, revision ${GS_SOURCE_REVISION}")
