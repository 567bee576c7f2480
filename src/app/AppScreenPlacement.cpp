/*
 * Keeps the guest window full screen on the right monitor while monitors come, go or change.
 * Screen signals lead to place(), which takes a snapshot of the screens, lets the chooseScreen()
 * functions pick an index and then moves or hides the window. The choice works on plain ScreenInfo
 * values and touches no window. What the first successful placement found is remembered in
 * m_started and steers every later choice.
 */
#include "AppScreenPlacement.h"

#include "Log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWindow>

namespace {
// Returns -1 when the setting is empty or matches nothing. Names and serial numbers go before the
// zero-based index: with two screens "1" means the second one, unless a screen is itself named
// "1".
int bySetting(const QList<AppScreenPlacement::ScreenInfo> &screens, const QString &setting)
{
    const QString wanted = setting.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].name == wanted
            || (!screens[i].serialNumber.isEmpty() && screens[i].serialNumber == wanted))
            return i;
    }
    bool isIndex = false;
    const int index = wanted.toInt(&isIndex);
    if (isIndex && index >= 0 && index < screens.size())
        return index;
    return -1;
}
} // namespace

// The order is the setting, the screen used at start, any non-primary screen, and last the
// primary, but only if it was the sole screen at start. -1 means the window must not be shown.
// Example: started on the second of two monitors, which is then unplugged; the primary is left,
// `alone` is false, and the result is -1.
int AppScreenPlacement::chooseScreen(const QList<ScreenInfo> &screens, const QString &setting,
                                     const Started &started)
{
    const int named = bySetting(screens, setting);
    if (named >= 0)
        return named;
    if (!started.serialNumber.isEmpty()) {
        for (int i = 0; i < screens.size(); ++i) {
            // A serial identifies the monitor itself, so it is followed even if that monitor has
            // become the primary.
            if (screens[i].serialNumber == started.serialNumber)
                return i;
        }
    } else if (!started.name.isEmpty()) {
        // Without a serial a name is only a port: the cashier's monitor may sit on it now.
        for (int i = 0; i < screens.size(); ++i) {
            if (screens[i].name == started.name && !screens[i].primary)
                return i;
        }
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (!screens[i].primary)
            return i;
    }
    if (started.alone && !screens.isEmpty()) {
        for (int i = 0; i < screens.size(); ++i) {
            if (screens[i].primary)
                return i;
        }
        return 0;
    }
    return -1;
}

int AppScreenPlacement::chooseScreen(const QList<ScreenInfo> &screens, const QString &setting)
{
    // At start nothing was chosen yet, and the primary is used only when it is all there is
    // (with several monitors one of them is not the primary).
    return chooseScreen(screens, setting, Started { true, {}, {} });
}

// One entry reads like "HDMI-1 serial[A1] 1920x1080+0+0 основной". place() also compares this text
// to notice changes, so anything left out of it goes unlogged when it changes.
QString AppScreenPlacement::describe(const QList<ScreenInfo> &screens)
{
    QStringList parts;
    for (const ScreenInfo &screen : screens) {
        const QRect &g = screen.geometry;
        parts << QStringLiteral("%1 serial[%2] %3x%4+%5+%6%7")
                     .arg(screen.name, screen.serialNumber)
                     .arg(g.width())
                     .arg(g.height())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(screen.primary ? QStringLiteral(" основной") : QString());
    }
    return QStringLiteral("Мониторы [") + parts.join(QStringLiteral("; ")) + QLatin1Char(']');
}

AppScreenPlacement::AppScreenPlacement(QWindow *window, QString setting, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_setting(std::move(setting))
{
    // Nothing is placed here: m_started stays unset until place() first finds a screen.
    auto *app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, &AppScreenPlacement::onScreensChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this,
            &AppScreenPlacement::onScreensChanged);
    // A removed screen is still listed while screenRemoved is delivered: place afterwards.
    connect(app, &QGuiApplication::screenRemoved, this, &AppScreenPlacement::onScreensChanged,
            Qt::QueuedConnection);
}

// Keeps the order of QGuiApplication::screens(), because place() uses an index into this list for
// that one too.
QList<AppScreenPlacement::ScreenInfo> AppScreenPlacement::currentScreens()
{
    QList<ScreenInfo> infos;
    for (QScreen *screen : QGuiApplication::screens())
        infos.append({ screen->name(), screen->serialNumber(),
                       screen == QGuiApplication::primaryScreen(), screen->geometry() });
    return infos;
}

void AppScreenPlacement::onScreensChanged()
{
    place();
}

void AppScreenPlacement::watch(QScreen *screen)
{
    // Only the screen in use is watched; without dropping the old connections, a screen left
    // behind would still trigger placements.
    for (const QMetaObject::Connection &c : std::as_const(m_screenConnections))
        disconnect(c);
    m_screenConnections.clear();
    if (!screen)
        return;
    m_screenConnections << connect(screen, &QScreen::geometryChanged, this,
                                   &AppScreenPlacement::place);
}

void AppScreenPlacement::place()
{
    if (!m_window)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QList<ScreenInfo> infos = currentScreens();
    const QString description = describe(infos);
    // place() also runs for events that alter nothing in the list, so the list is logged only when
    // its text differs.
    if (description != m_lastDescription) {
        m_lastDescription = description;
        logI(description);
    }
    int index = -1;
    if (!m_started) {
        index = chooseScreen(infos, m_setting);
        // At start this happens only with an empty screen list. m_started stays unset, so the next
        // signal makes a fresh first choice.
        if (index < 0)
            return;
        // Recorded once and not updated later: a second monitor that is plugged in and removed
        // again leaves `alone` true, and the window returns to the primary.
        m_started = Started { infos.size() == 1, infos[index].serialNumber, infos[index].name };
    } else {
        index = chooseScreen(infos, m_setting, *m_started);
    }
    if (index < 0) {
        // Only the cashier's monitor is left: nothing of the guest's order goes there.
        if (!m_hidden)
            logI(QStringLiteral("Экран гостя скрыт: нет монитора гостя"));
        m_hidden = true;
        m_screen = nullptr;
        watch(nullptr);
        m_window->hide();
        return;
    }
    QScreen *screen = screens.at(index);
    if (screen != m_screen || m_hidden) {
        logI(QStringLiteral("Экран гостя [") + screen->name() + QStringLiteral("] ")
             + QStringLiteral("%1x%2")
                   .arg(screen->geometry().width())
                   .arg(screen->geometry().height()));
        m_screen = screen;
        m_hidden = false;
        watch(screen);
    }
    // Done on every call, also for an unchanged screen: a new resolution arrives here with the
    // same screen, and the window has to take the new geometry.
    m_window->setScreen(screen);
    m_window->setGeometry(screen->geometry());
    m_window->showFullScreen();
}
