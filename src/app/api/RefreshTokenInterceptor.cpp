/*
 * Decides what becomes of a request that failed with a 401: repeat it with a token renewed in the
 * meantime, refresh the token and then repeat, or pass the error on. The Authorization header the
 * request carried is compared with the one the provider gives now, both before the refresh and
 * after a failed one, to spot a token changed by someone else. Each path ends in one resolve() or
 * next() on the handler, and a new path must keep to that, or the request would be left without an
 * outcome.
 */
#include "RefreshTokenInterceptor.h"

#include "AuthProvider.h"
#include "ErrorReporter.h"
#include "Log.h"
#include "Logger.h"
#include "RequestFailure.h"

namespace {
const QString kAuthorization = QStringLiteral("Authorization");

// An absent header value removes the field, so a repeated copy never keeps the old token.
void setAuthorization(HttpRequest &request, const std::optional<QString> &header)
{
    if (header)
        request.headers.set(kAuthorization, *header);
    else
        request.headers.remove(kAuthorization);
}

std::optional<QString> currentHeader()
{
    AuthProvider *auth = AuthProvider::current();
    return auth ? auth->bearerHeader() : std::nullopt;
}
} // namespace

RefreshTokenInterceptor::RefreshTokenInterceptor(HttpClient *retryClient)
    : m_retryClient(retryClient)
{
}

void RefreshTokenInterceptor::debug(const QString &text, std::optional<QString> error)
{
    if (Log::hasLogger())
        di<Logger>().log(LogLevel::Debug, text, std::move(error));
}

void RefreshTokenInterceptor::onQueuedError(HttpError error, const ErrorHandler &handler)
{
    const HttpRequest &request = error.request();
    // These errors go on untouched: requests marked public or as ignoring token errors, failures
    // without a response, and statuses other than 401.
    if (request.isExtraTrue(HttpRequest::kExtraPublic)
        || request.isExtraTrue(HttpRequest::kExtraIgnoreTokenError) || !error.response()
        || error.response()->statusCode != 401) {
        handler.next(std::move(error));
        return;
    }
    const QString url = request.urlText();
    debug(QStringLiteral("[RefreshTokenInterceptor] on error ") + url);

    const std::optional<QString> current = currentHeader();
    const std::optional<QString> used = request.headers.value(kAuthorization);
    // If the request went out with "Bearer A" and the provider now gives "Bearer B", a refresh
    // would be wasted and B is tried at once. Holding no token now is not a renewal, so that case
    // goes on to the checks below.
    if (current && used != current) {
        // The token was renewed while this request was under way.
        debug(QStringLiteral(
                  "[RefreshTokenInterceptor] Repeat request on error, because token changed ")
              + url);
        HttpRequest again = request;
        setAuthorization(again, current);
        repeat(std::move(again), error, handler);
        return;
    }
    AuthProvider *auth = AuthProvider::current();
    if (!auth || !auth->hasAuthData()) {
        handler.next(std::move(error));
        return;
    }
    debug(QStringLiteral("[RefreshTokenInterceptor] Try refresh token on error ") + url);
    // The continuations run later, so they hold their own copies of the error, the handler and the
    // URL.
    auth->getNewToken(false).then(
        [this, error, handler, url](const AuthData &data) {
            HttpRequest again = error.request();
            // The token comes straight from the answer, not from the provider.
            setAuthorization(again, QStringLiteral("Bearer ") + data.accessToken);
            debug(QStringLiteral("[RefreshTokenInterceptor] Repeat request after refresh token ")
                  + url);
            repeat(std::move(again), error, handler);
        },
        [this, error, handler](std::exception_ptr failure) {
            onRefreshFailed(failure, error, handler);
        });
}

// Looks for a changed token first, then reports the failure, then passes the original error on,
// marked or not. A token endpoint answer of 400 or 401 leaves it unmarked; a 503 or no answer at
// all gets it marked.
void RefreshTokenInterceptor::onRefreshFailed(std::exception_ptr failure, HttpError error,
                                              const ErrorHandler &handler)
{
    const QString url = error.request().urlText();
    debug(QStringLiteral("[RefreshTokenInterceptor] Failed refresh token"), error.text());
    const std::optional<QString> current = currentHeader();
    const std::optional<QString> used = error.request().headers.value(kAuthorization);
    // Two absent values are equal, so a request sent without a token, with none held now, is not
    // repeated.
    if (current != used) {
        // Another refresh succeeded meanwhile.
        debug(QStringLiteral(
                  "[RefreshTokenInterceptor] Repeat request on error after failed refresh, "
                  "because token changed ")
              + url);
        HttpRequest again = error.request();
        setAuthorization(again, current);
        repeat(std::move(again), error, handler);
        return;
    }
    debug(QStringLiteral("[RefreshTokenInterceptor] Failed refresh token ") + url);
    const RequestFailure reason = RequestFailure::fromException(failure);
    if (reason.httpError())
        m_failedRequest.onError(error);
    else if (ErrorReporter *reporter = ErrorReporter::current())
        reporter->captureException(reason.typeName(), reason.text());
    // The stored token stays; the request framework reacts to the 401 it now receives. Only
    // a refusal by the token endpoint may end in forgetting the pairing: an auth service that
    // cannot be heard leaves it, and the request is retried by its caller's own schedule.
    if (!AuthProvider::isCredentialsRefused(failure)) {
        debug(QStringLiteral("[RefreshTokenInterceptor] Auth service unavailable, credentials "
                             "kept ")
                  + url,
              reason.text());
        // Request::catchErrorApiException() reads this mark and then skips clearApp(), so it has
        // to be on the error before next() passes it on.
        error.request().extras.insert(HttpRequest::kExtraAuthUnavailable, true);
    }
    handler.next(std::move(error));
}

void RefreshTokenInterceptor::repeat(HttpRequest request, const HttpError &original,
                                     const ErrorHandler &handler)
{
    // With nothing to repeat the request on, the caller gets the error it would have had without
    // this link.
    if (!m_retryClient) {
        handler.next(original);
        return;
    }
    m_retryClient->fetch(std::move(request))
        .then([handler](const HttpResponse &response) { handler.resolve(response); },
              [handler, original](std::exception_ptr failure) {
                  // An exception_ptr can be told apart by type only by rethrowing it.
                  try {
                      std::rethrow_exception(failure);
                  } catch (const HttpError &repeated) {
                      // The repeated request's own HTTP error is the newer truth: if it ends in
                      // 404, the caller sees 404 and not the first 401. Other failures fall back
                      // to the original error.
                      handler.next(repeated);
                  } catch (...) {
                      handler.next(original);
                  }
              });
}
