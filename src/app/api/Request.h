#pragma once

#include "AuthProvider.h"
#include "ErrorPresenter.h"
#include "ErrorReporter.h"
#include "FailedRequestInterceptor.h"
#include "Log.h"
#include "RequestBase.h"
#include "RequestExceptionMapper.h"
#include "RequestTexts.h"

#include <memory>

// The application's request: error reports, the default error alert, and the reaction to
// a rejected access token. Make it with Request<T>::create(...).
template<class T> class Request : public RequestBase<T>
{
public:
    using Details = typename RequestBase<T>::Details;

    Request(RestFuture<T> future, bool isAutoCatchTokenError = true,
            bool isShowDefaultErrors = true)
        : RequestBase<T>(std::move(future), std::make_shared<RequestExceptionMapper>())
        , isAutoCatchTokenError(isAutoCatchTokenError)
        , isShowDefaultErrors(isShowDefaultErrors)
        , errorConnectionText(RequestTexts::errorConnection())
        , errorUnknownText(RequestTexts::errorUnknown())
    {
        if (!isShowDefaultErrors)
            return;
        // The executors live in this object, so `this` outlives every call to them.
        this->onErrorNetworkDefault([this](const RequestFailure &error) {
            debugMessage = error.text();
            this->displayError(errorConnectionText);
        });
        this->onErrorApiDefault([this](const RequestException &error) {
            debugMessage = error.toString();
            this->displayError(error.displayText());
        });
        this->onErrorUnhandledDefault([this](const RequestFailure &error) {
            debugMessage = error.text();
            this->displayError(errorUnknownText);
        });
        this->displayErrorHandler = [this](const std::optional<QString> &text) {
            if (!text)
                return;
            showErrorAlert(*text, debugMessage);
        };
    }

    static std::shared_ptr<Request<T>>
    create(RestFuture<T> future, bool isAutoCatchTokenError = true, bool isShowDefaultErrors = true)
    {
        return std::make_shared<Request<T>>(std::move(future), isAutoCatchTokenError,
                                            isShowDefaultErrors);
    }

    bool isAutoCatchTokenError;
    bool isShowDefaultErrors;
    QString errorConnectionText;
    QString errorUnknownText;
    FailedRequestInterceptor failedRequestInterceptor { FailedRequestInterceptor::BodySize::Small,
                                                        FailedRequestInterceptor::BodySize::Small };
    QString debugMessage;

    // The designed error alert; without a presenter (no alert widget yet) the log gets it.
    static void showErrorAlert(const QString &title, const QString &debugMessage)
    {
        ErrorPresenter *presenter = ErrorPresenter::current();
        if (!presenter) {
            logE(QStringLiteral("Ошибка запроса [") + title + QStringLiteral("] debug[")
                 + debugMessage + QLatin1Char(']'));
            return;
        }
        try {
            if (presenter->hasContext())
                presenter->showErrorAlert(title, debugMessage);
        } catch (...) {
            // Showing the alert is best effort; the request's outcome stands.
        }
    }

protected:
    Details catchErrorNetwork(const RequestFailure &error) override
    {
        if (ErrorReporter *reporter = ErrorReporter::current())
            reporter->captureException(error.typeName(), error.text());
        return RequestBase<T>::catchErrorNetwork(error);
    }

    Details catchErrorApiException(const HttpError &httpError) override
    {
        failedRequestInterceptor.onError(httpError);
        AuthProvider *auth = AuthProvider::current();
        // A 401 that the token refresh could not cure because the auth service was not heard
        // keeps the pairing (the refresh marked it); the caller's retry comes back to it.
        if (isAutoCatchTokenError && httpError.response() && httpError.response()->statusCode == 401
            && auth && auth->isContainsToken()
            && !httpError.request().isExtraTrue(HttpRequest::kExtraAuthUnavailable)) {
            this->hideProgress();
            this->displayError(RequestTexts::authErrorTitle());
            auth->clearApp();
        }
        return RequestBase<T>::catchErrorApiException(httpError);
    }

    Details catchInternalError(const RequestFailure &error, const QString &stackTrace) override
    {
        if (ErrorReporter *reporter = ErrorReporter::current())
            reporter->captureException(error.typeName(), error.text(), stackTrace);
        return RequestBase<T>::catchInternalError(error, stackTrace);
    }
};
