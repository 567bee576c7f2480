#pragma once

#include "ErrorPresenter.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <stdexcept>

// Records the error alerts a request would show. Register it with
// Registry::instance().registerSingleton<ErrorPresenter>(std::make_unique<TestErrorPresenter>()).
class TestErrorPresenter : public ErrorPresenter
{
public:
    bool context = true;
    bool throwOnShow = false;
    // Title and debug message of every alert shown, in order.
    QList<QPair<QString, QString>> alerts;

    bool hasContext() const override { return context; }
    void showErrorAlert(const QString &title, const QString &debugMessage) override
    {
        if (throwOnShow)
            throw std::runtime_error("alert failed");
        alerts.append({ title, debugMessage });
    }
    QStringList titles() const
    {
        QStringList list;
        for (const auto &alert : alerts)
            list << alert.first;
        return list;
    }
};
