#pragma once

#include "SubscriptionErrorPresenter.h"

#include <memory>

class DialogNavigator;

// The keep-alive failure popup: an error alert that only its button closes. Once the alert
// has gone the session hears of it first (onClosed), then the button's retry runs, so that a
// retry failing at once can put the popup up again.
class SubscriptionAlertPresenter : public SubscriptionErrorPresenter
{
public:
    static inline const QString kButtonResult = QStringLiteral("repeat");

    explicit SubscriptionAlertPresenter(DialogNavigator &navigator);

    bool hasContext() const override;
    void showRepeatAlert(const QString &title, const QString &buttonText,
                         const QString &debugMessage, std::function<void()> onButton,
                         std::function<void()> onClosed) override;
    void closeRepeatAlert() override;

private:
    DialogNavigator &m_navigator;
    // The open alert's id in the navigator (0: none).
    std::shared_ptr<int> m_openId = std::make_shared<int>(0);
};
