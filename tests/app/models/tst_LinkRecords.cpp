/*
 * Checks that connect, task and broker message records survive being read from JSON and written
 * back. Three sample texts are the shared starting point: a test parses one, often after withKey
 * has changed a single key, then compares fields, the exact written text, or the key path that
 * failurePath reports. The samples are constants and the tests keep no state between them, so they
 * can run in any order. Written text is compared character by character, so a change of key order,
 * defaults or number format in a record shows up here.
 */
#include "ConnectData.h"
#include "ConnectResponse.h"
#include "FailedSubscribeError.h"
#include "JsonReadError.h"
#include "RabbitMessage.h"
#include "TaskData.h"
#include "TaskResponse.h"
#include "TestMain.h"

#include <QJsonDocument>
#include <QTest>
#include <functional>

namespace {

QJsonObject object(const QByteArray &json)
{
    return JsonReader::parseObject(json);
}

// Runs a read and gives the path it failed at, or "(no error)".
QString failurePath(const std::function<void()> &readIt)
{
    // Only JsonReadError is caught; another exception type would leave the helper and break the
    // test. An empty path is a real result too: a body that cannot be parsed at all gives "",
    // which differs from the "(no error)" of a successful read.
    try {
        readIt();
    } catch (const JsonReadError &error) {
        return error.path();
    }
    return QStringLiteral("(no error)");
}

// The object with one key removed or replaced (given as JSON text; "-" removes it).
QByteArray withKey(const QByteArray &json, const QString &key, const QByteArray &value)
{
    // QJsonObject keeps its keys sorted, so the returned text does not have the key order of the
    // input. The readers must therefore find values by key and not by position.
    QJsonObject o = object(json);
    if (value == "-") {
        o.remove(key);
    } else {
        // The value is wrapped in a list because QJsonDocument traditionally takes only an object
        // or a list at the top level, so a bare null or 17.9 could fail to parse. For "null" the
        // text is [null] and at(0) is the null. A value that is not valid JSON yields Undefined,
        // and inserting that removes the key, just as "-" does.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + value + "]");
        o.insert(key, doc.array().at(0));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The port is text on purpose, and the attributes mix an object, a number, a text and a null,
// because elements of that list are not checked on reading. connectResponseReads and
// connectResponseWrites repeat these values, so change them together.
const QByteArray connectReply = R"({"id":"term-1","number":17,
    "rabbit_mq_config":{"user":"u","password":"secret","vhost":"/","host":"mq.local","port":"5672"},
    "config":{"data":{"session_timeout_minutes":240,"settings_pin":"1234"}},
    "attributes":[{"key":"Device.os","value":"windows"},1,"x",null],
    "tasks":[]})";

// Status 3 is the value for which isDone() holds, and taskResponseReads relies on it. The two
// times have no fraction of a second, which lets the same test show that they are written back as
// they came.
const QByteArray taskReply = R"({"id":"task-1","terminal_id":"term-1",
    "component_key":"guest-screen-app","relative_expiration":60,"method":"subscribe",
    "payload":{"terminal_id":"term-1"},"status":3,"result":{"terminalId":"p-1"},
    "updated_at":"2024-05-01T10:00:01Z","created_at":"2024-05-01T10:00:00Z"})";

// There are two "method" keys: the outer one decides which kind of record "data" is read as, the
// inner one names the task itself. The payload spells its key terminalId, while the surrounding
// task uses terminal_id, and the two hold different ids.
const QByteArray contextMessage = R"({"method":"create_task","data":{"id":"m-1",
    "terminal_id":"local-1","component_key":"guest-screen-app","relative_expiration":30,
    "method":"gs_update_context","payload":{"terminalId":"p-1","orderOpened":true},
    "created_at":"2024-05-01T10:00:00.250Z"}})";

} // namespace

// Qt Test runs each private slot as a test, apart from those ending in _data, which it calls first
// to fill the table for the slot with the same name before the suffix. A test that is not declared
// among the private slots is never run, and a misspelt _data name leaves its test without rows.
class TestLinkRecords : public QObject
{
    Q_OBJECT

private slots:
    void connectResponseReads();
    void connectResponseWrites();
    void connectResponseRequiredKeys_data();
    void connectResponseRequiredKeys();
    void connectResponseCopyWithConfig();
    void terminalConfigOptionalKeys_data();
    void terminalConfigOptionalKeys();
    void rabbitConfigPortIsText();

    void connectDataWrites();
    void taskDataWrites();

    void rabbitMessageDispatch_data();
    void rabbitMessageDispatch();
    void rabbitMessageFailures_data();
    void rabbitMessageFailures();
    void createTaskCreatedAt_data();
    void createTaskCreatedAt();
    void createTaskWrites();
    void updateConfigRoundTrip();

    void taskResponseReads();
    void taskResponseRequiredKeys_data();
    void taskResponseRequiredKeys();
    void taskResponseOptionalValues_data();
    void taskResponseOptionalValues();

    void failedSubscribeErrorText();
};

void TestLinkRecords::connectResponseReads()
{
    // The reader gets the whole reply, and nested records are read from their own sub-objects, so
    // one call fills the broker settings, the config and the lists.
    const ConnectResponse response = ConnectResponse::fromJson(JsonReader(object(connectReply)));
    QCOMPARE(response.id, QStringLiteral("term-1"));
    QCOMPARE(response.number, 17);
    QCOMPARE(response.rabbitMqConfig.password, QStringLiteral("secret"));
    QCOMPARE(response.rabbitMqConfig.port, QStringLiteral("5672"));
    QCOMPARE(response.config.data->sessionTimeoutMinutes, 240);
    QCOMPARE(response.config.data->settingsPin, QStringLiteral("1234"));
    // Attribute elements are kept as they came, whatever they are.
    QCOMPARE(response.attributes.size(), 4);
    // The number 1 stays a number and the null stays in its place, so the list keeps four entries
    // and their positions.
    QCOMPARE(response.attributes.at(1).toInt(), 1);
    QVERIFY(response.attributes.at(3).isNull());
    QVERIFY(response.tasks.isEmpty());
}

void TestLinkRecords::connectResponseWrites()
{
    const ConnectResponse response = ConnectResponse::fromJson(JsonReader(object(connectReply)));
    // The order here is the one the record writes, which is not alphabetical: "user" comes before
    // "password" and "id" before "config". A writer that went through a plain QJsonObject would
    // sort the keys and fail this comparison.
    const QString expected = QStringLiteral(
        R"({"id":"term-1","number":17,"rabbit_mq_config":{"user":"u","password":"secret",)"
        R"("vhost":"/","host":"mq.local","port":"5672"},"config":{"data":)"
        R"({"session_timeout_minutes":240,"settings_pin":"1234"}},)"
        R"("attributes":[{"key":"Device.os","value":"windows"},1,"x",null],"tasks":[]})");
    QCOMPARE(response.toJsonString(), expected);

    // The stored text reads back to the same record.
    const ConnectResponse again
        = ConnectResponse::fromJson(JsonReader(object(response.toJsonString().toUtf8())));
    QCOMPARE(again.toJsonString(), expected);
}

void TestLinkRecords::connectResponseRequiredKeys_data()
{
    // Each row names the top-level key to change, its new JSON text ("-" for removal) and the path
    // at which the read must stop.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("path");

    const char *keys[] = { "id", "number", "rabbit_mq_config", "config", "attributes", "tasks" };
    for (const char *key : keys) {
        // addRow builds the row name with printf formatting, giving "id missing", "id null" and so
        // on. For these six keys a null counts the same as an absent key: both fail at the key
        // itself.
        QTest::addRow("%s missing", key) << key << QByteArray("-") << key;
        QTest::addRow("%s null", key) << key << QByteArray("null") << key;
    }
    QTest::newRow("id a number") << "id" << QByteArray("1") << "id";
    QTest::newRow("number a text") << "number" << QByteArray("\"17\"") << "number";
    // A fraction is accepted for an integer field, while the text "17" in the row above is
    // refused. The check is on the JSON type, not on the number being whole.
    QTest::newRow("number fractional") << "number" << QByteArray("17.9") << "(no error)";
    QTest::newRow("config a list") << "config" << QByteArray("[]") << "config";
    // The "config" key is required but the "data" inside it is not, so an empty object reads
    // without error.
    QTest::newRow("config empty") << "config" << QByteArray("{}") << "(no error)";
    QTest::newRow("config data a text")
        << "config" << QByteArray(R"({"data":"x"})") << "config.data";
    // The path grows by one key for each level entered. Here the reader goes through config and
    // data before it meets the text, hence config.data.session_timeout_minutes.
    QTest::newRow("timeout a text")
        << "config" << QByteArray(R"({"data":{"session_timeout_minutes":"5"}})")
        << "config.data.session_timeout_minutes";
    QTest::newRow("pin a number") << "config" << QByteArray(R"({"data":{"settings_pin":1234}})")
                                  << "config.data.settings_pin";
    QTest::newRow("attributes an object") << "attributes" << QByteArray("{}") << "attributes";
    // The whole rabbit_mq_config object is replaced, so the row has to give valid values for the
    // other four keys; otherwise the read could stop at one of them and report a different path.
    QTest::newRow("broker user missing")
        << "rabbit_mq_config" << QByteArray(R"({"password":"p","vhost":"/","host":"h","port":"1"})")
        << "rabbit_mq_config.user";
    QTest::newRow("broker password null")
        << "rabbit_mq_config"
        << QByteArray(R"({"user":"u","password":null,"vhost":"/","host":"h","port":"1"})")
        << "rabbit_mq_config.password";
}

void TestLinkRecords::connectResponseRequiredKeys()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, path);

    const QByteArray json = withKey(connectReply, key, value);
    // Parsing happens inside the lambda, so an error from parsing or from reading the record ends
    // up in failurePath. The record itself is thrown away, as only the path matters here.
    QCOMPARE(failurePath([&] { ConnectResponse::fromJson(JsonReader(object(json))); }), path);
}

void TestLinkRecords::connectResponseCopyWithConfig()
{
    const ConnectResponse original = ConnectResponse::fromJson(JsonReader(object(connectReply)));
    // Only the timeout is set, and the pin stays empty. That shows whether copying merges the new
    // data with the old or replaces it.
    TerminalConfigData data;
    data.sessionTimeoutMinutes = 30;
    const ConnectResponse copy = original.copyWithConfig(original.config.copyWithData(data));

    QCOMPARE(copy.config.data->sessionTimeoutMinutes, 30);
    // The data is replaced as a whole: the old pin "1234" does not come through from the original.
    // A caller who wants to keep it has to copy it into the new data first.
    QVERIFY(!copy.config.data->settingsPin);
    QCOMPARE(original.config.data->sessionTimeoutMinutes, 240);
    QCOMPARE(original.config.data->settingsPin, QStringLiteral("1234"));
    // Everything but the config is carried over unchanged.
    ConnectResponse back = copy.copyWithConfig(original.config);
    // Putting the original config back must give the original text again, which proves that id,
    // number, broker settings, attributes and tasks were carried over by the first copy.
    QCOMPARE(back.toJsonString(), original.toJsonString());
    QVERIFY(!(copy == original));

    // Passing nullopt clears the data, and the key is then left out of the text altogether instead
    // of being written as null.
    const TerminalConfig empty = original.config.copyWithData(std::nullopt);
    QCOMPARE(empty.toJsonString(), QStringLiteral("{}"));
}

void TestLinkRecords::terminalConfigOptionalKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("written");

    QTest::newRow("empty") << QByteArray("{}") << "{}";
    // Null is read as "not set", and a value that is not set is not written, so two nulls go in
    // and {} comes out.
    QTest::newRow("nulls") << QByteArray(R"({"session_timeout_minutes":null,"settings_pin":null})")
                           << "{}";
    // The fraction is cut off and not rounded: 240.9 becomes 240, where rounding would give 241.
    QTest::newRow("timeout only") << QByteArray(R"({"session_timeout_minutes":240.9})")
                                  << R"({"session_timeout_minutes":240})";
    QTest::newRow("pin only") << QByteArray(R"({"settings_pin":"0000"})")
                              << R"({"settings_pin":"0000"})";
    // The input has the pin first, but the output always starts with the timeout. The order
    // belongs to the writer and does not depend on the input.
    QTest::newRow("both, order fixed")
        << QByteArray(R"({"settings_pin":"1","session_timeout_minutes":5})")
        << R"({"session_timeout_minutes":5,"settings_pin":"1"})";
}

void TestLinkRecords::terminalConfigOptionalKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, written);

    const TerminalConfigData data = TerminalConfigData::fromJson(JsonReader(object(json)));
    QCOMPARE(data.toJsonString(), written);
    // A record built by default, without any reading, must write the same {} as one read from an
    // empty object.
    QCOMPARE(TerminalConfigData().toJsonString(), QStringLiteral("{}"));
}

void TestLinkRecords::rabbitConfigPortIsText()
{
    const QByteArray json = R"({"user":"u","password":"p","vhost":"/","host":"h","port":5672})";
    // The path is just "port", without the rabbit_mq_config prefix, because the reader starts at
    // this object and knows nothing of a parent. The number 5672 is not converted to text.
    QCOMPARE(failurePath([&] { RabbitMQConfig::fromJson(JsonReader(object(json))); }),
             QStringLiteral("port"));
}

void TestLinkRecords::connectDataWrites()
{
    ConnectData data;
    // An empty attribute list is still written as [], unlike the optional config values, which
    // disappear when they are not set.
    QCOMPARE(data.toJsonString(), QStringLiteral(R"({"attributes":[]})"));
    data.attributes = { Attribute(QStringLiteral("Device.os"), QStringLiteral("windows")),
                        Attribute(QStringLiteral("Device.name"), QStringLiteral("Касса \"1\"")) };
    QCOMPARE(data.toJsonString(),
             QStringLiteral(R"({"attributes":[{"key":"Device.os","value":"windows"},)"
                            R"({"key":"Device.name","value":"Касса \"1\""}]})"));
}

void TestLinkRecords::taskDataWrites()
{
    // The fields are set directly, since this test covers writing only. Expected are the keys
    // method, relative_expiration and payload, in that order, with snake_case names inside the
    // payload.
    TaskData task;
    task.method = QStringLiteral("subscribe");
    task.relativeExpiration = 60;
    task.payload.terminalId = QStringLiteral("local-1");
    task.payload.deviceName = QStringLiteral("POS");
    task.payload.componentKey = QStringLiteral("guest-screen-app");
    QCOMPARE(task.toJsonString(),
             QStringLiteral(R"({"method":"subscribe","relative_expiration":60,"payload":)"
                            R"({"terminal_id":"local-1","device_name":"POS",)"
                            R"("component_key":"guest-screen-app"}})"));
}

void TestLinkRecords::rabbitMessageDispatch_data()
{
    // "kind" says which of the three data accessors has to return a record: "create", "config" or
    // "raw". The two flags are the expected answers of isConfigUpdate and isGsUpdateContext.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("configUpdate");
    QTest::addColumn<bool>("gsUpdateContext");

    QTest::newRow("context update") << contextMessage << "create" << false << true;
    // The outer method alone makes this a task, but isGsUpdateContext also needs the inner method
    // to be gs_update_context, so with gs_ping it is false.
    QTest::newRow("other task method")
        << QByteArray(R"({"method":"create_task","data":{"method":"gs_ping","payload":{}}})")
        << "create" << false << false;
    QTest::newRow("config update")
        << QByteArray(R"({"method":"update_config","data":{"terminal_id":"local-1",)"
                      R"("key":"guest-screen-app","data":{"settings_pin":"9"}}})")
        << "config" << true << false;
    // With an outer method that is not known, the data is not read as a task. The payload 5 is
    // therefore no error, and the inner gs_update_context does not make the message a context
    // update.
    QTest::newRow("unknown method keeps raw data")
        << QByteArray(R"({"method":"reboot","data":{"payload":5,"method":"gs_update_context"}})")
        << "raw" << false << false;
    // "Create_Task" is not "create_task", so the message falls through to raw data, which keeps
    // nested lists and nulls.
    QTest::newRow("method case matters")
        << QByteArray(R"({"method":"Create_Task","data":{"x":[1,{"y":null}]}})") << "raw" << false
        << false;
}

void TestLinkRecords::rabbitMessageDispatch()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, kind);
    QFETCH(bool, configUpdate);
    QFETCH(bool, gsUpdateContext);

    const RabbitMessage message = RabbitMessage::fromJsonBytes(json);
    // The three checks together demand that exactly one accessor is non-null, so code using a
    // message can choose its branch by testing the pointers.
    QCOMPARE(message.createTaskData() != nullptr, kind == QLatin1String("create"));
    QCOMPARE(message.updateConfigData() != nullptr, kind == QLatin1String("config"));
    QCOMPARE(message.rawData() != nullptr, kind == QLatin1String("raw"));
    QCOMPARE(message.isConfigUpdate(), configUpdate);
    QCOMPARE(message.isGsUpdateContext(), gsUpdateContext);

    // Written as method then data, and read back to the same message.
    const QString text = message.toJsonString();
    QVERIFY(text.startsWith(QStringLiteral("{\"method\":\"") + message.method + "\",\"data\":{"));
    // The written text is compared with its own second writing, not with the input, because
    // defaults and key order may differ from what came in. From the first writing on, the text
    // must stay the same.
    QCOMPARE(RabbitMessage::fromJsonBytes(text.toUtf8()).toJsonString(), text);
    // Raw data is compared as JSON objects, where key order plays no part, so this checks that
    // nothing was lost or changed in value.
    if (kind == QLatin1String("raw"))
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object().value("data").toObject(),
                 *message.rawData());
}

void TestLinkRecords::rabbitMessageFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");

    QTest::newRow("no method") << QByteArray(R"({"data":{}})") << "method";
    QTest::newRow("method a number") << QByteArray(R"({"method":1,"data":{}})") << "method";
    // The method is unknown here, yet the data is still required. Raw messages skip the check of
    // the contents, not the check that "data" is an object.
    QTest::newRow("no data") << QByteArray(R"({"method":"reboot"})") << "data";
    QTest::newRow("data null") << QByteArray(R"({"method":"reboot","data":null})") << "data";
    QTest::newRow("data a list") << QByteArray(R"({"method":"create_task","data":[]})") << "data";
    // Of the task's own keys only the payload is required; the id, terminal id and the others may
    // be absent, as the defaults in createTaskWrites show.
    QTest::newRow("task without payload")
        << QByteArray(R"({"method":"create_task","data":{"method":"gs_update_context"}})")
        << "data.payload";
    QTest::newRow("task payload a text")
        << QByteArray(R"({"method":"create_task","data":{"payload":"{}"}})") << "data.payload";
    // List elements appear in the path by index. The text "x" as a cost in the first order item is
    // reported as data.payload.order.orderItems[0].primary.cost.
    QTest::newRow("task context wrong deep inside")
        << QByteArray(R"({"method":"create_task","data":{"payload":{"order":{"orderItems":)"
                      R"([{"primary":{"cost":"x"}}]}}}})")
        << "data.payload.order.orderItems[0].primary.cost";
    QTest::newRow("task terminal id a number")
        << QByteArray(R"({"method":"create_task","data":{"terminal_id":5,"payload":{}}})")
        << "data.terminal_id";
    QTest::newRow("task expiration a text")
        << QByteArray(R"({"method":"create_task","data":{"relative_expiration":"5","payload":{}}})")
        << "data.relative_expiration";
    QTest::newRow("config without key")
        << QByteArray(R"({"method":"update_config","data":{"terminal_id":"t","data":{}}})")
        << "data.key";
    // The repeated word is right: the outer "data" is the body of the message and the inner one
    // holds the new settings.
    QTest::newRow("config data missing")
        << QByteArray(R"({"method":"update_config","data":{"terminal_id":"t","key":"k"}})")
        << "data.data";
    QTest::newRow("config pin a number")
        << QByteArray(R"({"method":"update_config","data":{"terminal_id":"t","key":"k",)"
                      R"("data":{"settings_pin":1}}})")
        << "data.data.settings_pin";
    // The body fails before any key is looked at, so there is no key to name and the path is
    // empty. The byte 0xfe in the next row can never occur in UTF-8 and ends the same way.
    QTest::newRow("empty body") << QByteArray("") << "";
    QTest::newRow("not UTF-8") << QByteArray("{\"method\":\"\xfe\"}") << "";
}

void TestLinkRecords::rabbitMessageFailures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    QCOMPARE(failurePath([&] { RabbitMessage::fromJsonBytes(json); }), path);
}

void TestLinkRecords::createTaskCreatedAt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("written");

    // Absent and null are both valid and leave the time unset. The "written" column stays empty in
    // these rows because the key must not appear in the output.
    QTest::newRow("absent") << QByteArray("-") << true << false << QString();
    QTest::newRow("null") << QByteArray("null") << true << false << QString();
    // A time without a fraction is written with three digits, so 10:00:00Z becomes 10:00:00.000Z.
    QTest::newRow("UTC") << QByteArray("\"2024-05-01T10:00:00Z\"") << true << true
                         << "2024-05-01T10:00:00.000Z";
    // The offset is converted to UTC: 13:00 at +03:00 is 10:00Z. Digits beyond the milliseconds
    // are kept, so all six appear.
    QTest::newRow("offset") << QByteArray("\"2024-05-01T13:00:00.123456+03:00\"") << true << true
                            << "2024-05-01T10:00:00.123456Z";
    // A time without a zone is written without one as well. Adding a Z would move the instant on a
    // machine that is not on UTC.
    QTest::newRow("local") << QByteArray("\"2024-05-01T10:00:00.5\"") << true << true
                           << "2024-05-01T10:00:00.500";
    QTest::newRow("a number") << QByteArray("12345") << false << false << QString();
    QTest::newRow("an object") << QByteArray("{}") << false << false << QString();
    QTest::newRow("not a date") << QByteArray("\"soon\"") << false << false << QString();
    // An empty text is not the same as an absent key: it is a text that holds no date, and it
    // fails like "soon" does.
    QTest::newRow("empty text") << QByteArray("\"\"") << false << false << QString();
}

void TestLinkRecords::createTaskCreatedAt()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(bool, present);
    QFETCH(QString, written);

    // Starts from the smallest valid task, so created_at is the only thing that can make the read
    // fail.
    const QByteArray data = withKey(R"({"method":"gs_update_context","payload":{}})",
                                    QStringLiteral("created_at"), value);
    const QByteArray json = R"({"method":"create_task","data":)" + data + "}";
    if (!ok) {
        QCOMPARE(failurePath([&] { RabbitMessage::fromJsonBytes(json); }),
                 QStringLiteral("data.created_at"));
        // A failing row has no record to look at, so the checks on presence and written text are
        // skipped.
        return;
    }
    // The message is a temporary that is gone after this statement. The record is therefore copied
    // out, not kept through the pointer.
    const CreateTaskData task = *RabbitMessage::fromJsonBytes(json).createTaskData();
    QCOMPARE(task.createdAt.has_value(), present);
    const QString text = task.toJsonString();
    if (present) {
        // created_at is the last key of the task, so matching the end of the text also checks its
        // position and the closing brace.
        QVERIFY2(text.endsWith(QStringLiteral(",\"created_at\":\"%1\"}").arg(written)),
                 qPrintable(text));
        // Read back, the instant is the same to the microsecond.
        const CreateTaskData again = CreateTaskData::fromJson(JsonReader(object(text.toUtf8())));
        QCOMPARE(again.createdAt->microsSinceEpoch(), task.createdAt->microsSinceEpoch());
    } else {
        QVERIFY(!text.contains(QLatin1String("created_at")));
    }
}

void TestLinkRecords::createTaskWrites()
{
    const CreateTaskData task = *RabbitMessage::fromJsonBytes(contextMessage).createTaskData();
    QCOMPARE(task.payload.terminalId, QStringLiteral("p-1"));
    QCOMPARE(task.createdAt->toIso8601(), QStringLiteral("2024-05-01T10:00:00.250Z"));
    // roundingRule and greetingPromoImages were not in the message; the payload writes their
    // defaults. Unset values without such a default, such as the order, are left out.
    QCOMPARE(task.toJsonString(),
             QStringLiteral(R"({"id":"m-1","terminal_id":"local-1",)"
                            R"("component_key":"guest-screen-app","relative_expiration":30,)"
                            R"("method":"gs_update_context","payload":{"terminalId":"p-1",)"
                            R"("roundingRule":"Down","greetingPromoImages":[],"orderOpened":true},)"
                            R"("created_at":"2024-05-01T10:00:00.250Z"})"));

    const CreateTaskData defaults
        = CreateTaskData::fromJson(JsonReader(object(R"({"payload":{}})")));
    // Missing texts are written as "" and a missing expiration as 0, while a missing created_at is
    // not written at all.
    QCOMPARE(defaults.toJsonString(),
             QStringLiteral(R"({"id":"","terminal_id":"","component_key":"",)"
                            R"("relative_expiration":0,"method":"",)"
                            R"("payload":{"roundingRule":"Down","greetingPromoImages":[]}})"));
}

void TestLinkRecords::updateConfigRoundTrip()
{
    // The keys inside "data" are deliberately out of order here, and the text expected below has
    // them as terminal_id, key, data.
    const QByteArray json = R"({"method":"update_config","data":{"key":"guest-screen-app",)"
                            R"("data":{"session_timeout_minutes":60},"terminal_id":"local-1"}})";
    const RabbitMessage message = RabbitMessage::fromJsonBytes(json);
    // A reference is enough here because the message is a named local that lives to the end of the
    // test.
    const UpdateConfigData &update = *message.updateConfigData();
    QCOMPARE(update.terminalId, QStringLiteral("local-1"));
    QCOMPARE(update.data.sessionTimeoutMinutes, 60);
    QCOMPARE(message.toJsonString(),
             QStringLiteral(R"({"method":"update_config","data":{"terminal_id":"local-1",)"
                            R"("key":"guest-screen-app","data":{"session_timeout_minutes":60}}})"));
}

void TestLinkRecords::taskResponseReads()
{
    const TaskResponse response = TaskResponse::fromJson(JsonReader(object(taskReply)));
    QVERIFY(response.isDone());
    QCOMPARE(response.relativeExpiration, 60);
    QCOMPARE(response.payload->value("terminal_id").toString(), QStringLiteral("term-1"));
    QVERIFY(response.result->isObject());
    // Both times come back without added milliseconds. This record passes the text through, unlike
    // CreateTaskData, which parses created_at and formats it anew.
    QCOMPARE(response.toJsonString(),
             QStringLiteral(R"({"id":"task-1","terminal_id":"term-1",)"
                            R"("component_key":"guest-screen-app","relative_expiration":60,)"
                            R"("method":"subscribe","payload":{"terminal_id":"term-1"},"status":3,)"
                            R"("result":{"terminalId":"p-1"},"updated_at":"2024-05-01T10:00:01Z",)"
                            R"("created_at":"2024-05-01T10:00:00Z"})"));

    const TaskResponse fractional
        = TaskResponse::fromJson(JsonReader(object(withKey(taskReply, "status", "3.0"))));
    QCOMPARE(fractional.status, 3);
    QVERIFY(fractional.isDone());
    // Status 4 reads without error and is simply not done; an unexpected status is not a read
    // failure.
    const TaskResponse failed
        = TaskResponse::fromJson(JsonReader(object(withKey(taskReply, "status", "4"))));
    QVERIFY(!failed.isDone());
}

void TestLinkRecords::taskResponseRequiredKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("path");

    // All eight are required, including relative_expiration and the ids, which a CreateTaskData
    // fills with defaults when they are missing.
    const char *keys[] = { "id",     "terminal_id", "component_key", "relative_expiration",
                           "method", "status",      "updated_at",    "created_at" };
    for (const char *key : keys) {
        QTest::addRow("%s missing", key) << key << QByteArray("-") << key;
        QTest::addRow("%s null", key) << key << QByteArray("null") << key;
        QTest::addRow("%s a list", key) << key << QByteArray("[]") << key;
    }
    QTest::newRow("status a text") << "status" << QByteArray("\"3\"") << "status";
    // The payload may be left out, but when it is present it has to be an object. The result has
    // no such limit, as the rows of taskResponseOptionalValues_data show.
    QTest::newRow("payload a text") << "payload" << QByteArray("\"x\"") << "payload";
    QTest::newRow("payload a list") << "payload" << QByteArray("[]") << "payload";
}

void TestLinkRecords::taskResponseRequiredKeys()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, path);

    const QByteArray json = withKey(taskReply, key, value);
    QCOMPARE(failurePath([&] { TaskResponse::fromJson(JsonReader(object(json))); }), path);
}

void TestLinkRecords::taskResponseOptionalValues_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("writtenTail");

    // The expected piece runs across neighbouring keys. Here "method", "status" and "updated_at"
    // touch each other, which proves that neither payload nor result was written between them.
    QTest::newRow("both absent") << QByteArray("-") << QByteArray("-")
                                 << R"("method":"subscribe","status":3,"updated_at")";
    QTest::newRow("both null") << QByteArray("null") << QByteArray("null")
                               << R"("method":"subscribe","status":3,"updated_at")";
    QTest::newRow("result a text") << QByteArray("-") << QByteArray("\"denied\"")
                                   << R"("status":3,"result":"denied","updated_at")";
    QTest::newRow("result a number")
        << QByteArray("-") << QByteArray("2.5") << R"("status":3,"result":2.5,"updated_at")";
    // False is a value in its own right. A presence check that tested the value for truth would
    // drop it from the output.
    QTest::newRow("result false") << QByteArray("-") << QByteArray("false")
                                  << R"("status":3,"result":false,"updated_at")";
    QTest::newRow("result a list") << QByteArray("-") << QByteArray(R"([1,{"message":"x"}])")
                                   << R"("status":3,"result":[1,{"message":"x"}],"updated_at")";
    // An empty payload is present and is written as {}, so it stays distinct from an absent one.
    QTest::newRow("payload empty")
        << QByteArray("{}") << QByteArray("-")
        << R"("method":"subscribe","payload":{},"status":3,"updated_at")";
}

void TestLinkRecords::taskResponseOptionalValues()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, result);
    QFETCH(QString, writtenTail);

    const QByteArray json = withKey(withKey(taskReply, "payload", payload), "result", result);
    const TaskResponse response = TaskResponse::fromJson(JsonReader(object(json)));
    // Presence is worked out from the row itself: "-" and "null" mean absent, and anything else
    // means present.
    QCOMPARE(response.payload.has_value(), payload != "-" && payload != "null");
    QCOMPARE(response.result.has_value(), result != "-" && result != "null");
    QVERIFY2(response.toJsonString().contains(writtenTail), qPrintable(response.toJsonString()));
}

void TestLinkRecords::failedSubscribeErrorText()
{
    // Without a message the text is the bare class name, with no colon after it, and message() is
    // empty, not an empty string.
    const FailedSubscribeError bare;
    QCOMPARE(bare.text(), QStringLiteral("FailedSubscribeError"));
    QCOMPARE(QString::fromUtf8(bare.what()), QStringLiteral("FailedSubscribeError"));
    QVERIFY(!bare.message());

    const FailedSubscribeError withMessage(QStringLiteral("терминал не найден"));
    QCOMPARE(withMessage.text(), QStringLiteral("FailedSubscribeError: терминал не найден"));
    // what() returns bytes, so the Cyrillic message only compares equal if those bytes are UTF-8.
    QCOMPARE(QString::fromUtf8(withMessage.what()), withMessage.text());
    QCOMPARE(withMessage.message(), QStringLiteral("терминал не найден"));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included after the
// class, as the last line does; without it the test does not link.
GS_TEST_MAIN(TestLinkRecords)
#include "tst_LinkRecords.moc"
