/*
 * Reads typed values by key from a JSON object and reports any mismatch as a JsonReadError with
 * the path of the value. The usual flow is parseObject on the received bytes, then a reader over
 * the resulting object, with child readers for nested objects. Nullable reads treat absent and
 * null alike, plain reads put a fallback on top of them, and required reads throw instead. Paths
 * are built on demand by climbing the parent readers, so a successful read does not pay for them.
 * Decimals try a quick 64-bit route before the general converter.
 */
#include "JsonReader.h"

#include "DecimalConverter.h"
#include "JsonLimits.h"

#include <QJsonDocument>
#include <charconv>
#include <cmath>
#include <limits>

JsonReader::JsonReader(const QJsonObject &object, QString path)
    : m_object(object)
    , m_path(std::move(path))
{
}

// Stores only the parent pointer and a view of the key. Both must stay alive until path() has run
// once or this reader is no longer used.
JsonReader::JsonReader(const QJsonObject &object, const JsonReader *parent, QLatin1StringView key,
                       qsizetype index)
    : m_object(object)
    , m_parent(parent)
    , m_key(key)
    , m_index(index)
    , m_pathKnown(false)
{
}

// Resolves the path now, so the copy does not depend on the parent of the original and may outlive
// it.
JsonReader::JsonReader(const JsonReader &other)
    : m_object(other.m_object)
    , m_path(other.path())
{
}

JsonReader &JsonReader::operator=(const JsonReader &other)
{
    if (this != &other) {
        m_object = other.m_object;
        // Must run before m_parent is cleared: when other is a child of this reader, its path is
        // still built from this reader's old place.
        m_path = other.path();
        m_parent = nullptr;
        m_key = {};
        m_index = -1;
        m_pathKnown = true;
    }
    return *this;
}

// Builds the path on the first call and keeps it. Under a parent at "order", key "items" with
// index 2 gives "order.items[2]"; a negative index means a plain member and gives "order.items".
const QString &JsonReader::path() const
{
    if (!m_pathKnown) {
        m_path = m_index >= 0 ? m_parent->elementPath(m_key, m_index) : m_parent->pathOf(m_key);
        m_pathKnown = true;
    }
    return m_path;
}

QString JsonReader::elementPath(QLatin1StringView key, qsizetype index) const
{
    return pathOf(key) + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// Checks run from cheap to costly: blank, then size and depth, then the real parse. The errors
// carry an empty path, which JsonReadError shows as "$".
QJsonObject JsonReader::parseObject(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        throw JsonReadError(QString(), QStringLiteral("empty body"));
    switch (JsonLimits::check(bytes)) {
    case JsonLimits::Verdict::TooLarge:
        throw JsonReadError(QString(), QStringLiteral("too large: %1 bytes").arg(bytes.size()));
    case JsonLimits::Verdict::TooDeep:
        throw JsonReadError(
            QString(), QStringLiteral("nested deeper than %1 levels").arg(JsonLimits::kMaxDepth));
    case JsonLimits::Verdict::Fits:
        break;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonReadError(
            QString(),
            QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw JsonReadError(QString(), QStringLiteral("expected an object, got a list"));
    return document.object();
}

QString JsonReader::pathOf(QLatin1StringView key) const
{
    const QString &base = path();
    // At the root there is no base, so the key stands alone without a leading dot.
    if (base.isEmpty())
        return QString(key);
    return base + QLatin1Char('.') + key;
}

// A key holding null counts as not there, in line with the nullable reads.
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

// Always throws, so callers go on to use the value without an else branch. A typical text is
// "order.name: expected a string, got a number".
void JsonReader::fail(const QString &path, const QString &expected, const QJsonValue &got)
{
    throw JsonReadError(path, expected + QStringLiteral(", got ") + typeName(got));
}

// The fallback replaces only an absent or null value. An empty string is returned as it is, and a
// wrong type still throws.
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
    // There is no conversion: 1 or "true" is refused, not read as true.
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
    // Asks for the integer first because a double cannot hold every 64-bit value: 9007199254740993
    // would come back as 9007199254740992.
    const qint64 exact = v.toInteger(std::numeric_limits<qint64>::min());
    const double d = v.toDouble();
    if (exact != std::numeric_limits<qint64>::min() && double(exact) == d)
        return exact;
    // The lowest 64-bit value also lands here, as it equals the marker above. It passes the range
    // test and converts exactly.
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
    // Whole numbers are accepted too, but beyond 2^53 the double may be rounded.
    return v.toDouble();
}

namespace {

// Plain decimal text of at most 18 digits ("-12.50", "+3", ".5", "1e-7"), read straight into
// a 64-bit unscaled value. Anything else is left to Decimal::parse, which gives the same value
// for these texts, only slower: prices and costs are read on every order update.
template<class Char> std::optional<Decimal> smallDecimal(const Char *text, qsizetype size)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < size && (text[i] == Char('+') || text[i] == Char('-'))) {
        negative = text[i] == Char('-');
        ++i;
    }
    qint64 unscaled = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < size; ++i) {
        const auto c = text[i];
        if (c >= Char('0') && c <= Char('9')) {
            sawDigit = true;
            // Leading zeros do not use up the limit: 0.001 counts as one digit but three fraction
            // digits.
            if (unscaled != 0 || c != Char('0'))
                ++digits;
            // Tested before the multiplication. Eighteen nines are still below 2^63, so the
            // accumulation cannot overflow.
            if (digits > 18)
                return std::nullopt;
            unscaled = unscaled * 10 + (c - Char('0'));
            if (sawPoint)
                ++fractionDigits;
        } else if (c == Char('.') && !sawPoint) {
            sawPoint = true;
        } else {
            // Stops at an exponent, a second point or a foreign character. Only an exponent is
            // read further; the rest fails the end-of-text test below.
            break;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < size && (text[i] == Char('e') || text[i] == Char('E'))) {
        ++i;
        bool exponentNegative = false;
        if (i < size && (text[i] == Char('+') || text[i] == Char('-'))) {
            exponentNegative = text[i] == Char('-');
            ++i;
        }
        int exponentDigits = 0;
        for (; i < size && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
            // Four digits cap the exponent at 9999, which keeps it far from int overflow. Leading
            // zeros count here, so "1e00005" goes the slow way.
            if (++exponentDigits > 4)
                return std::nullopt;
            exponent = exponent * 10 + (text[i] - Char('0'));
        }
        if (exponentDigits == 0)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != size)
        return std::nullopt;
    // Same bounds as Decimal::parse: a scale beyond them is its business (it refuses).
    const int scale = fractionDigits - exponent;
    if (scale > 10000 || scale < -10000)
        return std::nullopt;
    return Decimal(Decimal::BigInt(negative ? -unscaled : unscaled), scale);
}

// Takes numbers and strings only. An empty result sends the caller to DecimalConverter, which
// either reads the value or words the error, so nothing is rejected here.
std::optional<Decimal> fastDecimal(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min() && double(whole) == d)
            return Decimal(static_cast<long long>(whole));
        if (!std::isfinite(d))
            return std::nullopt;
        // The shortest text that reads back as the same double, as the converter takes it.
        char buffer[32];
        // Going through the shortest text keeps 0.1 as 0.1 instead of the long binary expansion of
        // the double. The text has at most 24 characters, so the buffer suffices.
        const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, d);
        if (written.ec != std::errc())
            return std::nullopt;
        return smallDecimal(buffer, written.ptr - buffer);
    }
    if (value.isString()) {
        const QString text = value.toString();
        // The QString is held in a local because utf16() points into its storage.
        return smallDecimal(text.utf16(), text.size());
    }
    return std::nullopt;
}

} // namespace

// Absent and null give zero, so a caller who must tell them apart from a real 0 has to ask has()
// first.
Decimal JsonReader::decimal(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return Decimal();
    if (std::optional<Decimal> fast = fastDecimal(value))
        return *std::move(fast);
    try {
        return DecimalConverter::fromJson(value);
    } catch (const std::invalid_argument &error) {
        // The converter knows only the value, so the path is added here and callers see a single
        // error type.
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
        // One bad element fails the whole list, null included, and the error names its position,
        // as in "tags[1]".
        if (!element.isString())
            fail(elementPath(key, i), QStringLiteral("expected a string"), element);
        list.append(element.toString());
    }
    return list;
}

void JsonReader::failMissing(QLatin1StringView key) const
{
    throw JsonReadError(pathOf(key), QStringLiteral("required, missing"));
}

// Absent and null are reported differently: "required, missing" for the first, "expected a string,
// got null" for the second.
QString JsonReader::requiredString(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined())
        failMissing(key);
    if (!v.isString())
        fail(pathOf(key), QStringLiteral("expected a string"), v);
    return v.toString();
}

qint64 JsonReader::requiredWholeNumber(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined())
        failMissing(key);
    // Null must be caught here: wholeNumberNullable returns nothing for it, and the dereference
    // below would then be undefined behaviour. Other wrong types throw inside that call.
    if (v.isNull())
        fail(pathOf(key), QStringLiteral("expected a number"), v);
    return *wholeNumberNullable(key);
}

QJsonObject JsonReader::requiredRawObject(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined())
        failMissing(key);
    // Null fails here as a wrong type, while an empty object is accepted.
    if (!v.isObject())
        fail(pathOf(key), QStringLiteral("expected an object"), v);
    return v.toObject();
}

QJsonArray JsonReader::requiredRawList(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined())
        failMissing(key);
    if (!v.isArray())
        fail(pathOf(key), QStringLiteral("expected a list"), v);
    return v.toArray();
}

// Nothing means absent or null, whereas {} comes back as an object without members.
std::optional<QJsonObject> JsonReader::rawObjectNullable(QLatin1StringView key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject())
        fail(pathOf(key), QStringLiteral("expected an object"), v);
    return v.toObject();
}
