#pragma once

#include "Registry.h"

#include <QString>

// Shows a request's error to the user as the designed error alert. The alert widget
// registers its implementation in the registry under this type; without one the request
// framework writes the error to the log instead.
class ErrorPresenter
{
public:
    virtual ~ErrorPresenter() = default;

    // Whether there is a screen to show an alert on (the root navigator exists).
    virtual bool hasContext() const = 0;
    // The error alert with `title` as its title and `debugMessage` in its debug area.
    virtual void showErrorAlert(const QString &title, const QString &debugMessage) = 0;

    static ErrorPresenter *current()
    {
        if (!Registry::instance().isRegistered<ErrorPresenter>())
            return nullptr;
        return &di<ErrorPresenter>();
    }
};
