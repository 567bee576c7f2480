#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Lies over a view and reports double taps anywhere on it without taking a single press from
// the items below: every press is looked at and passed on, so the buttons and lists under it
// work as if it were not there. (A TapHandler laid over them keeps their presses.)
class WidgetDoubleTapDetector : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WidgetDoubleTapDetector(QQuickItem *parent = nullptr);

    // One press at `position` (item coordinates) at `timestampMs` from a device; true when it
    // completes a double tap. The second press must come within the double-click interval and
    // near the first; a third press starts over.
    bool press(QPointF position, quint64 timestampMs, bool touch);

signals:
    void doubleTapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_armed = false;
    QPointF m_lastPosition;
    quint64 m_lastTimestamp = 0;
};
