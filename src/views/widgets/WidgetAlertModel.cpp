/*
 * Composes the log line of an alert, writes it as an error through the registry's `Logger`, and
 * looks up the alert's fixed texts.
 */
#include "WidgetAlertModel.h"

#include "AppTranslates.h"
#include "Logger.h"
#include "Registry.h"

WidgetAlertModel::WidgetAlertModel(QObject *parent)
    : QObject(parent)
{
}

QString WidgetAlertModel::creationLine(const QString &title, const QString &message,
                                       const QString &debugMessage)
{
    return QStringLiteral("WidgetAlert: Создано окно ошибки. title[")
        + (title.isEmpty() ? QStringLiteral("null") : title) + QStringLiteral("] message[")
        + message + QStringLiteral("] debugMessage[") + debugMessage + QLatin1Char(']');
}

// Does nothing when no `Logger` is registered, so an alert does not depend on logging.
void WidgetAlertModel::created(const QString &title, const QString &message,
                               const QString &debugMessage)
{
    // The line names its source itself, as the alert's log line always has.
    if (Registry::instance().isRegistered<Logger>())
        di<Logger>().error(creationLine(title, message, debugMessage));
}

QString WidgetAlertModel::acceptText()
{
    return AppTranslates::toString(AppTranslates::alertAccept);
}

QString WidgetAlertModel::errorLabelText()
{
    return AppTranslates::toString(AppTranslates::alertError);
}
