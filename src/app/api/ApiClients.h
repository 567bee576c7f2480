#pragma once

#include "HttpClient.h"
#include "HttpRequest.h"

#include <memory>

// What the authorised REST clients (payloads, terminals) share: the bearer-token hook and
// the retry client that repeats a request after a token refresh.
class ApiClients
{
public:
    // Sets "Authorization: Bearer <token>" from the token held now, unless the request is
    // marked "not_auth"; without a token the request goes out without the header.
    static void applyBearerToken(HttpRequest &request);

    // Request hook (bearer token), compact log, error-reporting integration.
    static std::unique_ptr<HttpClient> makeRetryClient(const QUrl &baseUrl);
};
