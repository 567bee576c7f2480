#pragma once

#include "RequestExceptionMapperBase.h"

#include <optional>

// Maps a service's error response: the user text from its "error" or "detail" member
// (else the unknown-error text), the key from its "error_code" member (else the body).
class RequestExceptionMapper : public RequestExceptionMapperBase
{
public:
    // Throws when "error_code" is present with a type other than text or null.
    RequestException instanceException(const HttpResponse &response) override;

    static std::optional<QString> getApiErrorMessages(const QByteArray &body);
    static std::optional<QString> getErrorKey(const QByteArray &body);
};
