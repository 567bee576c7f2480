# The terminal session, the message listener and the start-up connection sequence. The first
# three need no broker (the terminals stub on 127.0.0.1 only); tst_ServiceRabbitBroker runs
# against the real RabbitMQ (GS_AMQP_HOST/GS_AMQP_PORT, default 127.0.0.1:5672; the test
# script starts one).
set(GS_LINK_TEST_SUPPORT
    ${CMAKE_CURRENT_LIST_DIR}/LinkTestEnvironment.h
    ${CMAKE_CURRENT_LIST_DIR}/TestSubscriptionErrorPresenter.h)
foreach(test tst_ServiceTerminals tst_ServiceRabbitFilters tst_ServiceConnectionSequence)
    gs_add_test(${test}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${GS_LINK_TEST_SUPPORT}
        LIBS gs_app_services gs_fakes)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endforeach()

set(GS_LINK_AMQP_DIR ${CMAKE_CURRENT_LIST_DIR}/../amqp)
gs_add_test(tst_ServiceRabbitBroker
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceRabbitBroker.cpp ${GS_LINK_TEST_SUPPORT}
        ${CMAKE_CURRENT_LIST_DIR}/../../../testlib/BrokerLinkFixture.h
        ${GS_LINK_AMQP_DIR}/AmqpRawConnection.cpp ${GS_LINK_AMQP_DIR}/AmqpRawConnection.h
        ${GS_LINK_AMQP_DIR}/AmqpTestBroker.cpp ${GS_LINK_AMQP_DIR}/AmqpTestBroker.h
        ${GS_LINK_AMQP_DIR}/AmqpTestProxy.cpp ${GS_LINK_AMQP_DIR}/AmqpTestProxy.h
    LIBS gs_app_services gs_fakes Qt6::Network
    LABELS amqp
    TIMEOUT 120)
target_include_directories(tst_ServiceRabbitBroker PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${GS_LINK_AMQP_DIR})
# The integration tests share one broker: never side by side.
set_property(TEST tst_ServiceRabbitBroker PROPERTY RESOURCE_LOCK rabbitmq)
