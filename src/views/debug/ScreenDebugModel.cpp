/*
 * Backs the debug settings by passing reads and writes on to services in the registry, keeping
 * only the text fields itself. The state getters ask the services on each call, so changed tells
 * the view to read them again, and fieldsChanged does so for the texts. open() fills the texts,
 * with the remembered address and secret arriving through a callback. loadConfig() fetches a
 * configuration and records its source once it is in force; useBuiltInConfig() undoes that and
 * then closes the program.
 */
#include "ScreenDebugModel.h"

#include "EventDesignUpdate.h"
#include "Log.h"
#include "Registry.h"
#include "SecretStore.h"
#include "ServiceAuth.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDebug.h"
#include "ServicePlumeDesign.h"
#include "ToolsEventBus.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
// One action for the whole program, not one per model; a static inside the function exists from
// its first use, whatever the start-up order.
ScreenDebugModel::CloseAction &debugCloseAction()
{
    static ScreenDebugModel::CloseAction action;
    return action;
}

// Stands for "nothing chosen". The choosers compare against this same text and turn it into an
// empty optional, so it cannot also serve as the name of a preset or theme.
const QString &debugDefaultChoice()
{
    static const QString text = QStringLiteral("Default");
    return text;
}

void debugPostDesignUpdate()
{
    if (Registry::instance().isRegistered<ToolsEventBus>())
        di<ToolsEventBus>().post(EventDesignUpdate {});
}
} // namespace

ScreenDebugModel::ScreenDebugModel(QObject *parent)
    : QObject(parent)
{
    // Both service signals lead to changed, so settings altered elsewhere show up here as well.
    if (Registry::instance().isRegistered<ServicePlumeDebug>()) {
        connect(&di<ServicePlumeDebug>(), &ServicePlumeDebug::changed, this,
                &ScreenDebugModel::changed);
        connect(&di<ServicePlumeDebug>(), &ServicePlumeDebug::debugEnabledChanged, this,
                &ScreenDebugModel::changed);
    }
}

void ScreenDebugModel::setCloseAction(CloseAction action)
{
    debugCloseAction() = std::move(action);
}

// The preset of the design configuration now in force, while selectedPreset() gives the choice
// made by hand. The two may differ, for example "Default" chosen and "modern" in force. The theme
// getters are split the same way.
QString ScreenDebugModel::currentPreset() const
{
    const auto &preset = di<ServicePlumeDesign>().designConfig().preset;
    return preset ? *preset : QStringLiteral("null");
}

QString ScreenDebugModel::selectedPreset() const
{
    const auto &preset = di<ServicePlumeDesign>().preset();
    return preset ? *preset : debugDefaultChoice();
}

QString ScreenDebugModel::currentTheme() const
{
    const auto &theme = di<ServicePlumeDesign>().designConfig().colorTheme;
    return theme ? ColorThemes::name(*theme) : QStringLiteral("null");
}

QString ScreenDebugModel::selectedTheme() const
{
    const auto &theme = di<ServicePlumeDesign>().colorTheme();
    return theme ? *theme : debugDefaultChoice();
}

QStringList ScreenDebugModel::presetChoices() const
{
    return { debugDefaultChoice(), QStringLiteral("basic"), QStringLiteral("classic"),
             QStringLiteral("modern") };
}

QStringList ScreenDebugModel::themeChoices() const
{
    return { debugDefaultChoice(), QStringLiteral("light"), QStringLiteral("dark") };
}

bool ScreenDebugModel::useDefaultConfig() const
{
    return di<ServicePlumeDebug>().isUseDefaultConfig();
}

// Needs both: a configuration loaded through this screen and a good result from the last file
// load, so that there is a built-in one to go back to.
bool ScreenDebugModel::showUseBuiltIn() const
{
    return ServicePlumeBuildConfig::debugConfigLoaded()
        && di<ServicePlumeBuildConfig>().lastFileLoadResult();
}

bool ScreenDebugModel::slowRequests() const
{
    return di<ServicePlumeDebug>().isSlowRequests();
}

bool ScreenDebugModel::savedLogsInFile() const
{
    return di<ServicePlumeDebug>().isSavedLogsInFile();
}

bool ScreenDebugModel::debugIconShown() const
{
    return di<ServicePlumeDebug>().isDebugEnabled();
}

void ScreenDebugModel::setDebugIconShown(bool value)
{
    if (value != debugIconShown())
        di<ServicePlumeDebug>().setDebugEnabled(value);
}

QStringList ScreenDebugModel::logFilters() const
{
    return { QStringLiteral("Request"), QStringLiteral("ToolsStorage"), QString() };
}

void ScreenDebugModel::open()
{
    ServicePlumeDebug &debug = di<ServicePlumeDebug>();
    m_slowUrl = debug.getSlowRequestsUrl();
    m_slowMs = debug.getSlowRequestsMs();
    emit fieldsChanged();
    if (!Registry::instance().isRegistered<SecretStore>())
        return;
    // The answer may come after the screen has closed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<ScreenDebugModel> self(this);
    ServicePlumeBuildConfig::readRememberedDebugSource(
        [self](const QString &url, const QString &secret) {
            if (!self)
                return;
            self->m_url = url;
            self->m_secret = secret;
            emit self->fieldsChanged();
        });
}

void ScreenDebugModel::choosePreset(const QString &choice)
{
    // An empty optional withdraws the manual choice.
    di<ServicePlumeDesign>().setDesignConfigType(
        choice == debugDefaultChoice() ? std::nullopt : std::optional<QString>(choice));
    emit changed();
}

void ScreenDebugModel::chooseTheme(const QString &choice)
{
    di<ServicePlumeDesign>().setDesignConfigColor(
        choice == debugDefaultChoice() ? std::nullopt : std::optional<QString>(choice));
    emit changed();
}

void ScreenDebugModel::setUseDefaultConfig(bool value)
{
    // The flag is set before the design is rebuilt. If the rebuild throws, the error is logged and
    // the flag stays as set, and the update is still announced so that views and switch agree with
    // it.
    di<ServicePlumeDebug>().setUseDefaultConfig(value);
    try {
        di<ServicePlumeDesign>().onBuildConfigUpdate(
            di<ServicePlumeBuildConfig>().getBuildConfig());
    } catch (const std::exception &error) {
        logE(QStringLiteral("Failed rebuild design"), error);
    }
    debugPostDesignUpdate();
    emit changed();
}

void ScreenDebugModel::setSlowRequests(bool value)
{
    di<ServicePlumeDebug>().setSlowRequests(value);
}

void ScreenDebugModel::setSlowRequestsUrl(const QString &text)
{
    m_slowUrl = text;
    di<ServicePlumeDebug>().setSlowRequestsUrl(text);
}

void ScreenDebugModel::setSlowRequestsMs(const QString &text)
{
    m_slowMs = text;
    di<ServicePlumeDebug>().setSlowRequestsMs(text);
}

void ScreenDebugModel::switchSavedLogsInFile()
{
    di<ServicePlumeDebug>().switchSavedLogsInFile();
}

void ScreenDebugModel::loadConfig(const QString &url, const QString &secret)
{
    const bool hasProgress = Registry::instance().isRegistered<ToolsProgressIndicator>();
    // The key belongs to this one request, and the callback uses it to hide the same indicator. It
    // is captured by value because this call returns before the answer needs it.
    const QString progressKey = hasProgress ? di<ToolsProgressIndicator>().show(false) : QString();
    QPointer<ScreenDebugModel> self(this);
    di<ServicePlumeBuildConfig>().fetchFromBackEnd(
        secret, url,
        [self, url, secret, hasProgress, progressKey](std::optional<BuildConfig> config,
                                                      QString error) {
            // Hidden before the outcome is looked at, so neither failure path can leave the
            // indicator on screen, nor can a model that is already gone.
            if (hasProgress)
                di<ToolsProgressIndicator>().hide(progressKey);
            // Shared by a failed fetch and a configuration that is refused. The log gets the
            // details and the user a general message; the model is touched only if it still
            // exists.
            const auto fail = [self](const QString &text) {
                logE(QStringLiteral("Failed update build config"), text);
                if (Registry::instance().isRegistered<ToolsFlushbar>())
                    di<ToolsFlushbar>().showError(
                        QStringLiteral("Не удалось обновить build config. Ошибка в логах"));
                if (self)
                    emit self->configFailed();
            };
            if (!config) {
                fail(error);
                return;
            }
            // The configuration first (all or nothing): only one in force switches the source.
            try {
                di<ServicePlumeBuildConfig>().setBuildConfig(*config);
            } catch (const std::exception &failure) {
                fail(QString::fromUtf8(failure.what()));
                return;
            }
            // Reached only with the new configuration accepted, so a failed attempt leaves the
            // earlier address, secret and loaded flag as they were. This part runs even when the
            // model is gone, since it concerns the program and not the screen.
            ServicePlumeBuildConfig::setDebugUrl(url);
            ServicePlumeBuildConfig::setDebugSecret(secret);
            ServicePlumeBuildConfig::setDebugConfigLoaded(true);
            ServicePlumeBuildConfig::rememberDebugSource(url, secret);
            debugPostDesignUpdate();
            if (Registry::instance().isRegistered<ToolsFlushbar>())
                di<ToolsFlushbar>().showMessage(QStringLiteral("Конфиг обновлен"));
            if (self) {
                emit self->changed();
                emit self->configLoaded();
            }
        });
}

void ScreenDebugModel::useBuiltInConfig()
{
    // The built-in values come back and the remembered source is forgotten before init() runs, so
    // that it starts from them and not from the loaded configuration.
    ServicePlumeBuildConfig::restoreBuiltInDebugValues();
    ServicePlumeBuildConfig::forgetDebugSource();
    m_url.clear();
    m_secret.clear();
    ServicePlumeBuildConfig::setDebugConfigLoaded(false);
    di<ServicePlumeBuildConfig>().init();
    emit fieldsChanged();
    emit changed();
    if (debugCloseAction())
        debugCloseAction()();
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void ScreenDebugModel::reset()
{
    if (Registry::instance().isRegistered<ServiceAuth>())
        di<ServiceAuth>().clearApp();
}
