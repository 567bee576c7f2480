/*
 * Lets one action run at a time: begin claims the guard, end releases it, and disabling it midway
 * leaves it busy until end.
 */
#include "WidgetTapGuard.h"

WidgetTapGuard::WidgetTapGuard(QObject *parent)
    : QObject(parent)
{
}

bool WidgetTapGuard::begin()
{
    if (!m_enabled || m_busy)
        return false;
    m_busy = true;
    ++m_started;
    emit changed();
    return true;
}

void WidgetTapGuard::end()
{
    if (!m_busy)
        return;
    m_busy = false;
    emit changed();
}

void WidgetTapGuard::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}
