#include "ToolsEventBus.h"

#include <algorithm>

void EventBusSubscriber::unsubscribe()
{
    if (m_bus)
        m_bus->unsubscribe(this);
    m_bus = nullptr;
}

void ToolsEventBus::unsubscribe(const EventBusSubscriber *subscriber)
{
    std::erase_if(m_subscribers, [subscriber](const std::shared_ptr<EventBusSubscriber> &s) {
        return s.get() == subscriber;
    });
}

ToolsEventBus::~ToolsEventBus()
{
    for (const auto &subscriber : m_subscribers)
        subscriber->detach();
}
