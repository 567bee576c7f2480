/*
 * Builds the exception that carries a message, a cause and a trace up through nested failures.
 * wrap() flattens a nested exception of this type instead of quoting its whole text. The
 * throwError() overloads throw from a cause text or through wrap().
 */
#include "AppBuilderException.h"

namespace {
QString bangLines()
{
    const QString line = QString(62, QLatin1Char('!')) + QLatin1Char('\n');
    return line + line;
}
} // namespace

// m_what comes last because toString() reads the members set before it.
AppBuilderException::AppBuilderException(QString message, QString cause, QString stackTrace)
    : m_message(std::move(message))
    , m_cause(std::move(cause))
    , m_stackTrace(std::move(stackTrace))
    , m_what(toString().toStdString())
{
}

AppBuilderException AppBuilderException::wrap(const QString &message, const std::exception &cause,
                                              const QString &stackTrace)
{
    // Only the message is new here; the stackTrace argument is not used.
    if (const auto *inner = dynamic_cast<const AppBuilderException *>(&cause))
        return AppBuilderException(message, inner->cause(), inner->stackTrace());
    return AppBuilderException(message, QString::fromUtf8(cause.what()), stackTrace);
}

QString AppBuilderException::toString() const
{
    return QStringLiteral("[PLUME SDK]\n") + bangLines() + m_message
        + QStringLiteral("\nException:\n") + m_cause + QLatin1Char('\n') + bangLines();
}

void throwError(const QString &message, const QString &cause, const QString &stackTrace)
{
    throw AppBuilderException(message, cause, stackTrace);
}

void throwError(const QString &message, const std::exception &cause, const QString &stackTrace)
{
    throw AppBuilderException::wrap(message, cause, stackTrace);
}
