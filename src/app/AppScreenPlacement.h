#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QScreen>
#include <QWindow>

// Keeps the guest screen full screen on its monitor. The point-of-sale program owns the
// primary monitor, so without a setting the first non-primary screen is used. The window
// follows monitors being plugged and unplugged. Without a window manager showFullScreen()
// alone is ignored, so the geometry is set too.
class AppScreenPlacement : public QObject
{
    Q_OBJECT
public:
    struct ScreenInfo
    {
        QString name;
        QString serialNumber;
        bool primary = false;
    };

    // Which screen to use: the setting names a screen by name, serial number or index;
    // unset or unmatched, the first non-primary screen when there are several, else the
    // primary. -1 when there is no screen at all.
    static int chooseScreen(const QList<ScreenInfo> &screens, const QString &setting);

    AppScreenPlacement(QWindow *window, QString setting, QObject *parent = nullptr);

    // Places the window now.
    void place();
    QScreen *currentScreen() const { return m_screen; }

private:
    void watch(QScreen *screen);

    QPointer<QWindow> m_window;
    QString m_setting;
    QPointer<QScreen> m_screen;
    QList<QMetaObject::Connection> m_screenConnections;
};
