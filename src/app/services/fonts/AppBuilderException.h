#pragma once

#include <QString>
#include <exception>
#include <string>

// A failure of the configuration builder's file work (font download and saving). Nested
// failures keep the innermost cause: wrapping one of these takes over its cause and trace.
class AppBuilderException : public std::exception
{
public:
    AppBuilderException(QString message, QString cause, QString stackTrace = {});

    // `cause` is another AppBuilderException: its cause and trace are taken instead.
    static AppBuilderException wrap(const QString &message, const std::exception &cause,
                                    const QString &stackTrace = {});

    const QString &message() const { return m_message; }
    const QString &cause() const { return m_cause; }
    const QString &stackTrace() const { return m_stackTrace; }

    // "[PLUME SDK]", two lines of "!", the message, "Exception:", the cause, two lines of "!".
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    QString m_cause;
    QString m_stackTrace;
    std::string m_what;
};

// Throws the failure with its cause (see AppBuilderException::wrap).
[[noreturn]] void throwError(const QString &message, const QString &cause,
                             const QString &stackTrace = {});
[[noreturn]] void throwError(const QString &message, const std::exception &cause,
                             const QString &stackTrace = {});
