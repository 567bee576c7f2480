/*
 * Keeps the prefixed text as UTF-8 in a member, because what() hands out a bare pointer into it
 * that must outlive the call.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure without a better description: "Unknown error: " and the message.
class ApiUnknownError : public std::exception
{
public:
    explicit ApiUnknownError(QString message)
        : m_message(std::move(message))
        , m_what(toString().toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    QString toString() const { return QStringLiteral("Unknown error: ") + m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    // Must stay declared before m_what, whose initialiser reads it through toString().
    QString m_message;
    QByteArray m_what;
};
