#include "WidgetDoubleTapDetector.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>

WidgetDoubleTapDetector::WidgetDoubleTapDetector(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

bool WidgetDoubleTapDetector::press(QPointF position, quint64 timestampMs, bool touch)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const qreal slop = touch ? hints->touchDoubleTapDistance() : hints->mouseDoubleClickDistance();
    const bool second = m_armed && timestampMs >= m_lastTimestamp
        && timestampMs - m_lastTimestamp <= quint64(hints->mouseDoubleClickInterval())
        && (position - m_lastPosition).manhattanLength() <= slop;
    m_armed = !second;
    m_lastPosition = position;
    m_lastTimestamp = timestampMs;
    if (second)
        emit doubleTapped();
    return second;
}

void WidgetDoubleTapDetector::mousePressEvent(QMouseEvent *event)
{
    const bool touch = event->pointingDevice()
        && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
    press(event->position(), event->timestamp(), touch);
    // Passed on: the item below still gets its press (and with it its click).
    event->ignore();
}

void WidgetDoubleTapDetector::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press has already been counted; the items below see the event too.
    event->ignore();
}
