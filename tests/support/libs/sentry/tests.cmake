gs_add_test(tst_SentryProtocol SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SentryProtocol.cpp LIBS gs_support)
gs_add_test(tst_SentryClient SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SentryClient.cpp ${CMAKE_CURRENT_LIST_DIR}/SentryStubServer.h ${CMAKE_CURRENT_LIST_DIR}/SentryStubServer.cpp LIBS gs_support)
