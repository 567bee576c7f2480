/*
 * Keeps the last size reported by each member, recomputes the smallest after a report or a
 * removal, and signals only when that result changes.
 */
#include "WidgetAutoSizeGroup.h"

#include <algorithm>

WidgetAutoSizeGroup::WidgetAutoSizeGroup(QObject *parent)
    : QObject(parent)
{
}

void WidgetAutoSizeGroup::report(QObject *member, double size)
{
    if (!member)
        return;
    // Connected at the first report only, so repeated reports do not stack up connections.
    if (!m_sizes.contains(member))
        connect(member, &QObject::destroyed, this, [this, member] { remove(member); });
    m_sizes.insert(member, size);
    update();
}

void WidgetAutoSizeGroup::remove(QObject *member)
{
    if (m_sizes.remove(member) > 0) {
        disconnect(member, &QObject::destroyed, this, nullptr);
        update();
    }
}

void WidgetAutoSizeGroup::update()
{
    double size = 0;
    for (auto it = m_sizes.cbegin(); it != m_sizes.cend(); ++it)
        size = size == 0 ? it.value() : std::min(size, it.value());
    if (size == m_size)
        return;
    m_size = size;
    emit sizeChanged();
}
