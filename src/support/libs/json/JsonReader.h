#pragma once

#include "Decimal.h"
#include "JsonReadError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// Typed reads from one JSON object that carry the object's path for error texts.
// Absent and null take the default; a present value of the wrong type throws JsonReadError.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, QString path = {});

    // Parses bytes that must hold a JSON object; throws JsonReadError otherwise.
    static QJsonObject parseObject(const QByteArray &bytes);

    const QJsonObject &object() const { return m_object; }
    const QString &path() const { return m_path; }
    QString pathOf(QLatin1StringView key) const;
    bool has(QLatin1StringView key) const;

    QString string(QLatin1StringView key, const QString &fallback = {}) const;
    std::optional<QString> stringNullable(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key, bool fallback = false) const;
    std::optional<bool> booleanNullable(QLatin1StringView key) const;
    // Any number, cut toward zero.
    qint64 wholeNumber(QLatin1StringView key, qint64 fallback = 0) const;
    std::optional<qint64> wholeNumberNullable(QLatin1StringView key) const;
    // Any number, as a double.
    double fraction(QLatin1StringView key, double fallback = 0) const;
    std::optional<double> fractionNullable(QLatin1StringView key) const;
    Decimal decimal(QLatin1StringView key) const;
    QStringList stringList(QLatin1StringView key) const;
    // The raw value (Undefined when absent).
    QJsonValue value(QLatin1StringView key) const { return m_object.value(key); }

    template<class T>
    std::optional<T> objectNullable(QLatin1StringView key,
                                    const std::function<T(const JsonReader &)> &read) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject())
            fail(pathOf(key), QStringLiteral("expected an object"), v);
        return read(JsonReader(v.toObject(), pathOf(key)));
    }

    template<class T>
    T object(QLatin1StringView key, const std::function<T(const JsonReader &)> &read) const
    {
        std::optional<T> value = objectNullable<T>(key, read);
        if (value)
            return std::move(*value);
        return read(JsonReader(QJsonObject(), pathOf(key)));
    }

    template<class T>
    QList<T> objectList(QLatin1StringView key,
                        const std::function<T(const JsonReader &)> &read) const
    {
        QList<T> list;
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return list;
        if (!v.isArray())
            fail(pathOf(key), QStringLiteral("expected a list"), v);
        const QJsonArray array = v.toArray();
        list.reserve(array.size());
        const QString base = pathOf(key);
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            const QString elementPath = base + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
            if (!element.isObject())
                fail(elementPath, QStringLiteral("expected an object"), element);
            list.append(read(JsonReader(element.toObject(), elementPath)));
        }
        return list;
    }

    [[noreturn]] static void fail(const QString &path, const QString &expected,
                                  const QJsonValue &got);
    static QString typeName(const QJsonValue &value);

private:
    QJsonObject m_object;
    QString m_path;
};
