#include "SubscriptionAlertPresenter.h"

#include "DialogNavigator.h"

SubscriptionAlertPresenter::SubscriptionAlertPresenter(DialogNavigator &navigator)
    : m_navigator(navigator)
{
}

bool SubscriptionAlertPresenter::hasContext() const
{
    return m_navigator.hasContext();
}

void SubscriptionAlertPresenter::showRepeatAlert(const QString &title, const QString &buttonText,
                                                 const QString &debugMessage,
                                                 std::function<void()> onButton,
                                                 std::function<void()> onClosed)
{
    m_navigator.showAlert(
        { { QStringLiteral("title"), title },
          { QStringLiteral("isError"), true },
          { QStringLiteral("buttonText"), buttonText },
          { QStringLiteral("buttonTapResult"), kButtonResult },
          { QStringLiteral("debugMessage"), debugMessage } },
        false,
        [onButton = std::move(onButton), onClosed = std::move(onClosed)](const QVariant &result) {
            if (onClosed)
                onClosed();
            if (result.toString() == kButtonResult && onButton)
                onButton();
        });
}
