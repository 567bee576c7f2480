/*
 * Turns a thrown object or a plain text into a RequestFailure value. fromException() rethrows the
 * pointer to learn its type and keeps typed copies of HTTP and API errors; fromApi() goes the same
 * way, and toExceptionPtr() turns the value back into something throwable.
 */
#include "RequestFailure.h"

#include <boost/core/demangle.hpp>
#include <stdexcept>
#include <typeinfo>

RequestFailure RequestFailure::fromText(const QString &text)
{
    RequestFailure failure;
    failure.m_text = text;
    failure.m_typeName = QStringLiteral("String");
    return failure;
}

RequestFailure RequestFailure::fromException(std::exception_ptr error)
{
    RequestFailure failure;
    failure.m_exception = error;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        failure.m_http = e;
        failure.m_text = e.text();
        failure.m_typeName = HttpError::typeName();
    } catch (const RequestException &e) {
        failure.m_api = e;
        failure.m_text = e.toString();
        failure.m_typeName = QStringLiteral("RequestException");
    } catch (const std::exception &e) {
        failure.m_text = QString::fromUtf8(e.what());
        // typeid looks at the dynamic type, so a subclass is reported under its own name.
        failure.m_typeName = QString::fromStdString(boost::core::demangle(typeid(e).name()));
    } catch (...) {
        failure.m_text = QStringLiteral("unknown exception");
        failure.m_typeName = QStringLiteral("unknown");
    }
    return failure;
}

RequestFailure RequestFailure::fromApi(const RequestException &error)
{
    // Going through fromException() fills both the exception pointer and the typed copy, so
    // requestException() is set for the executors.
    return fromException(std::make_exception_ptr(error));
}

std::exception_ptr RequestFailure::toExceptionPtr() const
{
    if (m_exception)
        return m_exception;
    return std::make_exception_ptr(std::runtime_error(m_text.toStdString()));
}
