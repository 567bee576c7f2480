/*
 * Converts JSON and QVariant data into trees of named debug values and renders them as filtered
 * text. The put() overloads parse their input into a tree and end in putValue(), which stores it
 * as one named item; fromVariant() builds a whole payload through the same overloads. Arrays and
 * maps become list nodes with their size in the name, and everything else becomes a simple node
 * with a text.
 */
#include "DebugPayload.h"

#include "DebugValueList.h"
#include "DebugValueSimple.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
QString debugScalarText(const OrderedJson &value)
{
    // Strings are taken out directly, because dumping them would add quotes and escapes.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return JsonText::dump(value);
}

// Three array elements under "items" read "items  [ 3 ]"; a map of two reads "items  { 2 }".
QString debugCountedName(const QString &name, qsizetype count, bool isMap)
{
    return name + (isMap ? QStringLiteral("  { ") : QStringLiteral("  [ ")) + QString::number(count)
        + (isMap ? QStringLiteral(" }") : QStringLiteral(" ]"));
}
} // namespace

DebugValuePtr DebugPayload::parseValue(const QString &name, const OrderedJson &value)
{
    if (value.is_array()) {
        QList<DebugValuePtr> children;
        int position = 1;
        // Elements have no names of their own, so they are numbered from 1: "items_1", "items_2",
        // and "items_1_2" one level deeper.
        for (const OrderedJson &element : value)
            children << parseValue(name + QLatin1Char('_') + QString::number(position++), element);
        return std::make_shared<DebugValueList>(debugCountedName(name, value.size(), false),
                                                children);
    }
    if (value.is_object()) {
        QList<DebugValuePtr> children;
        for (auto it = value.begin(); it != value.end(); ++it)
            children << parseValue(QString::fromStdString(it.key()), it.value());
        return std::make_shared<DebugValueList>(debugCountedName(name, value.size(), true),
                                                children);
    }
    return std::make_shared<DebugValueSimple>(name, debugScalarText(value));
}

// The QVariant counterpart of parseValue(), with the same naming and counting; a change to one
// shape needs the same change in the other.
DebugValuePtr DebugPayload::parseVariant(const QString &name, const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        QList<DebugValuePtr> children;
        for (qsizetype i = 0; i < list.size(); ++i)
            children << parseVariant(name + QLatin1Char('_') + QString::number(i + 1), list.at(i));
        return std::make_shared<DebugValueList>(debugCountedName(name, list.size(), false),
                                                children);
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        QList<DebugValuePtr> children;
        // QVariantMap iterates sorted by key, so the children come in key order rather than in the
        // order they were inserted.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            children << parseVariant(it.key(), it.value());
        return std::make_shared<DebugValueList>(debugCountedName(name, map.size(), true), children);
    }
    if (type == QMetaType::QJsonValue || type == QMetaType::QJsonObject
        || type == QMetaType::QJsonArray || type == QMetaType::QJsonDocument) {
        QJsonValue json = value.toJsonValue();
        // A document is unpacked by hand into the array or object it holds, so that the next step
        // has a plain JSON value.
        if (type == QMetaType::QJsonDocument) {
            const QJsonDocument document = value.toJsonDocument();
            json
                = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        }
        // A JSON document can only hold an array or an object at the top, so the value is wrapped
        // in a one-element array: 5 is written as "[5]", parsed, and taken out again with at(0).
        const QByteArray text = QJsonDocument::fromVariant(QVariantList { json.toVariant() })
                                    .toJson(QJsonDocument::Compact);
        // The last argument turns exceptions off; a failed parse comes back as a discarded value,
        // and control falls through to the plain text below.
        const OrderedJson parsed = OrderedJson::parse(text.toStdString(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_array() && parsed.size() == 1)
            return parseValue(name, parsed.at(0));
    }
    // Reached after the container checks, so an empty list shows as a list of size 0 and not as
    // null.
    if (!value.isValid() || value.isNull())
        return std::make_shared<DebugValueSimple>(name, QStringLiteral("null"));
    return std::make_shared<DebugValueSimple>(name, value.toString());
}

void DebugPayload::putValue(const QString &name, const DebugValuePtr &value)
{
    QList<DebugValuePtr> values;
    // A list at the top is opened up and its children become the item's values, so its counted
    // name is not shown; nested lists keep theirs. The cast relies on isList() being true only for
    // a DebugValueList.
    if (value->isList())
        values = static_cast<const DebugValueList &>(*value).values();
    else
        values << value;
    DebugItem item(name, values);
    for (DebugItem &existing : m_items) {
        if (existing.name() == name) {
            // Putting the same name again replaces the item where it stands, so the order of first
            // insertion is kept.
            existing = item;
            return;
        }
    }
    m_items << item;
}

void DebugPayload::put(const QString &name, const OrderedJson &value)
{
    putValue(name, parseValue(name, value));
}

void DebugPayload::put(const QString &name, const QVariant &value)
{
    putValue(name, parseVariant(name, value));
}

void DebugPayload::put(const QString &name, const JsonSerializableModel &record)
{
    put(name, record.toJson());
}

void DebugPayload::putNull(const QString &name)
{
    // A default-constructed OrderedJson is JSON null and takes the scalar path.
    put(name, OrderedJson());
}

QString DebugPayload::toFilteredText(const QString &filter) const
{
    QString text;
    for (const DebugItem &item : m_items) {
        const QList<DebugValuePtr> values = item.getFilteredValues(filter);
        // An item without matches, or one made from an empty list, prints nothing, not even the
        // title.
        if (values.isEmpty())
            continue;
        // The title is repeated for each item shown, and the text starts with a line feed. With no
        // match at all the result is empty.
        text += QLatin1Char('\n') + m_title + QLatin1Char(':');
        for (const DebugValuePtr &value : values)
            text += QLatin1Char('\n') + value->toFilteredText(filter);
    }
    return text;
}

// Expects a "title" and a list "entries" of maps with "key" and "value". A missing title or key
// becomes an empty text, and entries sharing a key replace one another through putValue().
DebugPayload DebugPayload::fromVariant(const QVariantMap &map)
{
    DebugPayload payload(map.value(QStringLiteral("title")).toString());
    const QVariantList entries = map.value(QStringLiteral("entries")).toList();
    for (const QVariant &entry : entries) {
        const QVariantMap pair = entry.toMap();
        const QString key = pair.value(QStringLiteral("key")).toString();
        const QVariant value = pair.value(QStringLiteral("value"));
        if (value.metaType().id() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            // Only text that looks like an object or array is tried as JSON, so "12" or "true"
            // stays a string.
            if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['))) {
                const OrderedJson parsed = OrderedJson::parse(text.toStdString(), nullptr, false);
                // Text such as "[draft" fails to parse and goes on to the plain put() below, with
                // its outer blanks intact.
                if (!parsed.is_discarded()) {
                    payload.put(key, parsed);
                    continue;
                }
            }
        }
        payload.put(key, value);
    }
    return payload;
}
