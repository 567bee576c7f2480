/*
 * Turns fixture files into values a test can use, and ends the process through qFatal when a file
 * cannot be opened or does not parse to an object. The calls form a chain: path names the file,
 * bytes reads it, object parses it, payloadData edits the parsed copy and rootPayload wraps that.
 * Nothing is cached, so a test may change what it gets without touching the next caller's.
 */
#include "TestFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtGlobal>

QString TestFixtures::path(const QString &name)
{
    // GS_TEST_FIXTURES_DIR has to be a string literal, because it is joined to the "/" at compile
    // time.
    return QStringLiteral(GS_TEST_FIXTURES_DIR "/") + name;
}

QByteArray TestFixtures::bytes(const QString &name)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
    return file.readAll();
}

QJsonObject TestFixtures::object(const QString &name)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes(name), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("fixture %s is no JSON object: %s", qPrintable(name),
               qPrintable(error.errorString()));
    return document.object();
}

QJsonObject TestFixtures::payloadData(const QString &terminalId, const QString &restaurant)
{
    QJsonObject data = object(QStringLiteral("payload_data.json"));
    // Qt's JSON objects are values, so `connection` is a copy; without the insert below, the new
    // id would never reach `data`. The two levels of terminal_info are written back the same way,
    // innermost first.
    QJsonObject connection = data.value(QStringLiteral("connection")).toObject();
    connection.insert(QStringLiteral("terminal_id"), terminalId);
    data.insert(QStringLiteral("connection"), connection);

    QJsonObject info = data.value(QStringLiteral("terminal_info")).toObject();
    QJsonObject terminal = info.value(QStringLiteral("terminal")).toObject();
    terminal.insert(QStringLiteral("id"), terminalId);
    info.insert(QStringLiteral("terminal"), terminal);
    QJsonObject place = info.value(QStringLiteral("restaurant")).toObject();
    place.insert(QStringLiteral("name"), restaurant);
    info.insert(QStringLiteral("restaurant"), place);
    data.insert(QStringLiteral("terminal_info"), info);
    return data;
}

QJsonObject TestFixtures::rootPayload(const QString &terminalId, const QString &restaurant)
{
    return QJsonObject { { QStringLiteral("seconds_left"), 600 },
                         { QStringLiteral("payload"), payloadData(terminalId, restaurant) } };
}

QString TestFixtures::launchArgument(const QJsonObject &payloadData)
{
    return QString::fromUtf8(QJsonDocument(payloadData).toJson(QJsonDocument::Compact));
}
