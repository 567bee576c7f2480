/*
 * Ends subscriptions from either side: a subscriber leaves through its bus, or a bus being
 * destroyed detaches those still listed.
 */
#include "ToolsEventBus.h"

#include <algorithm>

void EventBusSubscriber::unsubscribe()
{
    m_active = false;
    if (m_bus)
        m_bus->unsubscribe(this);
    // Cleared so a second call skips the bus.
    m_bus = nullptr;
}

void ToolsEventBus::unsubscribe(const EventBusSubscriber *subscriber)
{
    std::erase_if(m_subscribers, [subscriber](const std::shared_ptr<EventBusSubscriber> &s) {
        if (s.get() != subscriber)
            return false;
        s->m_active = false;
        return true;
    });
}

ToolsEventBus::~ToolsEventBus()
{
    for (const auto &subscriber : m_subscribers)
        subscriber->detach();
}
