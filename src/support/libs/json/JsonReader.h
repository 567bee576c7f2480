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
// The path of a nested reader is only spelt out when it is asked for (an error, path()),
// since order contexts are read on every update and almost never fail.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, QString path = {});
    // A copy may outlive the reader it was nested in, so it takes the path with it.
    JsonReader(const JsonReader &other);
    JsonReader &operator=(const JsonReader &other);

    // Parses bytes that must hold a JSON object; throws JsonReadError otherwise.
    static QJsonObject parseObject(const QByteArray &bytes);

    const QJsonObject &object() const { return m_object; }
    const QString &path() const;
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

    // Required keys: absence fails ("required"); null or another type fails like any wrong type.
    QString requiredString(QLatin1StringView key) const;
    qint64 requiredWholeNumber(QLatin1StringView key) const;
    // Objects and lists held unread, as raw JSON.
    QJsonObject requiredRawObject(QLatin1StringView key) const;
    QJsonArray requiredRawList(QLatin1StringView key) const;
    std::optional<QJsonObject> rawObjectNullable(QLatin1StringView key) const;

    template<class T, class Read> T requiredObject(QLatin1StringView key, Read &&read) const
    {
        return read(JsonReader(requiredRawObject(key), this, key));
    }

    // `read` is any callable taking a const JsonReader & and giving a T.
    template<class T, class Read>
    std::optional<T> objectNullable(QLatin1StringView key, Read &&read) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject())
            fail(pathOf(key), QStringLiteral("expected an object"), v);
        return std::optional<T>(read(JsonReader(v.toObject(), this, key)));
    }

    template<class T, class Read> T object(QLatin1StringView key, Read &&read) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return read(JsonReader(QJsonObject(), this, key));
        if (!v.isObject())
            fail(pathOf(key), QStringLiteral("expected an object"), v);
        return read(JsonReader(v.toObject(), this, key));
    }

    template<class T, class Read> QList<T> objectList(QLatin1StringView key, Read &&read) const
    {
        QList<T> list;
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return list;
        if (!v.isArray())
            fail(pathOf(key), QStringLiteral("expected a list"), v);
        const QJsonArray array = v.toArray();
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                fail(elementPath(key, i), QStringLiteral("expected an object"), element);
            list.append(read(JsonReader(element.toObject(), this, key, i)));
        }
        return list;
    }

    [[noreturn]] static void fail(const QString &path, const QString &expected,
                                  const QJsonValue &got);
    [[noreturn]] void failMissing(QLatin1StringView key) const;
    static QString typeName(const QJsonValue &value);

private:
    // A reader nested in `parent` at `key` (and at `index` of the list there, when >= 0).
    // Lives only while the parent does; the templates above make sure of that.
    JsonReader(const QJsonObject &object, const JsonReader *parent, QLatin1StringView key,
               qsizetype index = -1);

    QString elementPath(QLatin1StringView key, qsizetype index) const;

    QJsonObject m_object;
    const JsonReader *m_parent = nullptr;
    QLatin1StringView m_key;
    qsizetype m_index = -1;
    mutable QString m_path;
    mutable bool m_pathKnown = true;
};
