/*
 * Passes both calls straight to the navigator it holds by reference, so the navigator must outlive
 * it; a caller checks hasContext() first, since showing without a dialog layer throws.
 */
#include "AlertPresenter.h"

#include "DialogNavigator.h"

AlertPresenter::AlertPresenter(DialogNavigator &navigator)
    : m_navigator(navigator)
{
}

bool AlertPresenter::hasContext() const
{
    return m_navigator.hasContext();
}

void AlertPresenter::showErrorAlert(const QString &title, const QString &debugMessage)
{
    m_navigator.showAlert({ { QStringLiteral("title"), title },
                            { QStringLiteral("isError"), true },
                            { QStringLiteral("debugMessage"), debugMessage } },
                          true);
}
