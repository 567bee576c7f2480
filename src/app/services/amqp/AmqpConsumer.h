#pragma once

#include "AmqpError.h"
#include "AmqpMessage.h"

#include <QObject>
#include <QString>

// The deliveries of one basic.consume, on the UI thread. The stream ends exactly once:
// finished() when its channel or client was closed by the program or the broker cancelled it,
// failed() when the channel or the connection was lost. The client keeps an active consumer
// alive; holding the shared pointer is only needed to look at it afterwards.
class AmqpConsumer : public QObject
{
    Q_OBJECT

public:
    AmqpConsumer(const QString &queue, const QString &tag, int channelId);

    QString queue() const { return m_queue; }
    QString tag() const { return m_tag; }
    int channelId() const { return m_channelId; }
    bool isActive() const { return m_active; }

signals:
    void messageReceived(const AmqpMessage &message);
    void failed(const AmqpError &error);
    void finished();

private:
    friend class AmqpClient;
    void deliver(const AmqpMessage &message);
    void end(bool failedEnd, const AmqpError &error);

    QString m_queue;
    QString m_tag;
    int m_channelId = 0;
    bool m_active = true;
};
