// One frame at a time, waited for in an event loop as the program runs: views and pictures let
// go during the slides are deleted there (processEvents alone, outside any loop, never does).
#pragma once

#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

namespace bench {

class FrameWaiter
{
public:
    explicit FrameWaiter(QQuickWindow *window, int timeoutMs = 2000)
        : m_window(window)
    {
        m_timeout.setSingleShot(true);
        m_timeout.setInterval(timeoutMs);
        QObject::connect(window, &QQuickWindow::frameSwapped, &m_loop, [this] {
            m_swapped = true;
            m_loop.quit();
        });
        QObject::connect(&m_timeout, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }

    // Asks for a frame; false when none was swapped within the time-out.
    bool next()
    {
        m_swapped = false;
        m_window->update();
        m_timeout.start();
        m_loop.exec();
        m_timeout.stop();
        return m_swapped;
    }

private:
    QQuickWindow *m_window;
    QEventLoop m_loop;
    QTimer m_timeout;
    bool m_swapped = false;
};

} // namespace bench
