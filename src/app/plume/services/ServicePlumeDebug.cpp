/*
 * Reads and writes the debug switches directly in ToolsStorage, without a cached copy, and opens
 * the debug screens. Setters store first, then update the logger or the slow-request rule where
 * one is affected, and emit their signal last, so listeners read the new state. The start-up lock,
 * the PIN check and the screen opener are the only state held here.
 */
#include "ServicePlumeDebug.h"

#include "Log.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "SlowRequestSettings.h"
#include "ToolsNavigator.h"
#include "ToolsStorage.h"

#include <QJSValue>
#include <QPointer>

ServicePlumeDebug::ServicePlumeDebug(QObject *parent)
    : QObject(parent)
{
}

// Works one way: nothing sets the lock again. The signal is needed because isDebugEnabled() may
// now switch from false to the stored value; a second call emits nothing.
void ServicePlumeDebug::clearStartupLock()
{
    if (!m_startupLock)
        return;
    m_startupLock = false;
    emit debugEnabledChanged();
}

bool ServicePlumeDebug::isDebugEnabled() const
{
    // Tested before the storage, so the answer during start-up does not touch ToolsStorage.
    if (m_startupLock)
        return false;
    return di<ToolsStorage>().getBool(kKeyDebugEnabled, false);
}

// Stores the value even under the start-up lock; the getter keeps answering false until the lock
// is cleared.
void ServicePlumeDebug::setDebugEnabled(bool value)
{
    di<ToolsStorage>().putBool(kKeyDebugEnabled, value);
    emit debugEnabledChanged();
}

bool ServicePlumeDebug::isUseDefaultConfig() const
{
    return di<ToolsStorage>().getBool(kKeyUseDefaultConfig);
}

void ServicePlumeDebug::setUseDefaultConfig(bool value)
{
    di<ToolsStorage>().putBool(kKeyUseDefaultConfig, value);
    emit changed();
}

bool ServicePlumeDebug::isSavedLogsInFile() const
{
    return di<ToolsStorage>().getBool(kKeyCachedLogsInFile, false);
}

void ServicePlumeDebug::switchSavedLogsInFile()
{
    const bool value = !isSavedLogsInFile();
    di<ToolsStorage>().putBool(kKeyCachedLogsInFile, value);
    LoggerSetup::updateLogger(value);
    emit changed();
}

// Neither writes the setting nor emits a signal, unlike switchSavedLogsInFile().
void ServicePlumeDebug::applyLogFileSetting()
{
    LoggerSetup::updateLogger(isSavedLogsInFile());
}

bool ServicePlumeDebug::isSlowRequests() const
{
    return di<ToolsStorage>().getBool(kKeySlowRequests);
}

void ServicePlumeDebug::setSlowRequests(bool value)
{
    di<ToolsStorage>().putBool(kKeySlowRequests, value);
    recomputeSlowRequests();
    emit changed();
}

QString ServicePlumeDebug::getSlowRequestsUrl() const
{
    return di<ToolsStorage>().getString(kKeySlowRequestsUrl);
}

void ServicePlumeDebug::setSlowRequestsUrl(const QString &text)
{
    di<ToolsStorage>().putString(kKeySlowRequestsUrl, text);
    recomputeSlowRequests();
    emit changed();
}

QString ServicePlumeDebug::getSlowRequestsMs() const
{
    return di<ToolsStorage>().getString(kKeySlowRequestsMs);
}

void ServicePlumeDebug::setSlowRequestsMs(const QString &text)
{
    di<ToolsStorage>().putString(kKeySlowRequestsMs, text);
    recomputeSlowRequests();
    emit changed();
}

// Reads all three values back from storage, so a setter must store its own before calling this.
void ServicePlumeDebug::recomputeSlowRequests() const
{
    SlowRequestSettings::recompute(isSlowRequests(), getSlowRequestsUrl(), getSlowRequestsMs());
}

void ServicePlumeDebug::openDebugScreen()
{
    if (!m_pinCheck) {
        logE(QStringLiteral("Экран отладки не открыт: нет проверки PIN"));
        return;
    }
    // The PIN answer may come after this object is gone; the QPointer is then null and the answer
    // is ignored.
    QPointer<ServicePlumeDebug> self(this);
    m_pinCheck([self](bool confirmed) {
        if (self && confirmed)
            self->showDebugScreen();
    });
}

// An installed opener takes precedence over the navigator. With neither present the call does
// nothing.
void ServicePlumeDebug::showDebugScreen()
{
    if (m_opener)
        m_opener();
    else if (Registry::instance().isRegistered<ToolsNavigator>())
        di<ToolsNavigator>().pushCupertino(QUrl(kScreenDebugUrl));
}

bool ServicePlumeDebug::openDebugData(const QVariant &given)
{
    // An object passed from QML can arrive wrapped in a QJSValue, and only toVariant() turns it
    // into the map tested below. A JavaScript array becomes a list and is refused.
    const QVariant payload = given.metaType() == QMetaType::fromType<QJSValue>()
        ? given.value<QJSValue>().toVariant()
        : given;
    if (!payload.isValid() || payload.isNull() || payload.metaType().id() != QMetaType::QVariantMap)
        return false;
    if (!Registry::instance().isRegistered<ToolsNavigator>())
        return false;
    return di<ToolsNavigator>().push(QUrl(kScreenDebugDataUrl),
                                     { { QStringLiteral("payload"), payload } });
}

bool ServicePlumeDebug::openLogs(const QStringList &filters)
{
    if (!Registry::instance().isRegistered<ToolsNavigator>())
        return false;
    return di<ToolsNavigator>().pushCupertino(QUrl(kScreenLogsUrl),
                                              { { QStringLiteral("filters"), filters } });
}

void ServicePlumeDebug::back()
{
    if (Registry::instance().isRegistered<ToolsNavigator>())
        di<ToolsNavigator>().pop();
}
