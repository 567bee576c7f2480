# The fault suite: the terminal link (session, listener, broker client) against the real
# RabbitMQ through a loopback proxy that plays outages, and the terminals stub. Prints one
# table row per scenario and writes the table to artifacts/faults.md in the build folder
# (GS_FAULTS_REPORT names another file). CTest runs the short version; GS_FAULTS_FULL=1 runs
# every repetition and the full burst.
if(TARGET gs_app_services)
    set(GS_FAULTS_LINK_DIR ${CMAKE_CURRENT_LIST_DIR}/../app/services/link)
    set(GS_FAULTS_AMQP_DIR ${CMAKE_CURRENT_LIST_DIR}/../app/services/amqp)
    gs_add_test(tst_Faults
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Faults.cpp
            ${CMAKE_CURRENT_LIST_DIR}/FaultTable.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultTable.h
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
endif()
