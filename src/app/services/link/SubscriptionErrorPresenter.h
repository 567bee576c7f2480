#pragma once

#include "Registry.h"

#include <QString>
#include <functional>

// Shows the alert that reports a keep-alive failure lasting an hour: an error alert that
// cannot be dismissed except by its button. The alert widget registers its implementation in
// the registry under this type; without one there is nowhere to show it, and the terminal
// session keeps retrying on its recovery schedule instead.
class SubscriptionErrorPresenter
{
public:
    virtual ~SubscriptionErrorPresenter() = default;

    // Whether there is a screen to show the alert on (the root navigator exists).
    virtual bool hasContext() const = 0;
    // Shows the alert. onButton runs when the button is pressed (the alert closes with it);
    // onClosed runs once the alert has gone, whatever closed it. May throw when the alert
    // cannot be shown; then neither callback runs.
    virtual void showRepeatAlert(const QString &title, const QString &buttonText,
                                 const QString &debugMessage, std::function<void()> onButton,
                                 std::function<void()> onClosed)
        = 0;
    // Closes the alert when it is open (the link came back by itself); onClosed runs, the
    // button's action does not.
    virtual void closeRepeatAlert() = 0;

    static SubscriptionErrorPresenter *current()
    {
        if (!Registry::instance().isRegistered<SubscriptionErrorPresenter>())
            return nullptr;
        return &di<SubscriptionErrorPresenter>();
    }
};
