/*
 * Turns the window's repeating `frameSwapped` into one `passed` per armed request. `schedule()`
 * sets the pending flag and connects, and `fire()` undoes both before it emits. The flag decides
 * whether a queued call still counts.
 */
#include "WidgetAfterFrame.h"

#include <QQuickWindow>

WidgetAfterFrame::WidgetAfterFrame(QObject *parent)
    : QObject(parent)
{
}

WidgetAfterFrame::~WidgetAfterFrame()
{
    disconnect(m_swap);
}

void WidgetAfterFrame::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnect(m_swap);
    m_window = window;
    // A request armed earlier moves over to the new window.
    if (m_pending && m_window)
        // Queued: a threaded render loop swaps on its own thread.
        m_swap = connect(m_window, &QQuickWindow::frameSwapped, this, &WidgetAfterFrame::fire,
                         Qt::QueuedConnection);
    emit windowChanged();
}

void WidgetAfterFrame::schedule()
{
    if (m_pending)
        return;
    setPending(true);
    if (m_window) {
        m_swap = connect(m_window, &QQuickWindow::frameSwapped, this, &WidgetAfterFrame::fire,
                         Qt::QueuedConnection);
        // An idle scene draws nothing, so without this request the swap might never come.
        m_window->update();
    } else {
        QMetaObject::invokeMethod(this, &WidgetAfterFrame::fire, Qt::QueuedConnection);
    }
}

void WidgetAfterFrame::cancel()
{
    disconnect(m_swap);
    setPending(false);
}

void WidgetAfterFrame::fire()
{
    // A call queued before `cancel()` can still arrive after it.
    if (!m_pending)
        return;
    disconnect(m_swap);
    // Cleared before the signal, so a handler of `passed` can call `schedule()` again.
    setPending(false);
    emit passed();
}

void WidgetAfterFrame::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    emit pendingChanged();
}
