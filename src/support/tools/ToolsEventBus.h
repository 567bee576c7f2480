#pragma once

#include "EventBusSubscriber.h"

#include <memory>
#include <vector>

// In-process events, delivered synchronously by exact class.
class ToolsEventBus
{
public:
    ToolsEventBus() = default;
    ToolsEventBus(const ToolsEventBus &) = delete;
    ToolsEventBus &operator=(const ToolsEventBus &) = delete;
    // Subscribers may outlive the bus (the registry disposes newest first).
    ~ToolsEventBus();

    template<class T>
    std::shared_ptr<EventBusSubscriber> subscribe(std::function<void(const T &)> callback)
    {
        auto subscriber = std::make_shared<EventBusSubscriber>(
            this, std::type_index(typeid(T)), [callback = std::move(callback)](const void *e) {
                callback(*static_cast<const T *>(e));
            });
        m_subscribers.push_back(subscriber);
        return subscriber;
    }

    // Delivered before post returns to every subscriber of exactly T, in subscription order.
    // The list is copied first: one added during delivery gets the next event; one removed
    // during delivery is not called any more (its owner may be gone).
    template<class T> void post(const T &event)
    {
        const std::type_index type(typeid(T));
        const std::vector<std::shared_ptr<EventBusSubscriber>> snapshot = m_subscribers;
        for (const auto &subscriber : snapshot) {
            if (subscriber->type() == type)
                subscriber->deliver(&event);
        }
    }

    void unsubscribe(const EventBusSubscriber *subscriber);
    int subscriberCount() const { return int(m_subscribers.size()); }

private:
    std::vector<std::shared_ptr<EventBusSubscriber>> m_subscribers;
};
