/*
 * Holds a request's outcome, built by one factory for each kind: each fills a single field, and
 * the three error ones also set isError. RequestBase reads that flag and the fields to choose the
 * callbacks.
 */
#pragma once

#include "RequestException.h"
#include "RequestFailure.h"

#include <optional>

// The outcome of one request. Exactly one of data, errorNetwork, errorInternal and
// errorApi is set; a cancelled request ends with errorInternal "Was Skip".
template<class T> struct ResponseDetails
{
    std::optional<T> data;
    std::optional<RequestFailure> errorNetwork;
    std::optional<RequestFailure> errorInternal;
    std::optional<RequestException> errorApi;
    bool isError = false;

    static ResponseDetails success(T value)
    {
        ResponseDetails details;
        details.data = std::move(value);
        return details;
    }
    static ResponseDetails network(RequestFailure error)
    {
        ResponseDetails details;
        details.errorNetwork = std::move(error);
        details.isError = true;
        return details;
    }
    static ResponseDetails internal(RequestFailure error)
    {
        ResponseDetails details;
        details.errorInternal = std::move(error);
        details.isError = true;
        return details;
    }
    static ResponseDetails api(RequestException error)
    {
        ResponseDetails details;
        details.errorApi = std::move(error);
        details.isError = true;
        return details;
    }

    // Checks isText() as well, so a thrown exception whose text happens to be the same doesn't
    // count as a cancellation. RequestBase::send() makes the matching value from kSkipText.
    bool isSkipped() const
    {
        return errorInternal && errorInternal->isText() && errorInternal->text() == kSkipText;
    }

    static inline const QString kSkipText = QStringLiteral("Was Skip");
};
