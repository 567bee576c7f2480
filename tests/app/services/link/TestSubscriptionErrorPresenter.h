/*
 * Stands in for the alert by holding its two callbacks. Showing stores them; closing or pressing
 * moves them out of the members before running them, so each runs at most once and may itself show
 * a new alert. A held close callback is what counts as an open alert.
 */
#pragma once

#include "SubscriptionErrorPresenter.h"

#include <QString>
#include <functional>
#include <stdexcept>

// Records the repeat alert instead of showing it; press() plays the user's tap on its button.
class TestSubscriptionErrorPresenter : public SubscriptionErrorPresenter
{
public:
    bool context = true;
    bool throwOnShow = false;
    int shown = 0;
    // Counts calls of closeRepeatAlert(), even with no alert open; press() leaves it as it is.
    int closed = 0;
    QString title;
    QString buttonText;
    QString debugMessage;

    bool hasContext() const override { return context; }
    void showRepeatAlert(const QString &t, const QString &button, const QString &debug,
                         std::function<void()> onButton, std::function<void()> onClosed) override
    {
        // Thrown before anything is recorded, so the counter and the callbacks keep their old
        // values.
        if (throwOnShow)
            throw std::runtime_error("alert failed");
        ++shown;
        title = t;
        buttonText = button;
        debugMessage = debug;
        m_onButton = std::move(onButton);
        m_onClosed = std::move(onClosed);
    }

    void closeRepeatAlert() override
    {
        // Closing from the program drops the button's action without running it.
        m_onButton = {};
        if (auto onClosed = std::exchange(m_onClosed, {}))
            onClosed();
        ++closed;
    }

    bool isOpen() const { return static_cast<bool>(m_onClosed); }
    // The button closes the alert and runs its action.
    void press()
    {
        auto onButton = std::exchange(m_onButton, {});
        auto onClosed = std::exchange(m_onClosed, {});
        if (onButton)
            onButton();
        if (onClosed)
            onClosed();
    }

private:
    std::function<void()> m_onButton;
    std::function<void()> m_onClosed;
};
