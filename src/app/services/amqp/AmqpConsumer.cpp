/*
 * Passes messages on as signals until the stream ends, and reports that end once.
 */
#include "AmqpConsumer.h"

AmqpConsumer::AmqpConsumer(const QString &queue, const QString &tag, int channelId)
    : m_queue(queue)
    , m_tag(tag)
    , m_channelId(channelId)
{
}

void AmqpConsumer::deliver(const AmqpMessage &message)
{
    if (m_active)
        emit messageReceived(message);
}

void AmqpConsumer::end(bool failedEnd, const AmqpError &error)
{
    if (!m_active)
        return;
    // Cleared before emitting, so a handler that causes another end() gets no second signal.
    m_active = false;
    if (failedEnd)
        emit failed(error);
    else
        emit finished();
}
