#pragma once

#include "ConnectResponse.h"
#include "IsoDateTime.h"
#include "RestFuture.h"
#include "ServiceRabbitSession.h"
#include "TaskResponse.h"
#include "TerminalConfigData.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The guest screen's session with the terminals service: the local terminal id, the connect
// (whose reply carries the broker access, the session timeout and the settings PIN, and is
// kept protected at rest), and the keep-alive subscribe whose reply also carries the current
// order context. A one-shot check timer re-armed after each outcome keeps checks from
// overlapping; failing timer-driven subscribes retry every 5 minutes and, after an hour,
// ask the user through the repeat alert.
class ServiceTerminals
{
public:
    static inline const QString kKeyTerminalId = QStringLiteral("ServiceTerminals.keyTerminalId");
    // Name of the stored connect reply, in protected storage.
    static inline const QString kKeyStorage = QStringLiteral("ServiceTerminals.keyStorage");
    static inline const QString kComponentKey = QStringLiteral("guest-screen-app");
    static inline const QString kSubscribeMethod = QStringLiteral("guest_screen_subscribe");
    static constexpr qint64 kSubscribeRelativeExpiration = 60;
    static inline const QString kAttributeOs = QStringLiteral("Device.os");
    static inline const QString kAttributeOsValue = QStringLiteral("windows");
    static inline const QString kAttributeName = QStringLiteral("Device.name");
    static inline const QString kSourceManual = QStringLiteral("ручной");
    static inline const QString kSourceTimer = QStringLiteral("таймер");
    static inline const QString kReasonTimerCallback = QStringLiteral("исключение_колбэка_таймера");
    static inline const QString kFallbackPinSetting = QStringLiteral("terminals/fallbackPin");

    static constexpr qint64 kDefaultSessionTimeoutMinutes = 240;
    // Ten years: any longer session timeout counts as this long.
    static constexpr qint64 kMaxSessionTimeoutMinutes = 10LL * 366 * 24 * 60;
    static constexpr std::chrono::milliseconds kCheckInterval = std::chrono::seconds(60);
    static constexpr std::chrono::milliseconds kRecoveryInterval = std::chrono::seconds(300);
    static constexpr qint64 kErrorPopupAfterMinutes = 60;

    ServiceTerminals();
    ~ServiceTerminals();
    ServiceTerminals(const ServiceTerminals &) = delete;
    ServiceTerminals &operator=(const ServiceTerminals &) = delete;

    // Loads the local terminal id (made and stored on the first run) at once, then the stored
    // connect reply from protected storage; `done` runs when that has finished either way.
    // A reply still found in clear in the key-value store (older versions) is moved into
    // protected storage and removed from the store.
    void init(std::function<void()> done = {});

    // Keeps the reply (or forgets it) and stores it protected at rest. `stored` reports
    // whether protected storage took the change.
    void setData(std::optional<ConnectResponse> data, std::function<void(bool stored)> stored = {});

    // Connects this guest screen, keeps the reply and starts listening on the broker. Fails
    // with the request's error, or with the listener's when the broker cannot be reached
    // (the reply stays kept).
    RestFuture<ConnectResponse> sendConnect(bool isShowDefaultErrors = true);

    // One keep-alive subscribe for the plug-in's terminal. Completes with the reply, with
    // nothing when there is no plug-in payload or the user cancelled, or fails (a reply
    // with another status than done fails with FailedSubscribeError).
    RestFuture<std::optional<TaskResponse>> sendSubscribe(const QString &source = kSourceManual,
                                                          bool restartTimerOnSuccess = true,
                                                          bool isShowDefaultErrors = true,
                                                          bool withProgressDialog = false);

    // Arms the keep-alive check (one-shot, 60 s), replacing a pending one.
    void startSubscriptionTimer();
    // Arms the keep-alive check unless one is pending, running or waiting behind the popup:
    // any successful set-up (a connect reply, a consumer back after a reconnect) starts the
    // keep-alive, also when the start flow's own subscribe failed.
    void ensureKeepAlive();
    // The keep-alive check; completes when its outcome (re-arm, recovery or alert) is set.
    RestFuture<bool> _onSubscriptionTimerFire();
    void _handleSubscriptionTimerError(std::exception_ptr error);
    void _showSubscriptionErrorPopup(std::exception_ptr error);

    void updateSubscribedAt();
    // New settings from the broker: kept in memory only, the stored reply stays as connected.
    void updateConfig(const TerminalConfigData &data);
    // The terminal's PIN, else the deployment's fallback PIN.
    QString getSettingsPin() const;
    // What the broker listener needs of this session, handed to it with every start: the
    // local terminal id, the resync subscribe, the keep-alive and configuration updates.
    // Each callback does nothing once this service is gone.
    ServiceRabbitSession rabbitSession();
    // Forgets the reply (also in storage), cancels the timer and ends a failure streak.
    void clear();
    // Cancels the timer and forgets the streak and the alert; the registry's disposal.
    void dispose();

    const QString &terminalId() const { return m_terminalId; }
    const std::optional<ConnectResponse> &connectData() const { return m_connectData; }
    const std::optional<IsoDateTime> &subscribedAt() const { return m_subscribedAt; }
    const std::optional<IsoDateTime> &subscriptionErrorSince() const
    {
        return m_subscriptionErrorSince;
    }
    bool isErrorPopupShown() const { return m_isErrorPopupShown; }
    bool isTimerCheckRunning() const { return m_timerCheckRunning; }
    bool isSubscriptionTimerActive() const { return m_subscriptionTimer.isActive(); }
    // The interval the pending timer was armed with.
    std::chrono::milliseconds subscriptionTimerInterval() const
    {
        return m_subscriptionTimer.intervalAsDuration();
    }
    bool isInitialised() const { return m_initialised; }

    // The program keeps 60 s and 300 s; tests shorten them.
    void setCheckInterval(std::chrono::milliseconds interval) { m_checkInterval = interval; }
    void setRecoveryInterval(std::chrono::milliseconds interval) { m_recoveryInterval = interval; }

    // Three quarters of the session timeout (240 minutes when absent), rounded to the nearest
    // whole minute with halves away from zero.
    static qint64 freshnessLimitMinutes(std::optional<qint64> sessionTimeoutMinutes);

private:
    void loadStoredReply(std::function<void()> done);
    void readSecretReply(std::function<void()> done);
    bool applyStoredText(const QString &text);
    void armTimer(std::chrono::milliseconds interval);
    void armRecoveryTimer();
    static IsoDateTime now();

    QString m_terminalId;
    std::optional<ConnectResponse> m_connectData;
    QTimer m_subscriptionTimer;
    std::optional<IsoDateTime> m_subscribedAt;
    std::optional<IsoDateTime> m_subscriptionErrorSince;
    bool m_isErrorPopupShown = false;
    bool m_timerCheckRunning = false;
    // The same two moments on the monotonic clock: freshness and the failure streak are
    // intervals, which a wall-clock jump must not change.
    std::optional<qint64> m_subscribedAtSteady;
    std::optional<qint64> m_subscriptionErrorSinceSteady;
    bool m_initialised = false;
    // Bumped by setData: a stored reply read after a newer setData is stale.
    quint64 m_dataGeneration = 0;
    std::chrono::milliseconds m_checkInterval = kCheckInterval;
    std::chrono::milliseconds m_recoveryInterval = kRecoveryInterval;
    // Lets late answers (requests, storage) find out that this service is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
