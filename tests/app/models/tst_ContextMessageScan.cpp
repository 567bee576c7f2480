// The one-pass look at a broker body that gives the hand-over its supersede key: it must
// vouch for a body only when RabbitMessage::fromJsonBytes reads it, or an unreadable context
// would be counted as superseded instead of as a decode error.
#include "ContextMessageScan.h"
#include "IsoDateTime.h"
#include "RabbitMessage.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <functional>

namespace {

// It names no zone, so it is read as local time. everyFieldOfEveryRecordIsChecked compares this
// exact text to tell whether a body still has its own time stamp, so no replacement value there
// may equal it.
const char *const kCreatedAt = "2026-12-19T12:00:00.250";

// One raw literal per line: moc cannot read raw literals that span lines.
const char *const kFullContext
    = R"({"terminalId":"pos-1","greetingText":"Добро пожаловать","greetingLogoImage":"l.png",)"
      R"("roundingRule":"Up","greetingPromoImages":["1.png","2.png"],)"
      R"("currentIikoScreen":"OrderPayScreen","orderOpened":true,)"
      R"("order":{"orderItems":[{"itemType":2,)"
      R"("primary":{"name":"Суп","quantity":2,"price":"150.50","cost":301.5,)"
      R"("modifiers":[{"name":"Сметана","quantity":1,"price":20,"cost":"20"}]},)"
      R"("secondary":{"name":"Хлеб","quantity":1,"price":0,"cost":0.5,"modifiers":[]},)"
      R"("modifiers":[{"name":"Острый","quantity":1,"price":0,"cost":0}]}],)"
      R"("id":"order-1","number":"42",)"
      R"("loyalty":{"recommendations":[{"name":"Торт","tags":["sweet"],"imageUrl":"c.png",)"
      R"("price":99.9,"weight":"150","weightType":"g"}],)"
      R"("promotions":[{"name":"2 за 1","tags":["hot","new"],"imageUrl":"p.png"}],)"
      R"("anonymousGreetingText":"Join","anonymousLoyaltyText":"Points","anonymousQrData":"qr",)"
      R"("clientGreetingMessage":"Hi","clientPointsTotal":500,"clientPointsAvailable":450,)"
      R"("orderPointsSpent":12.5,"orderPointsEarned":30,"promotionsApplied":1,)"
      R"("bonusEarnEnabled":true,"loyaltyEnabled":true},)"
      R"("client":{"name":"Ann","surname":"Lee","phoneNumber":"+7900","cardNumber":"123",)"
      R"("imageUrl":"a.png"},"discountAmount":"10.00","status":"Closed"}})";

// Both arguments are pasted in as raw JSON without a check, which lets rows pass broken or wrongly
// typed values: createdAt must bring its own quotes, and "null" or "5" stand for a value that is
// no text.
QByteArray message(const QByteArray &context,
                   const QByteArray &createdAt = QByteArray("\"") + kCreatedAt + "\"")
{
    return R"({"method":"create_task","data":{"id":"task-1","terminal_id":"screen-1",)"
           R"("component_key":"guest-screen-app","relative_expiration":60,)"
           R"("method":"gs_update_context","payload":)"
        + context + R"(,"created_at":)" + createdAt + "}}";
}

// Adds the quotes but escapes nothing, so the text must hold no quote or backslash of its own.
QByteArray quoted(const char *text)
{
    return '"' + QByteArray(text) + '"';
}

// The reference answer for the scan: the message read is thrown away, and an exception of whatever
// type counts as a refusal.
bool fullReadTakes(const QByteArray &body)
{
    try {
        RabbitMessage::fromJsonBytes(body);
        return true;
    } catch (...) {
        return false;
    }
}

// Reduces the scan to yes or no: an empty optional means that the body gets no key and has to be
// read in full.
bool vouched(const QByteArray &body)
{
    return ContextMessageScan::scan(body).has_value();
}

// Every value in `json` (at any depth) replaced in turn by `replacement`: one body each.
void eachValueReplaced(const QJsonValue &json, const QJsonValue &replacement,
                       const std::function<QJsonValue(const QJsonValue &)> &rebuild,
                       const std::function<void(const QJsonValue &)> &visit)
{
    // At each level `rebuild` puts a changed value back into its parents up to the root. For
    // {"a":{"b":1}} and replacement R the visits are {"a":R}, then {"a":{"b":R}}. A scalar or an
    // empty container ends the descent, and the root itself is not replaced.
    if (json.isObject()) {
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            // Holds the object, the key and the outer rebuild by reference, so it is good only
            // within this turn of the loop; the recursion below is finished before they go.
            // Writing to the copy leaves the object being iterated as it was.
            const auto inner = [&](const QJsonValue &value) {
                QJsonObject copy = object;
                copy[key] = value;
                return rebuild(copy);
            };
            // A container is replaced whole before the walk enters it, so both the field that
            // holds a record and the fields inside that record get their bodies.
            visit(inner(replacement));
            eachValueReplaced(it.value(), replacement, inner, visit);
        }
    } else if (json.isArray()) {
        const QJsonArray array = json.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const auto inner = [&, i](const QJsonValue &value) {
                QJsonArray copy = array;
                copy[i] = value;
                return rebuild(copy);
            };
            visit(inner(replacement));
            eachValueReplaced(array.at(i), replacement, inner, visit);
        }
    }
}

} // namespace

// The promise goes one way: a vouched body must be readable, while a readable one may still be
// turned down. Only everyFieldOfEveryRecordIsChecked asks for agreement in both directions, and
// there only for bodies whose envelope still gives a key.
class TestContextMessageScan : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data to fill the table for the slot of the same name, then
    // runs that slot once per row; the pair must keep matching names.
    void vouchesOnlyForWhatTheFullReadTakes_data();
    void vouchesOnlyForWhatTheFullReadTakes();
    void everyFieldOfEveryRecordIsChecked_data();
    void everyFieldOfEveryRecordIsChecked();
    void envelopeIsTheFullReadsOwn();
    void damagedBodiesAreNeverVouchedFor();
};

// The second column is the answer expected from the scan, not from the full read. The rows come in
// three groups: vouched for, unreadable, and readable but without a key. The last two both say
// false, so the test itself does not tell them apart.
void TestContextMessageScan::vouchesOnlyForWhatTheFullReadTakes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("vouched");

    const QByteArray full(kFullContext);
    QTest::newRow("a full context") << message(full) << true;
    QTest::newRow("an empty context") << message("{}") << true;
    QTest::newRow("nulls everywhere")
        << message(R"({"terminalId":null,"order":{"orderItems":null,"id":null,"loyalty":null,)"
                   R"("client":null,"discountAmount":null},"roundingRule":null})")
        << true;
    QTest::newRow("blanks around everything")
        << " \r\n\t" + message(R"( { "order" : { "id" : "o" , "orderItems" : [ ] } } )") + "\n "
        << true;
    // Fields the reader does not know may hold a value of whatever kind, but it still has to be
    // well-formed JSON: see the rows below where "x" holds a bad number.
    QTest::newRow("unknown fields of any kind")
        << message(R"({"x":[1,{"y":[true,false,null,-0.5e-3,"\u00e9\n"]}],"order":{"z":{}}})")
        << true;
    QTest::newRow("offset time stamp")
        << message("{}", quoted("2026-12-19T12:00:00+03:00")) << true;
    // In a raw literal the backslashes reach the body, so these are JSON escapes. They are
    // accepted because greetingText is not part of the envelope; the escaped time stamp further
    // down is turned down.
    QTest::newRow("escaped texts outside the key")
        << message(R"({"greetingText":"\"quoted\" \\ \/ \b\f\n\r\t \u0416"})") << true;
    // An ordinary literal is needed here, as \x must become real bytes: F0 9F 8D 95 is U+1F355.
    // The same character written as an escaped surrogate pair is not vouched for, see the row
    // below.
    QTest::newRow("four-byte UTF-8") << message("{\"greetingText\":\"\xf0\x9f\x8d\x95\"}") << true;
    // U+FFFF twice, once as the bytes EF BF BF and once as a JSON escape; the doubled backslash
    // leaves a single one in the body.
    QTest::newRow("noncharacters") << message("{\"greetingText\":\"\xef\xbf\xbf\\uffff\"}") << true;
    QTest::newRow("whole number as a fraction")
        << message(R"({"order":{"loyalty":{"clientPointsTotal":12.9}}})") << true;
    // Decimals given as texts follow looser rules than JSON numbers: a plus sign, leading zeros
    // and a point with digits on one side only are all taken. The bare numbers 01 and 1. are
    // refused below.
    QTest::newRow("decimal texts in every plain form") << message(
        R"({"order":{"discountAmount":"-0012.5000","orderItems":[{"primary":)"
        R"({"price":"+3","cost":".5","quantity":"5.","modifiers":[{"cost":"1e-7"}]}}]}})")
                                                       << true;

    // What the full read refuses.
    QTest::newRow("empty body") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("order") << false;
    // The last three bytes are the closing quote of the time stamp and two braces, so the body
    // ends inside a text.
    QTest::newRow("cut short") << message(full).chopped(3) << false;
    QTest::newRow("garbage after it") << message("{}") + "x" << false;
    QTest::newRow("two objects") << message("{}") + "{}" << false;
    QTest::newRow("a list") << "[" + message("{}") + "]" << false;
    QTest::newRow("trailing comma in an object") << message(R"({"orderOpened":true,})") << false;
    QTest::newRow("trailing comma in a list")
        << message(R"({"greetingPromoImages":["a",]})") << false;
    QTest::newRow("payload missing")
        << QByteArray(R"({"method":"create_task","data":{"method":"gs_update_context",)"
                      R"("created_at":"2026-12-19T12:00:00"}})")
        << false;
    QTest::newRow("payload null") << message("null") << false;
    QTest::newRow("payload a list") << message("[]") << false;
    QTest::newRow("method not a text")
        << QByteArray(R"({"method":5,"data":{"method":"gs_update_context","payload":{},)"
                      R"("created_at":"2026-12-19T12:00:00"}})")
        << false;
    QTest::newRow("time stamp not a date") << message("{}", quoted("yesterday")) << false;
    QTest::newRow("time stamp a number") << message("{}", "5") << false;
    // The replace works on the exact wording that message() produces. If that wording changes,
    // nothing is replaced, the intact body is vouched for and the row fails.
    QTest::newRow("relative expiration a text")
        << message("{}").replace("\"relative_expiration\":60", "\"relative_expiration\":\"60\"")
        << false;
    // 1e19 is a valid double but lies above the largest signed 64-bit integer, about 9.2e18.
    QTest::newRow("relative expiration out of range")
        << message("{}").replace("\"relative_expiration\":60", "\"relative_expiration\":1e19")
        << false;
    QTest::newRow("terminal id a number")
        << message("{}").replace("\"terminal_id\":\"screen-1\"", "\"terminal_id\":1") << false;
    QTest::newRow("unknown rounding rule") << message(R"({"roundingRule":"down"})") << false;
    QTest::newRow("cost that is no number")
        << message(R"({"order":{"orderItems":[{"primary":{"cost":"abc"}}]}})") << false;
    QTest::newRow("cost with a comma")
        << message(R"({"order":{"orderItems":[{"primary":{"cost":"1,5"}}]}})") << false;
    QTest::newRow("decimal text too large")
        << message(R"({"order":{"discountAmount":"1e99999"}})") << false;
    // A double ends near 1.8e308, so 1e400 has no finite value. The next two rows show that the
    // range counts in unknown fields too, and at the small end, where 1e-400 is below the least
    // positive double.
    QTest::newRow("number too large for a double")
        << message(R"({"order":{"discountAmount":1e400}})") << false;
    QTest::newRow("number too large, in an unknown field") << message(R"({"x":-1e400})") << false;
    QTest::newRow("number too small for a double") << message(R"({"x":1e-400})") << false;
    QTest::newRow("leading zero") << message(R"({"x":01})") << false;
    QTest::newRow("point without digits") << message(R"({"x":1.})") << false;
    QTest::newRow("bare minus") << message(R"({"x":-})") << false;
    QTest::newRow("not UTF-8") << message("{\"greetingText\":\"\xff\xfe\"}") << false;
    // C0 AF spells the slash, 0x2F, in two bytes where one is enough, which UTF-8 forbids. In the
    // next row ED A0 80 would be U+D800, a surrogate, which is equally forbidden.
    QTest::newRow("overlong UTF-8") << message("{\"greetingText\":\"\xc0\xaf\"}") << false;
    QTest::newRow("UTF-8 surrogate") << message("{\"greetingText\":\"\xed\xa0\x80\"}") << false;
    // D0 opens a two-byte character, but the closing quote follows in place of its second byte.
    QTest::newRow("UTF-8 cut short") << message("{\"greetingText\":\"\xd0\"}") << false;
    QTest::newRow("unknown escape") << message(R"({"greetingText":"\q"})") << false;
    QTest::newRow("short unicode escape") << message(R"({"greetingText":"\u12"})") << false;
    // Seventy lists inside the three objects around "x" make 73 levels.
    QTest::newRow("nested too deep")
        << message("{\"x\":" + QByteArray(70, '[') + QByteArray(70, ']') + "}") << false;
    // A null is fine for the list as a whole, as in "nulls everywhere", but not for an element of
    // it; the tags in the next row follow the same rule.
    QTest::newRow("order line null") << message(R"({"order":{"orderItems":[null]}})") << false;
    QTest::newRow("tag null") << message(
        R"({"order":{"loyalty":{"promotions":[{"tags":[null]}]}}})")
                              << false;

    // Readable, but not certain enough to be left out as superseded: read in full instead.
    QTest::newRow("no time stamp") << message("{}", "null") << false;
    QTest::newRow("another task method")
        << message("{}").replace("gs_update_context", "gs_other") << false;
    QTest::newRow("a configuration update")
        << QByteArray(R"({"method":"update_config","data":{"terminal_id":"s","key":"k"}})")
        << false;
    QTest::newRow("a field given twice")
        << message(R"({"orderOpened":true,"orderOpened":false})") << false;
    // The name decodes to "order" with a blank at its end, which is just an unknown field; the
    // escape in the name is enough to withhold the key.
    QTest::newRow("an escaped field name") << message(R"({"order\u0020":{}})") << false;
    QTest::newRow("an escaped time stamp")
        << message("{}", R"("2026-12-19T12:00:00\u002e250")") << false;
    // Here \t is a real tab byte in the body, unlike the two-character escape that is accepted in
    // "escaped texts outside the key".
    QTest::newRow("a control character in a text") << message("{\"x\":\"a\tb\"}") << false;
    QTest::newRow("an escaped surrogate pair") << message(R"({"x":"\ud83c\udf55"})") << false;
    QTest::newRow("an escaped NUL") << message(R"({"x":"\u0000"})") << false;
    QTest::newRow("a byte-order mark") << "\xef\xbb\xbf" + message("{}") << false;
    // The text alone is kMaxBytes long, so the envelope around it takes the body over the limit.
    QTest::newRow("more than the listener reads")
        << message("{\"x\":\"" + QByteArray(ContextMessageScan::kMaxBytes, 'a') + "\"}") << false;
}

void TestContextMessageScan::vouchesOnlyForWhatTheFullReadTakes()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, vouched);

    // The :: is needed because QFETCH declares a local bool that hides the function of the same
    // name.
    QCOMPARE(::vouched(body), vouched);
    // Rows expecting false stop at the comparison above: a turned-down body may be readable or
    // not.
    if (vouched)
        QVERIFY(fullReadTakes(body));
}

// Each kind fits some fields and not others. 1e300, for instance, is a valid double far beyond
// every integer type, and the list holding an empty object is a list of records with all fields
// absent.
void TestContextMessageScan::everyFieldOfEveryRecordIsChecked_data()
{
    QTest::addColumn<QJsonValue>("replacement");
    QTest::newRow("a whole number") << QJsonValue(5);
    QTest::newRow("a fraction") << QJsonValue(2.5);
    QTest::newRow("a huge number") << QJsonValue(1e300);
    QTest::newRow("a decimal text") << QJsonValue(QStringLiteral("12.50"));
    QTest::newRow("a text") << QJsonValue(QStringLiteral("x"));
    QTest::newRow("a rounding rule") << QJsonValue(QStringLiteral("Down"));
    QTest::newRow("a boolean") << QJsonValue(true);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("an empty list") << QJsonValue(QJsonArray());
    QTest::newRow("a list of texts") << QJsonValue(QJsonArray { QStringLiteral("x") });
    QTest::newRow("a list of objects") << QJsonValue(QJsonArray { QJsonObject() });
    QTest::newRow("an empty object") << QJsonValue(QJsonObject());
}

// Each value of a context that sets every field, replaced by a value of each kind: the scan
// and the full read agree on every one, so a field whose type rule differs shows here.
void TestContextMessageScan::everyFieldOfEveryRecordIsChecked()
{
    QFETCH(QJsonValue, replacement);

    // A sample that failed to parse would leave the walk with nothing to visit, hence the check
    // that follows.
    const QJsonObject envelope = QJsonDocument::fromJson(message(kFullContext)).object();
    QVERIFY(!envelope.isEmpty());
    int bodies = 0;
    int taken = 0;
    eachValueReplaced(
        envelope, replacement, [](const QJsonValue &value) { return value; },
        [&](const QJsonValue &changed) {
            // Writing the object out again sorts its keys and indents it, so the scan meets "data"
            // before "method" and blanks between tokens, unlike in the bodies from message().
            const QByteArray body = QJsonDocument(changed.toObject()).toJson();
            const bool read = fullReadTakes(body);
            // The envelope's own fields decide whether there is a key at all.
            const QJsonObject data = changed[QLatin1String("data")].toObject();
            // With "data" replaced by 5, toObject() gives an empty object and the comparisons
            // fail. With "created_at" replaced by null the body has no key however well it reads,
            // so the scan must turn it down.
            const bool keyed = changed[QLatin1String("method")] == QLatin1String("create_task")
                && data[QLatin1String("method")] == QLatin1String("gs_update_context")
                && data[QLatin1String("created_at")] == QLatin1String(kCreatedAt);
            ++bodies;
            taken += read;
            // QFAIL returns from the lambda only: the test is marked as failed, but the walk goes
            // on to the next body.
            if (vouched(body) != (read && keyed))
                QFAIL(qPrintable(QStringLiteral("scan and read disagree on ") + body));
        });
    // The context has some 90 values; each replacement gives a body for each.
    QVERIFY2(bodies > 80, qPrintable(QString::number(bodies)));
    // If both sides refused everything they would agree on every body and prove nothing, so each
    // replacement has to be readable in at least one place.
    QVERIFY(taken > 0);
}

// Compares the key itself, not just the yes or no. The sample has "screen-1" as addressee and
// "pos-1" as the context's terminal, so a mix-up of the two would show.
void TestContextMessageScan::envelopeIsTheFullReadsOwn()
{
    const QByteArray body = message(kFullContext);
    const std::optional<ContextMessageScan::Envelope> envelope = ContextMessageScan::scan(body);
    QVERIFY(envelope);
    const RabbitMessage read = RabbitMessage::fromJsonBytes(body);
    const CreateTaskData *task = read.createTaskData();
    // The lines below go through this pointer, so the test has to stop here if the message was
    // read as something other than a task.
    QVERIFY(task);
    QCOMPARE(QString::fromUtf8(envelope->terminalId), task->terminalId);
    QCOMPARE(QString::fromUtf8(envelope->componentKey), task->componentKey);
    QCOMPARE(QString::fromUtf8(envelope->contextTerminalId), *task->payload.terminalId);
    QCOMPARE(QString::fromUtf8(envelope->orderId), task->payload.order->id);
    QCOMPARE(envelope->createdAtMicros, task->createdAt->microsSinceEpoch());

    // Absent addressee, terminal and order are empty, as the full read's defaults.
    const std::optional<ContextMessageScan::Envelope> bare = ContextMessageScan::scan(
        R"({"data":{"payload":{"order":null},"method":"gs_update_context",)"
        R"("created_at":"2026-12-19T12:00:01Z"},"method":"create_task"})");
    // This body has "method" after "data" and after "payload", so the key may not depend on the
    // method being seen first.
    QVERIFY(bare);
    QVERIFY(bare->terminalId.isEmpty() && bare->componentKey.isEmpty());
    QVERIFY(bare->contextTerminalId.isEmpty() && bare->orderId.isEmpty());
    QCOMPARE(bare->createdAtMicros,
             IsoDateTime::parse(u"2026-12-19T12:00:01Z")->microsSinceEpoch());
}

// Bodies damaged at random (bytes changed, dropped, added, the end cut off): whatever the scan
// vouches for, the full read takes.
void TestContextMessageScan::damagedBodiesAreNeverVouchedFor()
{
    const QByteArray original = message(kFullContext);
    const QByteArray alphabet = QByteArray("{}[]\",:\\.-+eE0159 nultrfaxu\t\x7f\x80\xbf\xd0\xff");
    // A fixed seed gives the same 3000 bodies on every run, so a failure can be repeated.
    QRandomGenerator random(20261219);
    int vouchedFor = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray body = original;
        const int changes = 1 + random.bounded(3);
        // One to three changes are made, fewer if a cut at position 0 empties the body, since then
        // no position is left to choose.
        for (int c = 0; c < changes && !body.isEmpty(); ++c) {
            const qsizetype at = random.bounded(body.size());
            const char byte = alphabet.at(random.bounded(alphabet.size()));
            switch (random.bounded(4)) {
            case 0:
                body[at] = byte;
                break;
            case 1:
                // Drops one to four bytes; QByteArray stops at the end of the body if fewer
                // remain.
                body.remove(at, 1 + random.bounded(4));
                break;
            case 2:
                body.insert(at, byte);
                break;
            default:
                body.truncate(at);
                break;
            }
        }
        // Only a vouched body is checked against the full read. A refused one is just counted,
        // because turning down a readable body is allowed.
        if (vouched(body)) {
            ++vouchedFor;
            if (!fullReadTakes(body))
                QFAIL(qPrintable(QStringLiteral("vouched for an unreadable body: ")
                                 + QString::fromUtf8(body.toPercentEncoding("{}[]\":,"))));
        } else {
            ++refused;
        }
    }
    // Both kinds were met: damage inside texts leaves many bodies readable.
    QVERIFY2(vouchedFor > 100 && refused > 100,
             qPrintable(QStringLiteral("%1 / %2").arg(vouchedFor).arg(refused)));
}

GS_TEST_MAIN(TestContextMessageScan)
#include "tst_ContextMessageScan.moc"
