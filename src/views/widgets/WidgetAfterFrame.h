#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Runs an action once the next frame of a window is on screen: `schedule()` arms it, `passed`
// fires after the following swap. Without a window it fires on the next event loop pass.
class WidgetAfterFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged FINAL)
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged FINAL)

public:
    explicit WidgetAfterFrame(QObject *parent = nullptr);
    ~WidgetAfterFrame() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool isPending() const { return m_pending; }

    // Several calls before the frame fire once.
    Q_INVOKABLE void schedule();
    Q_INVOKABLE void cancel();

signals:
    void windowChanged();
    void pendingChanged();
    void passed();

private:
    void fire();
    void setPending(bool pending);

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swap;
    bool m_pending = false;
};
