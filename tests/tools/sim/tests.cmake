# The point-of-sale simulator (tools/sim): its scenarios and timeline, its services as the
# guest screen's own clients see them, and, against the real RabbitMQ (GS_AMQP_HOST /
# GS_AMQP_PORT, default 127.0.0.1:5672; the test script starts one), its broker messages as the
# screen's own terminal link receives them.
gs_add_test(tst_SimScenario SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SimScenario.cpp
    LIBS gs_sim_core)
gs_add_test(tst_SimServices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SimServices.cpp
    LIBS gs_sim_core gs_app_services gs_fakes)

set(GS_SIM_LINK_DIR ${CMAKE_CURRENT_LIST_DIR}/../../app/services/link)
set(GS_SIM_AMQP_DIR ${CMAKE_CURRENT_LIST_DIR}/../../app/services/amqp)
gs_add_test(tst_SimBroker
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SimBroker.cpp
        ${GS_SIM_AMQP_DIR}/AmqpTestBroker.cpp ${GS_SIM_AMQP_DIR}/AmqpTestBroker.h
        ${GS_SIM_AMQP_DIR}/AmqpRawConnection.cpp ${GS_SIM_AMQP_DIR}/AmqpRawConnection.h
    LIBS gs_sim_core gs_app_services gs_fakes Qt6::Network
    LABELS amqp
    TIMEOUT 120)
target_include_directories(tst_SimBroker PRIVATE ${GS_SIM_LINK_DIR} ${GS_SIM_AMQP_DIR})
# The integration tests share one broker: never side by side.
set_property(TEST tst_SimBroker PROPERTY RESOURCE_LOCK rabbitmq)
