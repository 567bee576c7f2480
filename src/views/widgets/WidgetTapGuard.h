#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The buttons' tap rule: a tap starts the action only while the button is enabled and no
// earlier action is still running; the button takes taps again once the action has ended,
// whether it succeeded or failed.
class WidgetTapGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(int started READ started NOTIFY changed)

public:
    explicit WidgetTapGuard(QObject *parent = nullptr);

    // True when the action may start; the guard is busy until end().
    Q_INVOKABLE bool begin();
    Q_INVOKABLE void end();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isBusy() const { return m_busy; }
    // How many actions have started.
    int started() const { return m_started; }

signals:
    void changed();

private:
    bool m_enabled = true;
    bool m_busy = false;
    int m_started = 0;
};
