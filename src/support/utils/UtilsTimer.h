#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

// A periodic timer that hands itself to its callback; started on creation.
class UtilsTimer
{
public:
    using Callback = std::function<void(UtilsTimer &)>;

    UtilsTimer(std::chrono::milliseconds period, Callback callback);

    void start();
    void cancel();
    bool isActive() const { return m_timer.isActive(); }
    std::chrono::milliseconds period() const { return m_period; }

private:
    std::chrono::milliseconds m_period;
    Callback m_callback;
    QTimer m_timer;
};
