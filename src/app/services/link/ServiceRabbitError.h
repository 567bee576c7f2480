#pragma once

#include "AmqpError.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

// Why listening on the broker could not start: a broker error, or a plain reason such as a
// disconnect before the first set-up.
class ServiceRabbitError : public std::runtime_error
{
public:
    explicit ServiceRabbitError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    explicit ServiceRabbitError(const AmqpError &error)
        : std::runtime_error(error.toString().toStdString())
        , m_amqpError(error)
    {
    }

    QString text() const { return QString::fromStdString(what()); }
    const std::optional<AmqpError> &amqpError() const { return m_amqpError; }

private:
    std::optional<AmqpError> m_amqpError;
};
