/*
 * Checks that the payload and authorisation records read complete JSON, refuse members that are
 * absent or of the wrong type, and write their keys in a fixed order. The fixtures supply a valid
 * object; the failure cases spoil one member of it, through edited or by removing a key, and
 * expect a JsonReadError.
 */
#include "AuthData.h"
#include "FakeAuthService.h"
#include "JsonReadError.h"
#include "RootPayload.h"
#include "TestFixtures.h"
#include "TestMain.h"

#include <QJsonArray>

namespace {
// The object with one member changed (null removes it) at a dotted path.
QJsonObject edited(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
    if (path.size() == 1) {
        // Only Undefined removes the member. A JSON null is inserted like any other value, which
        // is how the null rows get a member that is present but null.
        if (value.isUndefined())
            object.remove(path.first());
        else
            object.insert(path.first(), value);
        return object;
    }
    // JSON objects are values, so the changed child has to be put back at each level. For
    // "payload.connection" the inner call edits the payload's copy, and this line stores it in the
    // root. A child that is missing or not an object is taken as an empty one.
    object.insert(path.first(), edited(object.value(path.first()).toObject(), path.mid(1), value));
    return object;
}
} // namespace

class TestPayloadRecords : public QObject
{
    Q_OBJECT

private slots:
    void rootPayloadReads()
    {
        // The two arguments are the terminal id and the restaurant name, and both are looked for
        // below.
        const RootPayload root = RootPayload::fromJson(TestFixtures::rootPayload("t-1", "Юг"));
        QCOMPARE(root.secondsLeft, 600);
        QCOMPARE(root.payload.connection.terminalId, QStringLiteral("t-1"));
        QCOMPARE(root.payload.connection.componentName, QStringLiteral("guest-screen-plugin"));
        QCOMPARE(root.payload.terminalInfo.terminal.name, QStringLiteral("Касса 1"));
        QCOMPARE(root.payload.terminalInfo.terminalGroup.id, QStringLiteral("group-1"));
        QCOMPARE(root.payload.terminalInfo.restaurant.name, QStringLiteral("Юг"));
        QCOMPARE(root.payload.terminalInfo.restaurant.companyName, QStringLiteral("ООО Ромашка"));
        QCOMPARE(root.payload.terminalInfo.restaurant.address, QStringLiteral("ул. Ленина, 1"));
    }

    void everyMemberIsRequired_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("seconds_left absent") << "seconds_left" << absent;
        // Text is not converted: "1" is refused where a number is expected.
        QTest::newRow("seconds_left as text") << "seconds_left" << QJsonValue("1");
        QTest::newRow("payload null") << "payload" << QJsonValue(QJsonValue::Null);
        QTest::newRow("payload as list") << "payload" << QJsonValue(QJsonArray());
        QTest::newRow("connection absent") << "payload.connection" << absent;
        QTest::newRow("terminal_id number") << "payload.connection.terminal_id" << QJsonValue(5);
        QTest::newRow("component_name absent") << "payload.connection.component_name" << absent;
        QTest::newRow("terminal_info absent") << "payload.terminal_info" << absent;
        QTest::newRow("terminal name absent") << "payload.terminal_info.terminal.name" << absent;
        QTest::newRow("group id null")
            << "payload.terminal_info.terminal_group.id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("restaurant address absent")
            << "payload.terminal_info.restaurant.address" << absent;
        QTest::newRow("company_name bool")
            << "payload.terminal_info.restaurant.company_name" << QJsonValue(true);
    }
    void everyMemberIsRequired()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        const QJsonObject json = edited(TestFixtures::rootPayload(), path.split('.'), value);
        try {
            // The result is dropped, since the read itself has to throw; the next line is reached
            // only if the damaged object was accepted.
            RootPayload::fromJson(json);
            QFAIL("read should fail");
        } catch (const JsonReadError &error) {
            // The error must name the full path from the root, such as
            // "payload.connection.terminal_id", so nested reads have to keep their parents' keys.
            QCOMPARE(error.path(), path);
        }
    }

    void writesKeysInOrderAndRoundTrips()
    {
        const RootPayload root = RootPayload::fromJson(TestFixtures::rootPayload("t-1", "Юг"));
        // The texts are compared as they stand, so the key order counts. QJsonObject sorts its
        // keys and would put "payload" before "seconds_left", so the order has to come from the
        // record's own writer.
        QCOMPARE(root.toJsonString(),
                 QStringLiteral(
                     R"({"seconds_left":600,"payload":{"connection":{"terminal_id":"t-1",)"
                     R"("component_name":"guest-screen-plugin"},"terminal_info":{"terminal":)"
                     R"({"id":"t-1","name":"Касса 1"},"terminal_group":{"id":"group-1",)"
                     R"("name":"Зал"},"restaurant":{"name":"Юг","company_name":"ООО Ромашка",)"
                     R"("address":"ул. Ленина, 1"}}}})"));
        const RootPayload again
            = RootPayload::fromJson(JsonReader::parseObject(root.toJsonString().toUtf8()));
        QVERIFY(again == root);
        QCOMPARE(root.className(), QStringLiteral("RootPayload"));
    }

    void authDataReadsAndWritesInOrder()
    {
        QJsonObject json = FakeAuthService::authDataJson("acc");
        // The fraction is cut off, not rounded: 300.9 reads as 300, where rounding would give 301.
        json.insert("expires_in", 300.9);
        const AuthData data = AuthData::fromJson(json);
        QCOMPARE(data.accessToken, QStringLiteral("acc"));
        QCOMPARE(data.expiresIn, 300);
        QCOMPARE(data.refreshExpiresIn, 1800);
        QCOMPARE(data.notBeforePolicy, 0);
        // The policy key is spelled with hyphens while the others use underscores; a writer that
        // made them alike would fail here.
        QCOMPARE(data.toJsonString(),
                 QStringLiteral(
                     R"({"access_token":"acc","expires_in":300,"refresh_expires_in":1800,)"
                     R"("refresh_token":"refresh-acc","token_type":"Bearer","not-before-policy":0,)"
                     R"("session_state":"session-1","scope":"profile email"})"));
    }

    void authDataMembersAreRequired_data()
    {
        QTest::addColumn<QString>("key");
        // Each key gets a row named after it, so a failure shows which member was let through.
        for (const char *key :
             { "access_token", "expires_in", "refresh_expires_in", "refresh_token", "token_type",
               "not-before-policy", "session_state", "scope" })
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void authDataMembersAreRequired()
    {
        QFETCH(QString, key);
        QJsonObject json = FakeAuthService::authDataJson("acc");
        // Removing a key that is not there does nothing, so a name spelled differently from the
        // fixture's would leave the object whole and fail the row.
        json.remove(key);
        // Only the type of the exception is checked here, not the path it names.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AuthData::fromJson(json));
    }
};

GS_TEST_MAIN(TestPayloadRecords)
#include "tst_PayloadRecords.moc"
