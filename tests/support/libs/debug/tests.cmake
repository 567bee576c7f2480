# The debug tools' data: payloads for the data viewer and log lines for the log viewer.
foreach(test tst_DebugPayload tst_LogItem)
    gs_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS gs_support)
endforeach()
