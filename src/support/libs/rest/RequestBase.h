/*
 * Carries one REST call from send() to its callbacks. send() puts up the overlay, execute()
 * attaches to the RestFuture, and sortFailure() turns a thrown error into a Details, which
 * notifyCallbacks() passes to the registered handlers before the returned future completes. Flags
 * and handler lists are shared without locking, so set them up before send() and stay on the
 * thread that delivers the outcome. cancel() sets a flag that is read when the outcome arrives.
 * Subclasses change the sorting through the virtual catch methods.
 */
#pragma once

#include "ErrorExecutor.h"
#include "HttpError.h"
#include "Logger.h"
#include "Registry.h"
#include "RequestException.h"
#include "RequestExceptionMapperBase.h"
#include "RequestFailure.h"
#include "ResponseDetails.h"
#include "RestFuture.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The wrapper of every REST call: waits for the call that is already under way, sorts a
// failure into network, API or internal, runs the caller's callbacks in a fixed order and
// optionally keeps the progress overlay up meanwhile. Made with std::make_shared; a
// request serves one send() and keeps itself alive until the call has ended.
template<class T> class RequestBase : public std::enable_shared_from_this<RequestBase<T>>
{
public:
    using Details = ResponseDetails<T>;

    static inline const QString kInternalErrorTag
        = QStringLiteral("RequestBase catchInternalError");

    RequestBase(RestFuture<T> future, std::shared_ptr<RequestExceptionMapperBase> mapper)
        : future(std::move(future))
        , mapper(std::move(mapper))
    {
        // By default a toast appears only when there is a text and a ToolsFlushbar is registered;
        // otherwise the text is dropped silently.
        displayErrorHandler = [](const std::optional<QString> &text) {
            if (text && Registry::instance().isRegistered<ToolsFlushbar>())
                di<ToolsFlushbar>().showError(*text);
        };
    }
    virtual ~RequestBase() = default;
    RequestBase(const RequestBase &) = delete;
    RequestBase &operator=(const RequestBase &) = delete;

    RestFuture<T> future;
    std::shared_ptr<RequestExceptionMapperBase> mapper;
    bool isSkipped = false;
    QList<std::function<void()>> onShowProgress;
    QList<std::function<void()>> onHideProgress;
    std::optional<QString> progressKey;
    bool isShowProgressDialog = false;
    // Handed over when the overlay entry is made, so a later change doesn't affect it.
    // withProgressDialog() sets it to true; set it to false after that call for an overlay the
    // user can't dismiss.
    bool isCancelable = false;
    std::function<void(const std::optional<QString> &)> displayErrorHandler;
    QList<std::function<void(const T &)>> onResponse;
    QList<std::function<void(const Details &)>> onFinish;
    QList<std::function<void(const Details &)>> onFinishWithError;
    // Last resort: asked when no network or API executor took the error, and at once for internal
    // errors.
    QList<ErrorExecutor<RequestFailure>> errorUnhandledExecutors;
    QList<ErrorExecutor<RequestException>> errorApiExecutors;
    QList<ErrorExecutor<RequestFailure>> errorNetworkExecutors;

    RequestBase &withProgressDialog()
    {
        isShowProgressDialog = true;
        isCancelable = true;
        return *this;
    }

    // A handler for API errors with this status code (any code when none); it replaces
    // the default handling of those errors.
    RequestBase &onErrorApi(std::function<void(const RequestException &)> handler,
                            std::optional<int> statusCode = std::nullopt)
    {
        // Handlers add up rather than replace each other. With one for 404 and one without a code,
        // a 404 runs both in the order added, a 500 only the second, and the defaults are passed
        // over both times.
        errorApiExecutors.append({ statusCode, false, std::move(handler) });
        return *this;
    }
    RequestBase &onErrorApiDefault(std::function<void(const RequestException &)> handler)
    {
        errorApiExecutors.append({ std::nullopt, true, std::move(handler) });
        return *this;
    }
    RequestBase &onErrorNetworkDefault(std::function<void(const RequestFailure &)> handler)
    {
        errorNetworkExecutors.append({ std::nullopt, true, std::move(handler) });
        return *this;
    }
    RequestBase &onErrorUnhandledDefault(std::function<void(const RequestFailure &)> handler)
    {
        errorUnhandledExecutors.append({ std::nullopt, true, std::move(handler) });
        return *this;
    }

    // Waits for the call and delivers its outcome to the callbacks. The returned future
    // always completes (never fails); callers may also ignore it and use the callbacks.
    RestFuture<Details> send()
    {
        RestPromise<Details> promise;
        isSkipped = false;
        if (isShowProgressDialog)
            showProgress();
        // Needs a shared_ptr as owner; on a plain object this throws std::bad_weak_ptr.
        auto self = this->shared_from_this();
        execute([self, promise](Details details) {
            if (self->isSkipped) {
                // Cancelled meanwhile: nothing is delivered and the overlay is left alone.
                promise.complete(Details::internal(RequestFailure::fromText(Details::kSkipText)));
                return;
            }
            // The overlay goes first, then the callbacks run, then the promise completes, so code
            // waiting on the returned future finds the callbacks' work done.
            self->hideProgress();
            self->notifyCallbacks(details);
            promise.complete(std::move(details));
        });
        return promise.future();
    }

    // Drops the outcome: no callback runs. The HTTP call itself goes on.
    void cancel()
    {
        hideProgress();
        isSkipped = true;
    }

    void displayError(const std::optional<QString> &text)
    {
        if (displayErrorHandler)
            displayErrorHandler(text);
    }

    void showProgress()
    {
        // Drops the entry of an earlier call first: progressKey holds just one key, and the older
        // entry could no longer be removed once it is overwritten. This also runs the
        // onHideProgress callbacks before the onShowProgress ones.
        hideProgress();
        if (isShowProgressDialog && Registry::instance().isRegistered<ToolsProgressIndicator>()) {
            // The indicator stores this callback, so a strong pointer would keep the request alive
            // as long as its entry.
            std::weak_ptr<RequestBase> weak = this->weak_from_this();
            progressKey = di<ToolsProgressIndicator>().show(isCancelable, [weak] {
                if (auto self = weak.lock())
                    self->cancel();
            });
        }
        // Iterates over a copy, so a callback may add or remove callbacks without breaking the
        // loop.
        for (const auto &callback : QList(onShowProgress))
            callback();
    }

    void hideProgress()
    {
        if (progressKey) {
            if (Registry::instance().isRegistered<ToolsProgressIndicator>())
                di<ToolsProgressIndicator>().hide(*progressKey);
            progressKey.reset();
        }
        // These run on each call, even when no overlay was up, so a callback must cope with a hide
        // that had no show before it.
        for (const auto &callback : QList(onHideProgress))
            callback();
    }

protected:
    virtual Details catchErrorNetwork(const RequestFailure &error)
    {
        return Details::network(error);
    }

    virtual Details catchErrorApiException(const HttpError &httpError)
    {
        if (!httpError.response()) {
            return Details::internal(
                RequestFailure::fromText(QStringLiteral("HttpError has no response [")
                                         + httpError.text() + QLatin1Char(']')));
        }
        return Details::api(mapper->instanceException(*httpError.response()));
    }

    virtual Details catchInternalError(const RequestFailure &error, const QString &stackTrace)
    {
        Q_UNUSED(stackTrace)
        if (Registry::instance().isRegistered<Logger>()) {
            di<Logger>().errorTag(kInternalErrorTag,
                                  QStringLiteral("\n\nException[") + error.typeName()
                                      + QStringLiteral("][\n") + error.text()
                                      + QStringLiteral("\n]"));
        }
        return Details::internal(error);
    }

private:
    void execute(std::function<void(Details)> done)
    {
        // then() ignores an invalid future, so without this branch neither callback would run and
        // the future from send() would never complete.
        if (!future.isValid()) {
            done(catchInternalError(RequestFailure::fromText(QStringLiteral("No call to wait for")),
                                    {}));
            return;
        }
        auto self = this->shared_from_this();
        // The callbacks hold self and the request holds the future, a ring that lasts until
        // delivery moves the callbacks out. The call has to complete or fail for the request to be
        // freed.
        future.then(
            [self, done](const T &value) {
                std::optional<Details> details;
                try {
                    details = Details::success(value);
                } catch (...) {
                    details = self->catchInternalError(
                        RequestFailure::fromException(std::current_exception()), {});
                }
                // Called outside the try, so that an exception from the delivery is not taken for
                // a failed copy of the value.
                done(std::move(*details));
            },
            [self, done](std::exception_ptr error) { done(self->sortFailure(error)); });
    }

    Details sortFailure(std::exception_ptr error)
    {
        // The inner try sorts the error by type; the outer one catches what the sorting itself
        // throws, such as a mapper's exception. By default an HttpError with a 404 response
        // becomes an API error, one without a response a network error, and a std::runtime_error
        // also a network error.
        try {
            try {
                std::rethrow_exception(error);
            } catch (const Details &thrown) {
                // An earlier step may fail the call with a ready-made outcome, which passes
                // through as it is.
                return thrown;
            } catch (const RequestException &api) {
                return Details::api(api);
            } catch (const HttpError &http) {
                if (http.response())
                    return catchErrorApiException(http);
                return catchErrorNetwork(RequestFailure::fromException(error));
            } catch (...) {
                return catchErrorNetwork(RequestFailure::fromException(error));
            }
        } catch (...) {
            return catchInternalError(RequestFailure::fromException(std::current_exception()), {});
        }
    }

    // A callback that throws must not stop the others nor escape send().
    template<class Fn> void guarded(Fn &&fn)
    {
        try {
            fn();
        } catch (...) {
            const RequestFailure failure = RequestFailure::fromException(std::current_exception());
            if (Registry::instance().isRegistered<Logger>())
                di<Logger>().errorTag(QStringLiteral("RequestBase callback"),
                                      QStringLiteral("Exception[") + failure.typeName()
                                          + QStringLiteral("] ") + failure.text());
        }
    }

    void notifyCallbacks(const Details &details)
    {
        // Handlers for the kind of outcome run first, then onFinishWithError for errors, then
        // onFinish for success and failure alike.
        if (details.isError) {
            if (details.errorNetwork) {
                if (!callOnErrorNetwork(*details.errorNetwork))
                    callOnErrorUnhandled(*details.errorNetwork);
            } else if (details.errorApi) {
                if (!callOnErrorApi(*details.errorApi))
                    callOnErrorUnhandled(RequestFailure::fromApi(*details.errorApi));
            } else if (details.errorInternal) {
                callOnErrorUnhandled(*details.errorInternal);
            }
        } else if (details.data) {
            for (const auto &callback : QList(onResponse))
                guarded([&] { callback(*details.data); });
        }
        if (details.isError) {
            for (const auto &callback : QList(onFinishWithError))
                guarded([&] { callback(details); });
        }
        for (const auto &callback : QList(onFinish))
            guarded([&] { callback(details); });
    }

    bool callOnErrorNetwork(const RequestFailure &error)
    {
        // The || stops after the caller's handlers if one took the error, so the defaults run only
        // when none did.
        return callOnErrorWithFlagCheck(error, errorNetworkExecutors, false)
            || callOnErrorWithFlagCheck(error, errorNetworkExecutors, true);
    }

    bool callOnErrorApi(const RequestException &error)
    {
        const RequestFailure failure = RequestFailure::fromApi(error);
        return callOnErrorWithFlagCheck(failure, errorApiExecutors, false)
            || callOnErrorWithFlagCheck(failure, errorApiExecutors, true);
    }

    bool callOnErrorUnhandled(const RequestFailure &error)
    {
        return callOnErrorWithFlagCheck(error, errorUnhandledExecutors, false)
            || callOnErrorWithFlagCheck(error, errorUnhandledExecutors, true);
    }

    // Every executor of the given kind (caller's or default) whose code fits takes part and
    // marks the error handled; those whose type fits the error get it.
    template<class E>
    bool callOnErrorWithFlagCheck(const RequestFailure &error,
                                  const QList<ErrorExecutor<E>> &executors, bool isDefault)
    {
        bool handled = false;
        // Null unless the failure holds a RequestException. The code filter below is then skipped,
        // so an executor with a status code also takes a network error.
        const RequestException *api = error.requestException();
        for (const ErrorExecutor<E> &executor : QList(executors)) {
            if (executor.isDefault != isDefault)
                continue;
            if (api && executor.forCode && *executor.forCode != api->statusCode())
                continue;
            // Set before the handler is looked at, so a caller's executor with an empty handler
            // takes the error silently and keeps the defaults from running.
            handled = true;
            if (!executor.handler)
                continue;
            if constexpr (std::is_same_v<E, RequestException>) {
                if (api)
                    guarded([&] { executor.handler(*api); });
            } else {
                guarded([&] { executor.handler(error); });
            }
        }
        return handled;
    }
};
