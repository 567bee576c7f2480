# The fault suite: the terminal link (session, listener, broker client) against the real
# RabbitMQ through a loopback proxy that plays outages, and the terminals stub. Prints one
# table row per scenario and writes the table to artifacts/faults.md in the build folder
# (GS_FAULTS_REPORT names another file). CTest runs the short version; GS_FAULTS_FULL=1 runs
# every repetition and the full burst.
set(GS_FAULTS_LINK_DIR ${CMAKE_CURRENT_LIST_DIR}/../app/services/link)
set(GS_FAULTS_AMQP_DIR ${CMAKE_CURRENT_LIST_DIR}/../app/services/amqp)
gs_add_test(tst_Faults
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Faults.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FaultTable.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultTable.h
        ${CMAKE_CURRENT_LIST_DIR}/FaultRecovery.h
        ${CMAKE_CURRENT_LIST_DIR}/../testlib/BrokerLinkFixture.h
        ${GS_FAULTS_LINK_DIR}/LinkTestEnvironment.h
        ${GS_FAULTS_AMQP_DIR}/AmqpRawConnection.cpp ${GS_FAULTS_AMQP_DIR}/AmqpRawConnection.h
        ${GS_FAULTS_AMQP_DIR}/AmqpTestBroker.cpp ${GS_FAULTS_AMQP_DIR}/AmqpTestBroker.h
        ${GS_FAULTS_AMQP_DIR}/AmqpTestProxy.cpp ${GS_FAULTS_AMQP_DIR}/AmqpTestProxy.h
    LIBS gs_app_services gs_fakes Qt6::Network
    LABELS amqp faults
    TIMEOUT 600)
target_include_directories(tst_Faults PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${GS_FAULTS_LINK_DIR}
    ${GS_FAULTS_AMQP_DIR})
set_property(TEST tst_Faults APPEND PROPERTY ENVIRONMENT
    "GS_FAULTS_REPORT_DIR=${CMAKE_BINARY_DIR}/artifacts")
set_property(TEST tst_Faults PROPERTY RESOURCE_LOCK rabbitmq)

# The second group: the REST services (the terminals session, the token refresh), log
# shipping, error reports and the files on disk, against the stub services on loopback; the
# terminals row reaches the broker too. Its table goes to faults-services.md beside the first.
gs_add_test(tst_FaultsServices
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FaultsServices.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FaultTable.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultTable.h
        ${CMAKE_CURRENT_LIST_DIR}/FaultRecovery.h
        ${CMAKE_CURRENT_LIST_DIR}/../testlib/BrokerLinkFixture.h
        ${GS_FAULTS_AMQP_DIR}/AmqpRawConnection.cpp ${GS_FAULTS_AMQP_DIR}/AmqpRawConnection.h
        ${GS_FAULTS_AMQP_DIR}/AmqpTestBroker.cpp ${GS_FAULTS_AMQP_DIR}/AmqpTestBroker.h
        ${CMAKE_CURRENT_LIST_DIR}/../app/services/link/LinkTestEnvironment.h
    LIBS gs_app gs_views gs_fakes Qt6::Network
    LABELS amqp faults
    TIMEOUT 120)
target_include_directories(tst_FaultsServices PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../app/services/link ${GS_FAULTS_AMQP_DIR})
set_property(TEST tst_FaultsServices APPEND PROPERTY ENVIRONMENT
    "GS_FAULTS_REPORT_DIR=${CMAKE_BINARY_DIR}/artifacts")
set_property(TEST tst_FaultsServices PROPERTY RESOURCE_LOCK rabbitmq)
