#pragma once

#include "ConnectData.h"
#include "ConnectResponse.h"
#include "HttpClient.h"
#include "RestFuture.h"
#include "TaskData.h"
#include "TaskResponse.h"

#include <memory>
#include <optional>

// The terminals service's client: bearer token, compact log, token refresh, error
// reporting, in this order. Its two calls serve the terminal session (ServiceTerminals).
class TerminalsRestClient
{
public:
    explicit TerminalsRestClient(const QUrl &baseUrl);
    ~TerminalsRestClient();

    // PUT "/api/v1/terminals/<terminalId>/components/<componentKey>/connect" with the
    // ConnectData body; the reply is read as ConnectResponse. The reply carries the broker
    // password and the settings PIN, so neither body reaches a log line or an error report.
    RestFuture<ConnectResponse> sendConnect(const QString &componentKey, const ConnectData &data,
                                            const QString &terminalId);
    // POST "/api/v1/terminals/<terminalId>/components/<componentKey>/tasks" with the TaskData
    // body and "?sync=true|false" (no query when sync is null); the reply is read as
    // TaskResponse. The path segments are percent-encoded: they come from outside.
    RestFuture<TaskResponse> sendTask(const QString &componentKey, const TaskData &data,
                                      std::optional<bool> sync, const QString &terminalId);

    static QString connectPath(const QString &componentKey, const QString &terminalId);
    static QString taskPath(const QString &componentKey, const QString &terminalId);

    HttpClient &client() { return *m_client; }
    HttpClient &retryClient() { return *m_retryClient; }

private:
    std::unique_ptr<HttpClient> m_retryClient;
    std::unique_ptr<HttpClient> m_client;
};
