#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

// The modal progress overlay's model. Every request that wants the overlay adds an entry;
// one overlay serves them all: it is shown with the first entry and removed `hideDelay`
// after the last one has gone. The QML overlay (above every dialog) binds to `shown` and
// calls userTryCancel() for the back action (Escape).
class ToolsProgressIndicator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY entriesChanged)
    Q_PROPERTY(bool cancelable READ isCancelable NOTIFY entriesChanged)

public:
    struct DialogParams
    {
        QString key;
        bool isCancelable = true;
        std::function<void()> onCancel;
    };

    static constexpr std::chrono::milliseconds kHideDelay { 100 };

    explicit ToolsProgressIndicator(QObject *parent = nullptr);

    // Adds an entry with a fresh key and returns the key.
    QString show(bool isCancelable = true, std::function<void()> onCancel = {});
    // Removes the entries with this key after the hide delay.
    void hide(const QString &key);
    // The back action: cancels the oldest entry when it is cancelable.
    Q_INVOKABLE void userTryCancel();

    bool isShown() const { return m_shown; }
    int entryCount() const { return int(m_entries.size()); }
    bool isCancelable() const { return !m_entries.isEmpty() && m_entries.first().isCancelable; }
    const QList<DialogParams> &entries() const { return m_entries; }
    // How many times the overlay has been put on screen (diagnostics, tests).
    int timesShown() const { return m_timesShown; }

    std::chrono::milliseconds hideDelay() const { return m_hideDelay; }
    void setHideDelay(std::chrono::milliseconds delay) { m_hideDelay = delay; }

signals:
    void shownChanged();
    void entriesChanged();

private:
    void removeNow(const QString &key);
    void updateState();

    QList<DialogParams> m_entries;
    bool m_shown = false;
    int m_timesShown = 0;
    quint64 m_nextKey = 0;
    std::chrono::milliseconds m_hideDelay = kHideDelay;
};
