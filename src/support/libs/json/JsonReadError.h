#pragma once

#include <QString>
#include <stdexcept>

// A record could not be read. The text names the JSON path of the offending value
// ("order.orderItems[2].primary.cost: ...") so a log line tells an integrator what was wrong.
class JsonReadError : public std::runtime_error
{
public:
    JsonReadError(const QString &path, const QString &reason)
        : std::runtime_error(
            ((path.isEmpty() ? QStringLiteral("$") : path) + QStringLiteral(": ") + reason)
                .toStdString())
        , m_path(path)
        , m_reason(reason)
    {
    }

    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }
    QString text() const { return QString::fromStdString(what()); }

private:
    QString m_path;
    QString m_reason;
};
