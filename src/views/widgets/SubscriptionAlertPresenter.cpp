/*
 * Shows one non-cancelable alert through the navigator and remembers its id so that it can also be
 * closed from code. Both ways of closing end in the same callback, which tells them apart by the
 * result value. The id lives in shared storage because that callback is held by the navigator and
 * may outlast the presenter.
 */
#include "SubscriptionAlertPresenter.h"

#include "DialogNavigator.h"

#include <utility>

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
    // The callback holds it weakly: once the presenter is gone, lock() fails and no id is written.
    const std::weak_ptr<int> openId = m_openId;
    *m_openId
        = m_navigator.showAlert({ { QStringLiteral("title"), title },
                                  { QStringLiteral("isError"), true },
                                  { QStringLiteral("buttonText"), buttonText },
                                  { QStringLiteral("buttonTapResult"), kButtonResult },
                                  { QStringLiteral("debugMessage"), debugMessage } },
                                false,
                                [onButton = std::move(onButton), onClosed = std::move(onClosed),
                                 openId](const QVariant &result) {
                                    // Reset before the handlers run, since either may show a new
                                    // alert, whose id a later reset would wipe out.
                                    if (const auto id = openId.lock())
                                        *id = 0;
                                    if (onClosed)
                                        onClosed();
                                    if (result.toString() == kButtonResult && onButton)
                                        onButton();
                                });
}

void SubscriptionAlertPresenter::closeRepeatAlert()
{
    // Zeroed before closing, because the closing callback may run inside close(); a second call
    // then finds 0 and does nothing. No result is passed, so onClosed runs but the button's
    // handler does not.
    const int id = std::exchange(*m_openId, 0);
    if (id)
        m_navigator.close(id);
}
