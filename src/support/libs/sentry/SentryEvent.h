#pragma once

#include "SentryException.h"
#include "SentryRequestContext.h"
#include "SentryResponseContext.h"

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

// One report: an exception, or a message when there is no exception.
struct SentryEvent
{
    QString level = QStringLiteral("error"); // fatal, error, warning, info, debug
    QString logger; // empty: the client's default
    QString message;
    std::optional<SentryException> exception;
    QMap<QString, QString> tags;
    QVariantMap extra;
    std::optional<SentryRequestContext> request;
    std::optional<SentryResponseContext> response;
    QString transaction;
};
