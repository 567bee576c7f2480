#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// A subscribe task that the terminals service answered with a status other than done.
class FailedSubscribeError : public std::runtime_error
{
public:
    explicit FailedSubscribeError(std::optional<QString> message = std::nullopt)
        : std::runtime_error(textFor(message).toStdString())
        , m_message(std::move(message))
    {
    }

    const std::optional<QString> &message() const { return m_message; }
    // "FailedSubscribeError", or "FailedSubscribeError: " and the message.
    QString text() const { return textFor(m_message); }

private:
    static QString textFor(const std::optional<QString> &message)
    {
        if (!message)
            return QStringLiteral("FailedSubscribeError");
        return QStringLiteral("FailedSubscribeError: ") + *message;
    }

    std::optional<QString> m_message;
};
