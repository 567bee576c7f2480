#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The technician's debug settings, kept in the key-value store: the debug icon, the design's
// default-record switch, the log file, and the slow-request rule. The icon stays hidden while
// the start-up lock is set (from registration until the last start-up step).
class ServicePlumeDebug : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool debugEnabled READ isDebugEnabled NOTIFY debugEnabledChanged FINAL)
    Q_PROPERTY(bool savedLogsInFile READ isSavedLogsInFile NOTIFY changed FINAL)

public:
    static inline const QString kKeyDebugEnabled
        = QStringLiteral("ServicePlumeDebug.keyDebugEnabled");
    static inline const QString kKeyUseDefaultConfig
        = QStringLiteral("ServicePlumeDebug.keyUseDefaultConfig");
    static inline const QString kKeyCachedLogsInFile
        = QStringLiteral("ServiceDebug.keyCachedLogsInFile");
    static inline const QString kKeySlowRequests = QStringLiteral("ServiceDebug.keySlowRequests");
    static inline const QString kKeySlowRequestsUrl
        = QStringLiteral("ServiceDebug.keySlowRequestsUrl");
    static inline const QString kKeySlowRequestsMs
        = QStringLiteral("ServiceDebug.keySlowRequestsMs");
    static inline const QString kScreenDebugUrl
        = QStringLiteral("qrc:/qt/qml/GuestScreen/Debug/ScreenDebug.qml");
    static inline const QString kScreenDebugDataUrl
        = QStringLiteral("qrc:/qt/qml/GuestScreen/Debug/ScreenDebugData.qml");
    static inline const QString kScreenLogsUrl
        = QStringLiteral("qrc:/qt/qml/GuestScreen/Debug/ScreenLogs.qml");

    // Asks for the settings PIN and answers whether it was confirmed.
    using PinCheck = std::function<void(std::function<void(bool confirmed)>)>;
    // Shows the debug screen.
    using ScreenOpener = std::function<void()>;

    explicit ServicePlumeDebug(QObject *parent = nullptr);

    // The last start-up step clears the lock; until then no view shows the icon.
    bool isStartupLocked() const { return m_startupLock; }
    void clearStartupLock();

    bool isDebugEnabled() const;
    Q_INVOKABLE void setDebugEnabled(bool value);
    bool isUseDefaultConfig() const;
    void setUseDefaultConfig(bool value);

    bool isSavedLogsInFile() const;
    // Stores the opposite choice and switches the log file output to it.
    Q_INVOKABLE void switchSavedLogsInFile();
    // Brings the logger in line with the stored log file choice (after a debug overlay's
    // frame); nothing happens when it already is.
    Q_INVOKABLE void applyLogFileSetting();

    bool isSlowRequests() const;
    void setSlowRequests(bool value);
    QString getSlowRequestsUrl() const;
    void setSlowRequestsUrl(const QString &text);
    QString getSlowRequestsMs() const;
    void setSlowRequestsMs(const QString &text);

    // The debug screen is opened only after the settings PIN is confirmed: the overlay's long
    // press and the title bar's debug button both come here. Without a PIN check installed
    // the screen stays closed.
    Q_INVOKABLE void openDebugScreen();
    // Opens the debug screen for a caller that has already confirmed the PIN.
    Q_INVOKABLE void showDebugScreen();
    // Shows a view's debug data ({"title", "entries"}); nothing for none. True when shown.
    Q_INVOKABLE bool openDebugData(const QVariant &payload);
    Q_INVOKABLE bool openLogs(const QStringList &filters);
    // Pops the top screen of the root navigator.
    Q_INVOKABLE void back();
    void setPinCheck(PinCheck check) { m_pinCheck = std::move(check); }
    void setScreenOpener(ScreenOpener opener) { m_opener = std::move(opener); }

signals:
    void debugEnabledChanged();
    void changed();

private:
    void recomputeSlowRequests() const;

    bool m_startupLock = true;
    PinCheck m_pinCheck;
    ScreenOpener m_opener;
};
