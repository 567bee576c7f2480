#pragma once

#include "ErrorPresenter.h"

class DialogNavigator;

// The request framework's default error display: the designed error alert, dismissible, with
// the request's technical text in its debug area.
class AlertPresenter : public ErrorPresenter
{
public:
    explicit AlertPresenter(DialogNavigator &navigator);

    bool hasContext() const override;
    void showErrorAlert(const QString &title, const QString &debugMessage) override;

private:
    DialogNavigator &m_navigator;
};
