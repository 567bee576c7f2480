# Broker client and connection manager against a real RabbitMQ (GS_AMQP_HOST/GS_AMQP_PORT,
# default 127.0.0.1:5672; the test script starts one).
set(GS_AMQP_TEST_SUPPORT
    ${CMAKE_CURRENT_LIST_DIR}/AmqpLogCapture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AmqpLogCapture.h
    ${CMAKE_CURRENT_LIST_DIR}/AmqpRawConnection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AmqpRawConnection.h
    ${CMAKE_CURRENT_LIST_DIR}/AmqpTestBroker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AmqpTestBroker.h
    ${CMAKE_CURRENT_LIST_DIR}/AmqpTestProxy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AmqpTestProxy.h
    ${CMAKE_CURRENT_LIST_DIR}/AmqpTickWatch.h)
# The hand-over between the worker and the UI thread needs no broker.
gs_add_test(tst_AmqpDeliveryQueue
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AmqpDeliveryQueue.cpp
    LIBS gs_app_services)
foreach(test tst_AmqpClient tst_AmqpService)
    gs_add_test(${test}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${GS_AMQP_TEST_SUPPORT}
        LIBS gs_app_services Qt6::Network
        LABELS amqp
        TIMEOUT 180)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    # The suite shares one broker: its cases must not run side by side with each other.
    set_property(TEST ${test} PROPERTY RESOURCE_LOCK rabbitmq)
endforeach()
