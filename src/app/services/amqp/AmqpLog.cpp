/*
 * Defines the "AMQP" logging category that AmqpWorker and AmqpService write to.
 */
#include "AmqpLog.h"

Q_LOGGING_CATEGORY(lcAmqp, "AMQP")
