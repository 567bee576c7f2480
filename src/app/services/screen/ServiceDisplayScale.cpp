/*
 * Keeps the scale factors in step with one window and tells others when they are recomputed. Size,
 * screen and DPI signals all lead to init(), which reads the window and passes its size and pixel
 * ratio to updateFromWindow(). That step picks a grid, sets all three factors, and only then runs
 * the listeners and emits the signal, so both see a consistent set. The static helpers reach the
 * same factors through the registry.
 */
#include "ServiceDisplayScale.h"

#include "Log.h"
#include "Registry.h"
#include "ToolsMapper.h"

#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
// The size as the log has always shown it: "Size(1024.0, 768.0)".
QString sizeText(QSizeF size)
{
    return QStringLiteral("Size(%1, %2)")
        .arg(QString::number(size.width(), 'f', 1), QString::number(size.height(), 'f', 1));
}

// Takes the factor's getter as a member pointer so that w(), h() and f() share one registry check.
// With a width factor of 1.875, w(10) gives 18.75.
double scaled(double n, double (ServiceDisplayScale::*factor)() const)
{
    Registry &registry = Registry::instance();
    if (!registry.isRegistered<ServiceDisplayScale>())
        return n;
    return n * (di<ServiceDisplayScale>().*factor)();
}
} // namespace

ServiceDisplayScale::ServiceDisplayScale() = default;

void ServiceDisplayScale::attach(QWindow *window)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    // The DPI connection belongs to the screen, not the window, so disconnecting the old window
    // does not end it.
    disconnect(m_screenConnection);
    m_window = window;
    m_attached = true;
    if (window) {
        connect(window, &QWindow::widthChanged, this, [this] { init(); });
        connect(window, &QWindow::heightChanged, this, [this] { init(); });
        connect(window, &QWindow::screenChanged, this, [this](QScreen *screen) {
            // The DPI watch moves to the new screen first; without this, later DPI changes there
            // would go unnoticed.
            watchScreen(screen);
            init();
        });
        watchScreen(window->screen());
    }
    init();
}

void ServiceDisplayScale::watchScreen(QScreen *screen)
{
    disconnect(m_screenConnection);
    // A changed pixel ratio shows as a changed logical DPI of the screen.
    if (screen)
        m_screenConnection
            = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { init(); });
}

void ServiceDisplayScale::init()
{
    init(m_window.data());
}

void ServiceDisplayScale::init(QWindow *window)
{
    if (!window) {
        logE(QStringLiteral("Error init context is Null or not mounted"));
        return;
    }
    updateFromWindow(window->size().toSizeF(), window->devicePixelRatio());
}

// A logical 1920x1080 at ratio 2 becomes 3840x2160 and is divided by the 2048x1536 grid, giving
// 1.875 for width and 1.40625 for height. Ratio 1 gives the same factors, because the ratio
// multiplies both the size and the grid.
void ServiceDisplayScale::updateFromWindow(QSizeF logicalSize, qreal devicePixelRatio)
{
    const double r = devicePixelRatio;
    const double width = logicalSize.width() * r;
    const double height = logicalSize.height() * r;
    logI(QStringLiteral("Display size h[%1] w[%2]")
             .arg(ToolsMapper::doubleToString(height), ToolsMapper::doubleToString(width)));
    m_defaultSize = getDefaultSize(QSizeF(width, height), r);
    logI(QStringLiteral("Default size ") + sizeText(m_defaultSize));
    m_widthFactor = width / m_defaultSize.width();
    m_heightFactor = height / m_defaultSize.height();
    // Fonts take the smaller factor, so text sized for the grid does not outgrow the tighter
    // direction. If either factor is undefined, the height factor is used.
    m_fontFactor = (std::isnan(m_widthFactor) || std::isnan(m_heightFactor)
                    || m_widthFactor >= m_heightFactor)
        ? m_heightFactor
        : m_widthFactor;
    logI(QStringLiteral("ScaleFactor in app w[%1] h[%2] fs[%3]")
             .arg(ToolsMapper::doubleToString(m_widthFactor),
                  ToolsMapper::doubleToString(m_heightFactor),
                  ToolsMapper::doubleToString(m_fontFactor)));
    notifyListeners();
    emit scaleChanged();
}

void ServiceDisplayScale::notifyListeners()
{
    const int revision = m_listenersRevision;
    // Iterating over a copy lets a listener add or remove entries, even itself, without
    // invalidating the loop. One added during the round is first called at the next update.
    const std::vector<Entry> snapshot = m_listeners;
    for (const Entry &entry : snapshot) {
        // A listener removed by an earlier one is not called: its owner may be gone.
        const bool stillThere = std::any_of(m_listeners.begin(), m_listeners.end(),
                                            [&](const Entry &e) { return e.id == entry.id; });
        if (stillThere)
            entry.listener();
    }
    if (m_listenersRevision != revision)
        logE(QStringLiteral("Список слушателей изменён во время оповещения"));
}

bool ServiceDisplayScale::isWideScreen() const
{
    // The ratio scales both sides equally, so only the square grid has equal sides. Before the
    // first update the wide grid is in place and this is true.
    return m_defaultSize.width() != m_defaultSize.height();
}

ServiceDisplayScale::ListenerId ServiceDisplayScale::addListener(Listener listener)
{
    const ListenerId id = m_nextId++;
    m_listeners.push_back({ id, std::move(listener) });
    ++m_listenersRevision;
    return id;
}

void ServiceDisplayScale::removeListener(ListenerId id)
{
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [id](const Entry &e) { return e.id == id; });
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    ++m_listenersRevision;
}

// An aspect of 900/800 = 1.125 lies 0.208 from the wide grid's 1.333 and 0.125 from the square
// grid's 1, so the square grid is taken.
QSizeF ServiceDisplayScale::getDefaultSize(QSizeF physicalSize, qreal devicePixelRatio)
{
    const double aspect = physicalSize.width() / physicalSize.height();
    const double toWide = std::abs(aspect - kWideGrid.width() / kWideGrid.height());
    const double toSquare = std::abs(aspect - kSquareGrid.width() / kSquareGrid.height());
    // "Not greater" also holds for undefined ratios (0/0), as the comparison below is negated.
    const bool wide = !(toWide > toSquare);
    return (wide ? kWideGrid : kSquareGrid) * devicePixelRatio;
}

double ServiceDisplayScale::w(double n)
{
    return scaled(n, &ServiceDisplayScale::widthFactor);
}

double ServiceDisplayScale::h(double n)
{
    return scaled(n, &ServiceDisplayScale::heightFactor);
}

double ServiceDisplayScale::f(double n)
{
    return scaled(n, &ServiceDisplayScale::fontFactor);
}
