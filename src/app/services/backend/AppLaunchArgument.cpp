/*
 * Turns the first command-line argument into a payload and passes it on to ServicePayloads.
 * handOver runs the parser, keeps the result in a function-local static and stores it only when
 * parsing succeeded; startPayloadData reads that same static.
 */
#include "AppLaunchArgument.h"

#include "JsonReader.h"
#include "Log.h"
#include "OrderedJson.h"
#include "Registry.h"
#include "RootPayload.h"
#include "ServicePayloads.h"

namespace {
std::optional<PayloadData> &startPayload()
{
    static std::optional<PayloadData> value;
    return value;
}

QString listText(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

std::optional<PayloadData> AppLaunchArgument::tryParsePayloadData(const QStringList &arguments)
{
    logI(QStringLiteral("tryParsePayloadData in args ") + listText(arguments));
    if (arguments.isEmpty()) {
        logI(QStringLiteral("Args is empty skip"));
        return std::nullopt;
    }
    // The bytes are parsed twice, once to decode and once for the log text, and an exception from
    // either parse ends in the catch below and yields nothing.
    try {
        const QByteArray bytes = arguments.first().toUtf8();
        const QJsonObject object = JsonReader::parseObject(bytes);
        // Written with the keys in the order given, as the plug-in sent them.
        const QString text
            = JsonText::dump(OrderedJson::parse(bytes.constBegin(), bytes.constEnd()));
        logI(QStringLiteral("step1 json ") + text);
        PayloadData payload = PayloadData::fromJson(object);
        logI(QStringLiteral("step2 payload ") + text);
        return payload;
    } catch (const std::exception &error) {
        logE(QStringLiteral("Error parse args"), error);
    }
    return std::nullopt;
}

void AppLaunchArgument::handOver(const QStringList &arguments)
{
    // Assigned even when parsing fails: a second call with bad arguments empties the kept value
    // but leaves ServicePayloads as it was.
    startPayload() = tryParsePayloadData(arguments);
    if (!startPayload())
        return;
    RootPayload root;
    root.secondsLeft = 1;
    root.payload = *startPayload();
    di<ServicePayloads>().setData(root);
}

const std::optional<PayloadData> &AppLaunchArgument::startPayloadData()
{
    return startPayload();
}
