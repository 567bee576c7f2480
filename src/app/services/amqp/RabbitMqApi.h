#pragma once

#include "SystemTimeval.h"

// rabbitmq-c's API. Since 0.12 its headers live under rabbitmq-c/ and the old top-level names
// only forward there with a deprecation warning.
#if __has_include(<rabbitmq-c/amqp.h>)
#include <rabbitmq-c/amqp.h>
#include <rabbitmq-c/framing.h>
#include <rabbitmq-c/tcp_socket.h>
#else
#include <amqp.h>
#include <amqp_framing.h>
#include <amqp_tcp_socket.h>
#endif
