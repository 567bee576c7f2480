#pragma once

#include "FailedRequestReport.h"
#include "HttpError.h"

// Reports failed HTTP exchanges to the error-reporting client with request and response
// details. Bodies go into the report only within their size policy, and never the bodies
// of the token request; the "Authorization" header is never reported.
class FailedRequestInterceptor
{
public:
    enum class BodySize { Never, Small, Medium, Always };

    static constexpr qsizetype kSmall = 4000;
    static constexpr qsizetype kMedium = 10000;
    static inline const QString kMechanismType = QStringLiteral("QtNetworkClientIntegration");

    explicit FailedRequestInterceptor(BodySize requestBodies = BodySize::Small,
                                      BodySize responseBodies = BodySize::Small);

    // Reports from the event loop; the caller does not wait.
    void onError(const HttpError &error) const;
    // Reports now.
    void report(const HttpError &error) const;

    FailedRequestReport buildReport(const HttpError &error) const;
    static bool allows(BodySize policy, qsizetype length);

    BodySize requestBodies() const { return m_requestBodies; }
    BodySize responseBodies() const { return m_responseBodies; }

private:
    BodySize m_requestBodies;
    BodySize m_responseBodies;
};
