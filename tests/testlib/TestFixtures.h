#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The shared wire examples of tests/fixtures/, read from the source tree. A fixture that is
// missing or not a JSON object stops the test process with its name, so that no test runs on
// an empty object.
class TestFixtures
{
public:
    static QString path(const QString &name);
    static QByteArray bytes(const QString &name);
    static QJsonObject object(const QString &name);

    // The plug-in payload (payload_data.json) naming `terminalId` as the POS terminal (its
    // connection and its terminal) and `restaurant` as the restaurant.
    static QJsonObject payloadData(const QString &terminalId = QStringLiteral("iiko-terminal-1"),
                                   const QString &restaurant = QStringLiteral("Ромашка"));
    // The payloads service's reply around payloadData: {"seconds_left": 600, "payload": ...}.
    static QJsonObject rootPayload(const QString &terminalId = QStringLiteral("iiko-terminal-1"),
                                   const QString &restaurant = QStringLiteral("Ромашка"));
    // A payload as the launch argument carries it: compact JSON text.
    static QString launchArgument(const QJsonObject &payloadData);
};
