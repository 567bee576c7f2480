#pragma once

#include <functional>
#include <typeindex>

class ToolsEventBus;

// One subscription on the bus. Keep the returned pointer and call unsubscribe() when the
// subscriber goes away.
class EventBusSubscriber
{
public:
    EventBusSubscriber(ToolsEventBus *bus, std::type_index type,
                       std::function<void(const void *)> callback)
        : m_bus(bus)
        , m_type(type)
        , m_callback(std::move(callback))
    {
    }

    std::type_index type() const { return m_type; }
    // Nothing once unsubscribed: a delivery already under way skips it.
    void deliver(const void *event) const
    {
        if (m_active)
            m_callback(event);
    }
    bool isActive() const { return m_active; }
    void unsubscribe();
    // The bus is going away: later unsubscribe() calls have nothing to do.
    void detach() { m_bus = nullptr; }

private:
    friend class ToolsEventBus;
    ToolsEventBus *m_bus;
    bool m_active = true;
    std::type_index m_type;
    std::function<void(const void *)> m_callback;
};
