/*
 * Turns presses and set values into the overlay's offset, alpha and panel state, and announces
 * real changes with changed(). pressStart() arms the one-shot timer, onPressTimer() swaps it for
 * the repeating one and pressEnd() stops both. Tap and repeat both move the picture through
 * setTopOffset(), which keeps it within the limits.
 */
#include "WidgetToolsFigmaModel.h"

#include "EventFigmaUpdate.h"
#include "Registry.h"
#include "ToolsEventBus.h"

#include <algorithm>

WidgetToolsFigmaModel::WidgetToolsFigmaModel(QObject *parent)
    : QObject(parent)
{
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(kPressDelayMs);
    m_repeatTimer.setInterval(kRepeatMs);
    connect(&m_pressTimer, &QTimer::timeout, this, &WidgetToolsFigmaModel::onPressTimer);
    connect(&m_repeatTimer, &QTimer::timeout, this, &WidgetToolsFigmaModel::onRepeatTick);
    if (Registry::instance().isRegistered<ToolsEventBus>())
        m_subscription
            = di<ToolsEventBus>().subscribe<EventFigmaUpdate>([this](const EventFigmaUpdate &) {
                  ++m_revision;
                  emit changed();
              });
}

// The bus callback captures this object, so it must be unsubscribed before the object goes.
WidgetToolsFigmaModel::~WidgetToolsFigmaModel()
{
    m_pressTimer.stop();
    m_repeatTimer.stop();
    if (m_subscription)
        m_subscription->unsubscribe();
}

void WidgetToolsFigmaModel::setTopOffset(double value)
{
    const double clamped = std::clamp(value, kMinOffset, kMaxOffset);
    // Compared after clamping: asking for 5000 while at 4000 emits nothing.
    if (clamped == m_topOffset)
        return;
    m_topOffset = clamped;
    emit changed();
}

void WidgetToolsFigmaModel::setAlpha(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    if (clamped == m_alpha)
        return;
    m_alpha = clamped;
    emit changed();
}

void WidgetToolsFigmaModel::setPanelShown(bool shown)
{
    if (shown == m_panelShown)
        return;
    m_panelShown = shown;
    emit changed();
}

void WidgetToolsFigmaModel::setPanelHeight(double height)
{
    if (height == m_panelHeight)
        return;
    m_panelHeight = height;
    emit changed();
}

void WidgetToolsFigmaModel::pressStart(int direction)
{
    m_direction = direction >= 0 ? 1 : -1;
    m_repeatTimer.stop();
    m_pressTimer.start();
}

void WidgetToolsFigmaModel::pressEnd()
{
    // Both states are read before stop(), which clears them. A press timer still running means the
    // release came within the delay, so it counts as a tap.
    const bool repeating = m_repeatTimer.isActive();
    const bool pressed = m_pressTimer.isActive();
    m_pressTimer.stop();
    m_repeatTimer.stop();
    if (pressed && !repeating)
        setTopOffset(m_topOffset + m_direction * kTapStep);
}

void WidgetToolsFigmaModel::onPressTimer()
{
    m_pressTimer.stop();
    m_repeatTimer.start();
}

void WidgetToolsFigmaModel::onRepeatTick()
{
    setTopOffset(m_topOffset + m_direction * kRepeatStep);
}
