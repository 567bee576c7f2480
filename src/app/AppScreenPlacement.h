#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <optional>

#include <QScreen>
#include <QWindow>

// Keeps the guest screen full screen on its monitor. The point-of-sale program owns the
// primary monitor, so without a setting the first non-primary screen is used. The window
// follows monitors being plugged and unplugged, but never onto the primary one (the
// cashier's) unless the machine had a single monitor at start or the setting names it: with
// only the primary left it hides until a guest monitor returns. Without a window manager
// showFullScreen() alone is ignored, so the geometry is set too.
class AppScreenPlacement : public QObject
{
    Q_OBJECT
public:
    struct ScreenInfo
    {
        ScreenInfo() = default;
        ScreenInfo(QString name, QString serialNumber, bool primary, QRect geometry = {})
            : name(std::move(name))
            , serialNumber(std::move(serialNumber))
            , primary(primary)
            , geometry(geometry)
        {
        }

        QString name;
        QString serialNumber;
        bool primary = false;
        QRect geometry;
    };

    // What the start left for the choices after it.
    struct Started
    {
        // A stand-alone guest-screen PC: one monitor at start, which may be used whatever it is.
        bool alone = false;
        // The monitor chosen at start.
        QString serialNumber;
        QString name;
    };

    // Which screen to use at start: the setting names a screen by name, serial number or
    // index; unset or unmatched, the first non-primary screen when there are several, else
    // the primary. -1 when there is no screen at all.
    static int chooseScreen(const QList<ScreenInfo> &screens, const QString &setting);
    // The same while running: the setting's screen; else the monitor chosen at start (by its
    // serial number, which survives swapped ports; by name only where there is none and it
    // is not the primary); else the first non-primary; else the primary only when the
    // machine started alone. -1: no screen to use, the window hides.
    static int chooseScreen(const QList<ScreenInfo> &screens, const QString &setting,
                            const Started &started);
    // One line for the log: every monitor with its name, serial, geometry and whether it is
    // the primary.
    static QString describe(const QList<ScreenInfo> &screens);

    AppScreenPlacement(QWindow *window, QString setting, QObject *parent = nullptr);

    // Places the window now.
    void place();
    QScreen *currentScreen() const { return m_screen; }
    bool isHidden() const { return m_hidden; }

private:
    void watch(QScreen *screen);
    void onScreensChanged();
    static QList<ScreenInfo> currentScreens();

    QPointer<QWindow> m_window;
    QString m_setting;
    QPointer<QScreen> m_screen;
    std::optional<Started> m_started;
    bool m_hidden = false;
    QString m_lastDescription;
    QList<QMetaObject::Connection> m_screenConnections;
};
