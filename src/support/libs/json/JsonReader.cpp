#include "JsonReader.h"

#include "DecimalConverter.h"

#include <QJsonDocument>
#include <cmath>

JsonReader::JsonReader(const QJsonObject &object, QString path)
    : m_object(object)
    , m_path(std::move(path))
{}

QJsonObject JsonReader::parseObject(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        throw JsonReadError(QString(), QStringLiteral("empty body"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonReadError(QString(), QStringLiteral("not JSON: %1 at offset %2")
                                           .arg(error.errorString())
                                           .arg(error.offset));
    if (!document.isObject())
        throw JsonReadError(QString(), QStringLiteral("expected an object, got a list"));
    return document.object();
}

QString JsonReader::pathOf(QLatin1StringView key) const
{
    if (m_path.isEmpty())
        return QString(key);
    return m_path + QLatin1Char('.') + key;
}

bool JsonReader::has(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

QString JsonReader::typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

void JsonReader::fail(const QString &path, const QString &expected, const QJsonValue &got)
{
    throw JsonReadError(path, expected + QStringLiteral(", got ") + typeName(got));
}

QString JsonReader::string(QLatin1StringView key, const QString &fallback) const
{
    std::optional<QString> value = stringNullable(key);
    return value ? *value : fallback;
}

std::optional<QString> JsonReader::stringNullable(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        fail(pathOf(key), QStringLiteral("expected a string"), v);
    return v.toString();
}

bool JsonReader::boolean(QLatin1StringView key, bool fallback) const
{
    return booleanNullable(key).value_or(fallback);
}

std::optional<bool> JsonReader::booleanNullable(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        fail(pathOf(key), QStringLiteral("expected a boolean"), v);
    return v.toBool();
}

qint64 JsonReader::wholeNumber(QLatin1StringView key, qint64 fallback) const
{
    return wholeNumberNullable(key).value_or(fallback);
}

std::optional<qint64> JsonReader::wholeNumberNullable(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        fail(pathOf(key), QStringLiteral("expected a number"), v);
    const qint64 exact = v.toInteger(std::numeric_limits<qint64>::min());
    const double d = v.toDouble();
    if (exact != std::numeric_limits<qint64>::min() && double(exact) == d)
        return exact;
    const double cut = std::trunc(d);
    // 2^63 and beyond do not fit a whole number of 64 bits.
    if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        throw JsonReadError(pathOf(key), QStringLiteral("whole number out of range"));
    return qint64(cut);
}

double JsonReader::fraction(QLatin1StringView key, double fallback) const
{
    return fractionNullable(key).value_or(fallback);
}

std::optional<double> JsonReader::fractionNullable(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        fail(pathOf(key), QStringLiteral("expected a number"), v);
    return v.toDouble();
}

Decimal JsonReader::decimal(QLatin1StringView key) const
{
    try {
        return DecimalConverter::fromJson(m_object.value(key));
    } catch (const std::invalid_argument &error) {
        throw JsonReadError(pathOf(key), QString::fromStdString(error.what()));
    }
}

QStringList JsonReader::stringList(QLatin1StringView key) const
{
    QStringList list;
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return list;
    if (!v.isArray())
        fail(pathOf(key), QStringLiteral("expected a list"), v);
    const QJsonArray array = v.toArray();
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isString())
            fail(pathOf(key) + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                 QStringLiteral("expected a string"), element);
        list.append(element.toString());
    }
    return list;
}
