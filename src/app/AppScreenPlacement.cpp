#include "AppScreenPlacement.h"

#include "Log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

int AppScreenPlacement::chooseScreen(const QList<ScreenInfo> &screens, const QString &setting)
{
    if (screens.isEmpty())
        return -1;
    const QString wanted = setting.trimmed();
    if (!wanted.isEmpty()) {
        for (int i = 0; i < screens.size(); ++i) {
            if (screens[i].name == wanted
                || (!screens[i].serialNumber.isEmpty() && screens[i].serialNumber == wanted))
                return i;
        }
        bool isIndex = false;
        const int index = wanted.toInt(&isIndex);
        if (isIndex && index >= 0 && index < screens.size())
            return index;
    }
    if (screens.size() > 1) {
        for (int i = 0; i < screens.size(); ++i) {
            if (!screens[i].primary)
                return i;
        }
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].primary)
            return i;
    }
    return 0;
}

AppScreenPlacement::AppScreenPlacement(QWindow *window, QString setting, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_setting(std::move(setting))
{
    auto *app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, &AppScreenPlacement::place);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &AppScreenPlacement::place);
    // A removed screen is still listed while screenRemoved is delivered: place afterwards.
    connect(app, &QGuiApplication::screenRemoved, this, &AppScreenPlacement::place,
            Qt::QueuedConnection);
}

void AppScreenPlacement::watch(QScreen *screen)
{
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
    QList<ScreenInfo> infos;
    for (QScreen *screen : screens)
        infos.append(
            { screen->name(), screen->serialNumber(), screen == QGuiApplication::primaryScreen() });
    const int index = chooseScreen(infos, m_setting);
    if (index < 0)
        return;
    QScreen *screen = screens.at(index);
    if (screen != m_screen) {
        logI(QStringLiteral("Экран гостя [") + screen->name() + QStringLiteral("] ")
             + QStringLiteral("%1x%2")
                   .arg(screen->geometry().width())
                   .arg(screen->geometry().height()));
        m_screen = screen;
        watch(screen);
    }
    m_window->setScreen(screen);
    m_window->setGeometry(screen->geometry());
    m_window->showFullScreen();
}
