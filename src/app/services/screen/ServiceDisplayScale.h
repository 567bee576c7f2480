#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

class QScreen;
class QWindow;

// Turns the window size into the width, height and font factors that every on-screen measure
// is multiplied by. Measures are written for a 1024x768 (wide) or a 768x768 (square) design
// grid; the grid closer to the window's aspect ratio is chosen. Factors are 1 until the first
// successful update.
class ServiceDisplayScale : public QObject
{
    Q_OBJECT

public:
    using Listener = std::function<void()>;
    using ListenerId = int;

    // The two design grids, in the order they are preferred on a tie.
    static inline const QSizeF kWideGrid { 1024, 768 };
    static inline const QSizeF kSquareGrid { 768, 768 };

    ServiceDisplayScale();

    // Follows the window: updates now and on every change of its size or screen. The window
    // is not owned; once it is gone, updates log an error and keep the last factors.
    void attach(QWindow *window);
    // Recomputes from the attached window (the root calls it on each of its builds).
    void init();
    // Recomputes from a window; a null window logs an error and keeps the last factors.
    void init(QWindow *window);
    // Recomputes from a logical size and a device pixel ratio, then calls the listeners.
    void updateFromWindow(QSizeF logicalSize, qreal devicePixelRatio);

    double scaleW(double n) const { return n * m_widthFactor; }
    double scaleH(double n) const { return n * m_heightFactor; }
    double scaleF(double n) const { return n * m_fontFactor; }
    double widthFactor() const { return m_widthFactor; }
    double heightFactor() const { return m_heightFactor; }
    double fontFactor() const { return m_fontFactor; }
    // The chosen grid in physical pixels (grid times the pixel ratio).
    QSizeF defaultSize() const { return m_defaultSize; }
    // True for the 1024x768 grid.
    bool isWideScreen() const;

    // Called after every update, in the order added. Keep the id to remove the listener.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    int listenerCount() const { return int(m_listeners.size()); }

    // The grid for a physical size, times the ratio: 1024x768 unless 768x768 is strictly
    // closer to the aspect ratio (ties and undefined ratios take 1024x768).
    static QSizeF getDefaultSize(QSizeF physicalSize, qreal devicePixelRatio);

    // Width-, height- and font-scaled numbers through the registered service (factor 1 when
    // none is registered): the `n.w`, `n.h`, `n.f` of the screens.
    static double w(double n);
    static double h(double n);
    static double f(double n);

signals:
    // After every update, once the listeners have run.
    void scaleChanged();

private:
    void watchScreen(QScreen *screen);
    void notifyListeners();

    struct Entry
    {
        ListenerId id;
        Listener listener;
    };

    QSizeF m_defaultSize = kWideGrid;
    double m_widthFactor = 1;
    double m_heightFactor = 1;
    double m_fontFactor = 1;
    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
    int m_listenersRevision = 0;
    bool m_attached = false;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_screenConnection;
};
