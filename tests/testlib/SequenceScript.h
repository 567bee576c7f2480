#pragma once

// A scripted connection sequence for the tests of the sequence and of the home screen: each
// step answers from a list and counts its calls.
#include "RestFuture.h"
#include "ServiceConnectionSequence.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <stdexcept>

struct SequenceScript
{
    bool payload = true;
    bool token = true;
    QStringList fails; // names of the steps that fail: "token", "connect", "subscribe"
    QStringList calls;

    RestFuture<bool> step(const QString &name)
    {
        calls << name;
        if (fails.contains(name))
            return RestFuture<bool>::failed(
                std::make_exception_ptr(std::runtime_error(("boom " + name).toStdString())));
        return RestFuture<bool>::completed(true);
    }

    ServiceConnectionSequence::Steps steps()
    {
        ServiceConnectionSequence::Steps s;
        s.hasPayload = [this] {
            return payload;
        };
        s.hasToken = [this] {
            return token;
        };
        s.getNewToken = [this] {
            return step(QStringLiteral("token"));
        };
        s.connect = [this] {
            return step(QStringLiteral("connect"));
        };
        s.subscribe = [this] {
            return step(QStringLiteral("subscribe"));
        };
        return s;
    }
};
