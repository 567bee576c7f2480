#pragma once

#include "HttpResponse.h"
#include "RequestException.h"

// Turns an error response into the exception the request framework hands to its callers.
class RequestExceptionMapperBase
{
public:
    virtual ~RequestExceptionMapperBase() = default;
    // May throw when the response cannot be mapped; the framework then treats the
    // failure as an internal error.
    virtual RequestException instanceException(const HttpResponse &response) = 0;
};
