/*
 * Checks how an AppContext is read from JSON bytes, written back as text and used for totals,
 * flags and equality. Tests build JSON in memory and pass it through read(), or through
 * failurePath() when a JsonReadError is expected, then compare members, the error path or the
 * rewritten text. Table-driven tests take their rows from the slot of the same name ending in
 * _data. The tests share the small builder helpers and two constant texts, the full input and its
 * expected output, which must be changed together. No test depends on another having run first.
 */
#include "AppContext.h"
#include "DecimalConverter.h"
#include "JsonReadError.h"
#include "TestMain.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// A JsonReadError from fromJsonBytes passes straight through. A test that calls this directly
// therefore expects good input; tests of bad input go through failurePath().
AppContext read(const QByteArray &json)
{
    return AppContext::fromJsonBytes(json);
}

// Builds the decimal from text, not from a double, so dec("0.1") is exactly one tenth and the
// totals can be compared digit by digit. Text that does not parse throws and ends the test.
Decimal dec(const char *text)
{
    return Decimal::parseOrThrow(QString::fromLatin1(text));
}

// The path a failed read names, or "(no error)" when it succeeded.
QString failurePath(const QByteArray &json, QString *text = nullptr)
{
    // The parsed context is thrown away, since only the outcome matters here. Just JsonReadError
    // is caught: an exception of another type leaves this function and is not mistaken for a
    // reported read failure.
    try {
        read(json);
    } catch (const JsonReadError &error) {
        // The message is handed out only on failure. On success the caller's string keeps its old
        // value, which is why badInput() can check that it is no longer empty.
        if (text)
            *text = error.text();
        return error.path();
    }
    // An empty path is a real result, meaning that the document as a whole was refused. Success
    // needs a text of its own, or a bad document that was wrongly accepted would pass the rows
    // that expect an empty path.
    return QStringLiteral("(no error)");
}

// The argument order is cost, price, quantity. Totals are built from cost alone, so the order
// total rows pass odd prices and quantities to show that they have no effect: modifier("10",
// "999", "3") must add 10, not 30 or 999.
ModifierItem modifier(const char *cost, const char *price = "0", const char *quantity = "1")
{
    ModifierItem m;
    m.name = QStringLiteral("mod");
    m.cost = dec(cost);
    m.price = dec(price);
    m.quantity = dec(quantity);
    return m;
}

// The modifiers are taken by value and moved into the item. With the fixed quantity of 7,
// product("100") would give 700 if a total ever multiplied cost by quantity, so such a change
// shows up at once in orderTotal().
ProductItem product(const char *cost, QList<ModifierItem> modifiers = {})
{
    ProductItem p;
    p.name = QStringLiteral("dish");
    p.cost = dec(cost);
    p.price = dec("999"); // display values must not reach any total
    p.quantity = dec("7");
    p.modifiers = std::move(modifiers);
    return p;
}

// Repeats the opening text and then the closing text: nested(2, "[", "]") gives "[[]]". With an
// object opener such as {"a": the innermost key is left without a value, so the caller must
// replace that innermost piece with {} to get valid JSON.
QByteArray nested(int depth, const QByteArray &open, const QByteArray &close)
{
    return open.repeated(depth) + close.repeated(depth);
}

// A context that sets every field to a non-default value.
// One raw literal per line: moc cannot read raw literals that span lines.
const char *fullContext
    = R"({)"
      R"(  "terminalId": "t-1", "greetingText": "Hello", "greetingLogoImage": "http://x/logo.png",)"
      R"(  "roundingRule": "Up", "greetingPromoImages": ["http://x/1.png", "http://x/2.png"],)"
      R"(  "currentIikoScreen": "OrderPayScreen", "orderOpened": true,)"
      R"(  "order": {)"
      R"(    "orderItems": [)"
      R"(      {"itemType": 2,)"
      R"(       "primary": {"name": "Soup", "quantity": 2, "price": "150.50", "cost": 301,)"
      R"(                   "modifiers": [{"name": "Cream", "quantity": 1, "price": 20, "cost": 20}]},)"
      R"(       "secondary": {"name": "Bread", "quantity": 1, "price": 0, "cost": 0.5, "modifiers": []},)"
      R"(       "modifiers": [{"name": "Hot", "quantity": 1, "price": 0, "cost": 0}]})"
      R"(    ],)"
      R"(    "id": "o-1", "number": "42",)"
      R"(    "loyalty": {)"
      R"(      "recommendations": [{"name": "Cake", "tags": ["sweet"], "imageUrl": "http://x/c.png",)"
      R"(                           "price": 99.9, "weight": "150", "weightType": "g"}],)"
      R"(      "promotions": [{"name": "2 for 1", "tags": ["hot", "new"], "imageUrl": "http://x/p.png"}],)"
      R"(      "anonymousGreetingText": "Join", "anonymousLoyaltyText": "Points", "anonymousQrData": "qr",)"
      R"(      "clientGreetingMessage": "Hi", "clientPointsTotal": 500, "clientPointsAvailable": 450,)"
      R"(      "orderPointsSpent": 12.5, "orderPointsEarned": 30, "promotionsApplied": 1,)"
      R"(      "bonusEarnEnabled": true, "loyaltyEnabled": true)"
      R"(    },)"
      R"(    "client": {"name": "Ann", "surname": "Lee", "phoneNumber": "+7900", "cardNumber": "123",)"
      R"(               "imageUrl": "http://x/a.png"},)"
      R"(    "discountAmount": "10.00", "status": "Closed")"
      R"(  })"
      R"(})";

// The same context as written: keys in record order, decimals as canonical text.
const char *fullContextWritten
    = R"({"terminalId":"t-1","greetingText":"Hello","greetingLogoImage":"http://x/logo.png",)"
      R"("roundingRule":"Up","greetingPromoImages":["http://x/1.png","http://x/2.png"],)"
      R"("currentIikoScreen":"OrderPayScreen","orderOpened":true,"order":{"orderItems":[)"
      R"({"itemType":2,"primary":{"name":"Soup","quantity":"2","price":"150.5","cost":"301",)"
      R"("modifiers":[{"name":"Cream","quantity":"1","price":"20","cost":"20"}]},)"
      R"("secondary":{"name":"Bread","quantity":"1","price":"0","cost":"0.5","modifiers":[]},)"
      R"("modifiers":[{"name":"Hot","quantity":"1","price":"0","cost":"0"}]}],)"
      R"("id":"o-1","number":"42","loyalty":{"recommendations":[{"name":"Cake","tags":["sweet"],)"
      R"("imageUrl":"http://x/c.png","price":"99.9","weight":"150","weightType":"g"}],)"
      R"("promotions":[{"name":"2 for 1","tags":["hot","new"],"imageUrl":"http://x/p.png"}],)"
      R"("anonymousGreetingText":"Join","anonymousLoyaltyText":"Points","anonymousQrData":"qr",)"
      R"("clientGreetingMessage":"Hi","clientPointsTotal":500,"clientPointsAvailable":450,)"
      R"("orderPointsSpent":12.5,"orderPointsEarned":30,"promotionsApplied":1,)"
      R"("bonusEarnEnabled":true,"loyaltyEnabled":true},)"
      R"("client":{"name":"Ann","surname":"Lee","phoneNumber":"+7900","cardNumber":"123",)"
      R"("imageUrl":"http://x/a.png"},"discountAmount":"10","status":"Closed"}})";

} // namespace

// Lets a list of order items be a column type, as orderTotal_data() and orderTotal() use it. It
// stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(QList<OrderItem>)

class TestAppContext : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots through the meta-object and runs them in the order declared. A slot
    // whose name ends in _data is not run as a test itself; it fills the table for the slot
    // without that ending, so the two names must match exactly.
    void emptyContext();
    void nullsTakeDefaults();
    void emptyOrder();
    void keysAreCaseSensitive();
    void fullContextReadsEveryField();
    void writerKeyOrderAndPresence();
    void roundTrip();

    void decimalForms_data();
    void decimalForms();
    void wholeNumbersAndFractions_data();
    void wholeNumbersAndFractions();
    void roundingRule_data();
    void roundingRule();

    void readFailures_data();
    void readFailures();
    void badInput_data();
    void badInput();
    void hugeDecimalIsExact();
    void decimalReadAgreesWithConverter();

    void orderTotal_data();
    void orderTotal();
    void productTotalsAndEmptiness_data();
    void productTotalsAndEmptiness();
    void flags_data();
    void flags();
    void equalityByText();
};

// Sets the base line that other tests compare against: an empty object is a valid context. The
// nullable members stay unset, while the rounding rule and the image list have defaults of their
// own.
void TestAppContext::emptyContext()
{
    const AppContext context = read("{}");
    QVERIFY(!context.terminalId);
    QVERIFY(!context.greetingText);
    QVERIFY(!context.greetingLogoImage);
    QVERIFY(!context.currentIikoScreen);
    QVERIFY(!context.orderOpened);
    QVERIFY(!context.order);
    QCOMPARE(context.roundingRule, RoundingRule::down);
    QVERIFY(context.greetingPromoImages.isEmpty());
    // The defaults are written out even though the input did not have them, and the unset members
    // leave no key behind, not even a null. Hence two keys and no more.
    QCOMPARE(context.toJsonString(),
             QStringLiteral(R"({"roundingRule":"Down","greetingPromoImages":[]})"));
}

// An explicit null must give the same result as a missing key, at each level of the document. The
// checks go from the context down to the order, its loyalty block and a single order item.
void TestAppContext::nullsTakeDefaults()
{
    const AppContext context = read(R"({"terminalId":null,"greetingText":null,
        "greetingLogoImage":null,"roundingRule":null,"greetingPromoImages":null,
        "currentIikoScreen":null,"orderOpened":null,"order":null})");
    // Comparing the written text covers the members in one step, but an unset member is simply not
    // in that text. The checks below therefore test some nullable members directly as well.
    QCOMPARE(context.toJsonString(), read("{}").toJsonString());

    // The order is copied out of the context, because the context returned by read() is gone at
    // the end of this statement. A reference into it would dangle. The same holds for the loyalty
    // block and the order item below.
    const Order order = read(R"({"order":{"orderItems":null,"id":null,"number":null,
        "loyalty":null,"client":null,"discountAmount":null,"status":null}})")
                            .order.value();
    QCOMPARE(order.toJsonString(), read(R"({"order":{}})").order->toJsonString());
    QVERIFY(!order.number);
    QVERIFY(!order.client);

    const Loyalty loyalty = read(R"({"order":{"loyalty":{"recommendations":null,
        "promotions":null,"anonymousQrData":null,"clientPointsTotal":null,
        "orderPointsSpent":null,"loyaltyEnabled":null}}})")
                                .order->loyalty;
    QCOMPARE(loyalty.toJsonString(), Loyalty().toJsonString());

    const OrderItem item = read(R"({"order":{"orderItems":[{"itemType":null,"primary":null,
        "secondary":null,"modifiers":null}]}})")
                               .order->orderItems.at(0);
    QVERIFY(!item.secondary);
    // A null primary gives a default product and not an absent one, unlike the secondary product
    // checked just above, which stays unset.
    QCOMPARE(item.primary.toJsonString(), ProductItem().toJsonString());
}

// An order that is present but empty differs from no order at all: the member is set, and its
// parts take their defaults.
void TestAppContext::emptyOrder()
{
    const AppContext context = read(R"({"order":{}})");
    // QVERIFY returns from the test when it fails, so the dereference that follows is not reached
    // without an order.
    QVERIFY(context.order);
    const Order &order = *context.order;
    QCOMPARE(order.id, QString());
    QCOMPARE(order.status, QString());
    QVERIFY(order.orderItems.isEmpty());
    QCOMPARE(order.discountAmount, Decimal(0));
    const Loyalty &loyalty = order.loyalty;
    QVERIFY(loyalty.recommendations.isEmpty());
    QVERIFY(loyalty.promotions.isEmpty());
    QCOMPARE(loyalty.anonymousQrData, QString());
    QCOMPARE(loyalty.clientPointsTotal, 0);
    QCOMPARE(loyalty.orderPointsSpent, 0.0);
    QVERIFY(!loyalty.bonusEarnEnabled);
    QVERIFY(!loyalty.loyaltyEnabled);
    // Pins the format of each kind of value. Whole points are written as 0, the spent points, a
    // double, as 0.0, and the discount, a decimal, as the quoted text "0". The unset number and
    // client have no key, while the empty id and status are written as "".
    QCOMPARE(order.toJsonString(),
             QStringLiteral(
                 R"({"orderItems":[],"id":"","loyalty":{"recommendations":[],"promotions":[],)"
                 R"("anonymousGreetingText":"","anonymousLoyaltyText":"","anonymousQrData":"",)"
                 R"("clientGreetingMessage":"","clientPointsTotal":0,"clientPointsAvailable":0,)"
                 R"("orderPointsSpent":0.0,"orderPointsEarned":0,"promotionsApplied":0,)"
                 R"("bonusEarnEnabled":false,"loyaltyEnabled":false},"discountAmount":"0",)"
                 R"("status":""})"));
}

// A key in the wrong case counts as unknown. It is skipped without an error, and the member keeps
// its default.
void TestAppContext::keysAreCaseSensitive()
{
    const AppContext context = read(R"({"TerminalId":"x","order":{"ID":"y","Status":"Closed"}})");
    QVERIFY(!context.terminalId);
    QCOMPARE(context.order->id, QString());
    // The status key is written "Status" here, so its value "Closed" never arrives and the order
    // does not count as paid.
    QVERIFY(!context.order->isPayed());
}

// Looks at a sample of members from each record, so a wrong one is named directly in the test
// output. The members not listed here are held in place by writerKeyOrderAndPresence(), which
// compares the complete written text.
void TestAppContext::fullContextReadsEveryField()
{
    const AppContext context = read(fullContext);
    QCOMPARE(context.terminalId, QStringLiteral("t-1"));
    QCOMPARE(context.greetingText, QStringLiteral("Hello"));
    QCOMPARE(context.greetingLogoImage, QStringLiteral("http://x/logo.png"));
    QCOMPARE(context.roundingRule, RoundingRule::up);
    QCOMPARE(context.greetingPromoImages,
             QStringList({ QStringLiteral("http://x/1.png"), QStringLiteral("http://x/2.png") }));
    QCOMPARE(context.orderOpened, true);
    const Order &order = context.order.value();
    QCOMPARE(order.number, QStringLiteral("42"));
    QCOMPARE(order.discountAmount, dec("10"));
    QCOMPARE(order.orderItems.size(), 1);
    const OrderItem &item = order.orderItems.at(0);
    QCOMPARE(item.itemType, 2);
    // The input has "150.50" as text and the other amounts in part as bare numbers. Decimals
    // compare by value, so the trailing zero makes no difference.
    QCOMPARE(item.primary.price, dec("150.5"));
    QCOMPARE(item.primary.modifiers.at(0).name, QStringLiteral("Cream"));
    QCOMPARE(item.secondary->cost, dec("0.5"));
    QCOMPARE(item.modifiers.at(0).name, QStringLiteral("Hot"));
    QCOMPARE(order.loyalty.recommendations.at(0).weightType, QStringLiteral("g"));
    QCOMPARE(order.loyalty.recommendations.at(0).price, dec("99.9"));
    QCOMPARE(order.loyalty.promotions.at(0).tags,
             QStringList({ QStringLiteral("hot"), QStringLiteral("new") }));
    QCOMPARE(order.loyalty.clientPointsAvailable, 450);
    QCOMPARE(order.loyalty.orderPointsSpent, 12.5);
    QCOMPARE(order.client->phoneNumber, QStringLiteral("+7900"));
    QCOMPARE(order.client->imageUrl, QStringLiteral("http://x/a.png"));
}

void TestAppContext::writerKeyOrderAndPresence()
{
    // An exact text comparison, so a new, renamed or moved key in the writer fails here until the
    // expected text is updated. It also shows the amounts changing form: the number 301 comes out
    // as "301", and "10.00" as "10".
    QCOMPARE(read(fullContext).toJsonString(), QString::fromLatin1(fullContextWritten));

    // Nullable fields are left out one by one, the rest stays in place.
    AppContext context = read(fullContext);
    context.terminalId.reset();
    context.order->number.reset();
    context.order->client.reset();
    context.order->orderItems[0].secondary.reset();
    // Four members are cleared at three levels: the context, its order and an order item. Their
    // key names occur nowhere else in the full text, so searching the whole text for each of them
    // is enough.
    const QString text = context.toJsonString();
    QVERIFY(!text.contains(QLatin1String("\"terminalId\"")));
    QVERIFY(!text.contains(QLatin1String("\"number\"")));
    QVERIFY(!text.contains(QLatin1String("\"client\"")));
    QVERIFY(!text.contains(QLatin1String("\"secondary\"")));
    // The next three checks look at the seams where a key was taken out. The text now opens with
    // greetingText, loyalty follows id directly, and discountAmount follows the closing brace of
    // loyalty, with no stray comma or null in between.
    QVERIFY(text.startsWith(QLatin1String(R"({"greetingText":"Hello",)")));
    QVERIFY(text.contains(QLatin1String(R"("id":"o-1","loyalty":{)")));
    QVERIFY(text.contains(QLatin1String(R"("loyaltyEnabled":true},"discountAmount":"10",)")));

    // orderOpened false is a value, not an absence.
    context.orderOpened = false;
    // Presence and value are separate for this flag. A writer that tested the value alone would
    // drop the key here, and a reader of the text could not tell "not opened" from "not known".
    QVERIFY(context.toJsonString().contains(QLatin1String(R"("orderOpened":false)")));
}

// Reading the writer's own output must give an equal context. This matters because the output is
// not the input: decimals come back as quoted text and unset keys are missing, so the reader has
// to accept both forms.
void TestAppContext::roundTrip()
{
    const AppContext first = read(fullContext);
    const AppContext second = read(JsonText::dumpBytes(first.toJson()));
    QCOMPARE(second.toJsonString(), first.toJsonString());
    QCOMPARE(second.order->getTotalPrice(), first.order->getTotalPrice());
    QCOMPARE(second.order->loyalty.orderPointsSpent, 12.5);

    // The same check for a context with nothing set, where the written text holds only the two
    // defaults.
    const AppContext empty = read(read("{}").toJsonString().toUtf8());
    QCOMPARE(empty.toJsonString(), read("{}").toJsonString());
}

// The value column holds raw JSON, so the inner quotes decide whether the reader sees a number or
// a text. The expected column is the canonical form: no trailing zeros, no exponent and no minus
// sign on zero.
void TestAppContext::decimalForms_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << QByteArray("5") << "5";
    QTest::newRow("fraction") << QByteArray("5.5") << "5.5";
    QTest::newRow("text with trailing zero") << QByteArray("\"5.50\"") << "5.5";
    QTest::newRow("text integer") << QByteArray("\"12\"") << "12";
    QTest::newRow("negative text") << QByteArray("\"-0.10\"") << "-0.1";
    QTest::newRow("exponent text") << QByteArray("\"1.5e2\"") << "150";
    QTest::newRow("exponent number") << QByteArray("2.5E-3") << "0.0025";
    QTest::newRow("tenth stays a tenth") << QByteArray("0.1") << "0.1";
    // This is 2^53 + 1, which a double cannot hold. A detour through double would give
    // 9007199254740992, so the row fails if the reader takes one.
    QTest::newRow("big integer") << QByteArray("9007199254740993") << "9007199254740993";
    QTest::newRow("null") << QByteArray("null") << "0";
    QTest::newRow("negative zero") << QByteArray("-0.0") << "0";
}

void TestAppContext::decimalForms()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    const Order order = read("{\"order\":{\"discountAmount\":" + value + "}}").order.value();
    QCOMPARE(order.discountAmount.toString(), expected);
    // The value is written in quotes even when it came in as a bare number: 5.5 goes in, and "5.5"
    // comes out.
    QVERIFY(
        order.toJsonString().contains(QStringLiteral("\"discountAmount\":\"%1\"").arg(expected)));

    // The same rule on every decimal field of every record.
    const QByteArray product = "{\"quantity\":" + value + ",\"price\":" + value
        + ",\"cost\":" + value + ",\"modifiers\":[{\"cost\":" + value + "}]}";
    // One document carries the value in six decimal fields: three of the product, one of its
    // modifier and two of a recommendation. A field that was read by another rule would differ
    // from the expected text below.
    const AppContext context = read("{\"order\":{\"orderItems\":[{\"primary\":" + product
                                    + "}],\"loyalty\":{\"recommendations\":[{\"price\":" + value
                                    + ",\"weight\":" + value + "}]}}}");
    const ProductItem &primary = context.order->orderItems.at(0).primary;
    QCOMPARE(primary.quantity.toString(), expected);
    QCOMPARE(primary.price.toString(), expected);
    QCOMPARE(primary.cost.toString(), expected);
    QCOMPARE(primary.modifiers.at(0).cost.toString(), expected);
    QCOMPARE(context.order->loyalty.recommendations.at(0).price.toString(), expected);
    QCOMPARE(context.order->loyalty.recommendations.at(0).weight.toString(), expected);
}

// Each value is read twice, once into the whole-number fields and once into orderPointsSpent, so a
// row lists the result for both. Whole numbers drop the fraction without rounding: 12.9 gives 12,
// and -12.9 gives -12, not -13.
void TestAppContext::wholeNumbersAndFractions_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("whole");
    QTest::addColumn<double>("fraction");

    QTest::newRow("12.9") << QByteArray("12.9") << qint64(12) << 12.9;
    QTest::newRow("-12.9 cut toward zero") << QByteArray("-12.9") << qint64(-12) << -12.9;
    QTest::newRow("integer") << QByteArray("7") << qint64(7) << 7.0;
    QTest::newRow("exponent") << QByteArray("1e3") << qint64(1000) << 1000.0;
    // The whole-number side must keep the last digit. The double side cannot: 9007199254740993
    // lies halfway between two doubles and becomes 9007199254740992.
    QTest::newRow("2^53+1 exact") << QByteArray("9007199254740993") << qint64(9007199254740993LL)
                                  << 9007199254740992.0;
}

void TestAppContext::wholeNumbersAndFractions()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, whole);
    QFETCH(double, fraction);

    const QByteArray keys[] = { "clientPointsTotal", "clientPointsAvailable", "orderPointsEarned",
                                "promotionsApplied" };
    for (const QByteArray &key : keys) {
        const Loyalty loyalty
            = read("{\"order\":{\"loyalty\":{\"" + key + "\":" + value + "}}}").order->loyalty;
        // Picks the member that belongs to the key just read. The last branch takes whatever is
        // left, so a key added to the list above needs a branch of its own, or it would be
        // compared with promotionsApplied.
        const qint64 got = key == "clientPointsTotal" ? loyalty.clientPointsTotal
            : key == "clientPointsAvailable"          ? loyalty.clientPointsAvailable
            : key == "orderPointsEarned"              ? loyalty.orderPointsEarned
                                                      : loyalty.promotionsApplied;
        QCOMPARE(got, whole);
    }
    const OrderItem item = read("{\"order\":{\"orderItems\":[{\"itemType\":" + value + "}]}}")
                               .order->orderItems.at(0);
    QCOMPARE(item.itemType, whole);

    const Loyalty loyalty
        = read("{\"order\":{\"loyalty\":{\"orderPointsSpent\":" + value + "}}}").order->loyalty;
    QCOMPARE(loyalty.orderPointsSpent, fraction);
}

// The rule column is an int, so the enum values are cast on the way in and again when they are
// compared. In rows where ok is false, the 0 and the empty string are fillers: the test returns
// before it uses them.
void TestAppContext::roundingRule_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("written");

    QTest::newRow("None") << QByteArray("\"None\"") << true << int(RoundingRule::none) << "None";
    QTest::newRow("Down") << QByteArray("\"Down\"") << true << int(RoundingRule::down) << "Down";
    QTest::newRow("Up") << QByteArray("\"Up\"") << true << int(RoundingRule::up) << "Up";
    QTest::newRow("null") << QByteArray("null") << true << int(RoundingRule::down) << "Down";
    // The names must match exactly. A different case, a blank or an empty text is an error and
    // does not fall back to Down; only null and a missing key do that.
    QTest::newRow("lower case") << QByteArray("\"down\"") << false << 0 << QString();
    QTest::newRow("upper case") << QByteArray("\"NONE\"") << false << 0 << QString();
    QTest::newRow("blank around") << QByteArray("\" Up\"") << false << 0 << QString();
    QTest::newRow("empty") << QByteArray("\"\"") << false << 0 << QString();
    QTest::newRow("number") << QByteArray("1") << false << 0 << QString();
    QTest::newRow("boolean") << QByteArray("true") << false << 0 << QString();
}

void TestAppContext::roundingRule()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(int, rule);
    QFETCH(QString, written);

    const QByteArray json = "{\"roundingRule\":" + value + "}";
    if (!ok) {
        QCOMPARE(failurePath(json), QStringLiteral("roundingRule"));
        return;
    }
    const AppContext context = read(json);
    QCOMPARE(int(context.roundingRule), rule);
    // Checks both directions of the name mapping, so that the name written for a rule is also the
    // name that reads back as the same rule.
    QCOMPARE(roundingRuleToWire(context.roundingRule), written);
    QCOMPARE(roundingRuleFromWire(written), context.roundingRule);
    QVERIFY(context.toJsonString().contains("\"roundingRule\":\"" + written + "\""));
}

// Each row has one wrong value and the path that must name it. Keys are joined by dots, and list
// positions count from 0 in square brackets, so order.orderItems[2].primary.cost is the cost of
// the third item's primary product.
void TestAppContext::readFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");

    QTest::newRow("string field holds a number")
        << QByteArray(R"({"terminalId":5})") << "terminalId";
    QTest::newRow("nullable string holds an object")
        << QByteArray(R"({"currentIikoScreen":{}})") << "currentIikoScreen";
    QTest::newRow("boolean holds a text")
        << QByteArray(R"({"orderOpened":"true"})") << "orderOpened";
    QTest::newRow("string list is a text")
        << QByteArray(R"({"greetingPromoImages":"a"})") << "greetingPromoImages";
    QTest::newRow("string list holds a number")
        << QByteArray(R"({"greetingPromoImages":["a",3]})") << "greetingPromoImages[1]";
    // Null is accepted in place of a whole list, as nullsTakeDefaults() shows, but not as an
    // element inside one. The same goes for order items a few rows below.
    QTest::newRow("string list holds null")
        << QByteArray(R"({"greetingPromoImages":[null]})") << "greetingPromoImages[0]";
    QTest::newRow("order is a list") << QByteArray(R"({"order":[]})") << "order";
    QTest::newRow("order items is an object")
        << QByteArray(R"({"order":{"orderItems":{}}})") << "order.orderItems";
    QTest::newRow("order item is a number")
        << QByteArray(R"({"order":{"orderItems":[{},1]}})") << "order.orderItems[1]";
    QTest::newRow("order item is null")
        << QByteArray(R"({"order":{"orderItems":[null]}})") << "order.orderItems[0]";
    // Two valid empty items come first, so the expected index is 2. A path that always said [0]
    // would pass a row with a single item.
    QTest::newRow("cost does not parse")
        << QByteArray(R"({"order":{"orderItems":[{},{},{"primary":{"cost":"abc"}}]}})")
        << "order.orderItems[2].primary.cost";
    QTest::newRow("cost with a comma")
        << QByteArray(R"({"order":{"orderItems":[{"primary":{"cost":"1,5"}}]}})")
        << "order.orderItems[0].primary.cost";
    QTest::newRow("decimal is a boolean")
        << QByteArray(R"({"order":{"orderItems":[{"primary":{"modifiers":[{"price":true}]}}]}})")
        << "order.orderItems[0].primary.modifiers[0].price";
    QTest::newRow("decimal is an object")
        << QByteArray(R"({"order":{"discountAmount":{}}})") << "order.discountAmount";
    // Text is limited in size too, though the limit is far above the range of a double:
    // decimalReadAgreesWithConverter() reads "1e10000", while "1e99999" is refused here.
    QTest::newRow("decimal text too large")
        << QByteArray(R"({"order":{"discountAmount":"1e99999"}})") << "order.discountAmount";
    QTest::newRow("decimal text with blanks")
        << QByteArray(R"({"order":{"discountAmount":" 5"}})") << "order.discountAmount";
    QTest::newRow("primary is a text")
        << QByteArray(R"({"order":{"orderItems":[{"primary":"Soup"}]}})")
        << "order.orderItems[0].primary";
    QTest::newRow("secondary is a list")
        << QByteArray(R"({"order":{"orderItems":[{"secondary":[]}]}})")
        << "order.orderItems[0].secondary";
    QTest::newRow("secondary modifier quantity")
        << QByteArray(
               R"({"order":{"orderItems":[{"secondary":{"modifiers":[{},{"quantity":[]}]}}]}})")
        << "order.orderItems[0].secondary.modifiers[1].quantity";
    QTest::newRow("line modifier is a text")
        << QByteArray(R"({"order":{"orderItems":[{"modifiers":["x"]}]}})")
        << "order.orderItems[0].modifiers[0]";
    // Whole-number fields do not accept text, unlike decimal fields, where "12" and 12 are the
    // same. The text value for clientPointsTotal further down is refused for the same reason.
    QTest::newRow("item type is a text")
        << QByteArray(R"({"order":{"orderItems":[{"itemType":"1"}]}})")
        << "order.orderItems[0].itemType";
    QTest::newRow("order number is a number")
        << QByteArray(R"({"order":{"number":42}})") << "order.number";
    QTest::newRow("status is a list")
        << QByteArray(R"({"order":{"status":["Closed"]}})") << "order.status";
    QTest::newRow("client is a text")
        << QByteArray(R"({"order":{"client":"Ann"}})") << "order.client";
    // The null name before it is fine and takes the default, so the path must name the phone
    // number and not the first unusual field of the client.
    QTest::newRow("client phone is a number")
        << QByteArray(R"({"order":{"client":{"name":null,"phoneNumber":79000000000}}})")
        << "order.client.phoneNumber";
    QTest::newRow("loyalty is a list")
        << QByteArray(R"({"order":{"loyalty":[]}})") << "order.loyalty";
    QTest::newRow("points are a text")
        << QByteArray(R"({"order":{"loyalty":{"clientPointsTotal":"12"}}})")
        << "order.loyalty.clientPointsTotal";
    // 1e300 is a valid double but far outside the 64-bit integer range, which ends near 9.2e18. It
    // has to be refused, since converting such a double to an integer is undefined in C++.
    QTest::newRow("points out of range")
        << QByteArray(R"({"order":{"loyalty":{"orderPointsEarned":1e300}}})")
        << "order.loyalty.orderPointsEarned";
    QTest::newRow("points spent is a text")
        << QByteArray(R"({"order":{"loyalty":{"orderPointsSpent":"1.5"}}})")
        << "order.loyalty.orderPointsSpent";
    QTest::newRow("flag is a number")
        << QByteArray(R"({"order":{"loyalty":{"bonusEarnEnabled":1}}})")
        << "order.loyalty.bonusEarnEnabled";
    QTest::newRow("promotion is a list")
        << QByteArray(R"({"order":{"loyalty":{"promotions":[[]]}}})")
        << "order.loyalty.promotions[0]";
    QTest::newRow("promotion tag is a number")
        << QByteArray(R"({"order":{"loyalty":{"promotions":[{"tags":["a",1]}]}}})")
        << "order.loyalty.promotions[0].tags[1]";
    QTest::newRow("recommendation weight")
        << QByteArray(R"({"order":{"loyalty":{"recommendations":[{},{"weight":"heavy"}]}}})")
        << "order.loyalty.recommendations[1].weight";
    QTest::newRow("recommendation weight type")
        << QByteArray(R"({"order":{"loyalty":{"recommendations":[{"weightType":1}]}}})")
        << "order.loyalty.recommendations[0].weightType";
}

void TestAppContext::readFailures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);

    QString text;
    QCOMPARE(failurePath(json, &text), path);
    // The message starts with the same path that the error reports, followed by a colon and a
    // space, so a log line alone is enough to find the field.
    QVERIFY2(text.startsWith(path + QStringLiteral(": ")), qPrintable(text));
}

// An empty path in a row means that the document was refused as a whole, before any field was
// reached. The last rows do have a path: there the JSON itself is well formed and a single field
// is wrong.
void TestAppContext::badInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");

    QTest::newRow("empty body") << QByteArray() << QString();
    QTest::newRow("blanks only") << QByteArray(" \n\t ") << QString();
    QTest::newRow("not JSON") << QByteArray("order") << QString();
    QTest::newRow("cut short") << QByteArray(R"({"order":{"orderItems":[)") << QString();
    QTest::newRow("a list") << QByteArray("[{}]") << QString();
    QTest::newRow("null") << QByteArray("null") << QString();
    QTest::newRow("a text") << QByteArray("\"{}\"") << QString();
    // The bytes 0xff and 0xfe never occur in UTF-8. The document must be refused, not read with
    // replacement characters in the terminal id.
    QTest::newRow("not UTF-8") << QByteArray("{\"terminalId\":\"\xff\xfe\xc3\"}") << QString();
    // 0xc0 0xaf is an overlong form of the slash, which UTF-8 forbids. The key is unknown to the
    // reader and would otherwise be skipped, so this row shows that the encoding is checked for
    // the whole document.
    QTest::newRow("not UTF-8 in a key") << QByteArray("{\"\xc0\xaf\":1}") << QString();
    // As a bare number, 1e400 is above the largest double, about 1.8e308, and fails as a document
    // error without a path. The quoted "1e99999" in readFailures_data() fails later, at its field,
    // and so has one.
    QTest::newRow("number too large for a double")
        << QByteArray(R"({"order":{"discountAmount":1e400}})") << QString();
    QTest::newRow("nesting beyond the parser's limit")
        << "{\"order\":" + nested(100000, "[", "]") + "}" << QString();
    // The nested objects end in {"a":}, which is not valid JSON. Replacing that innermost piece
    // with {} makes the depth the only thing wrong; without it the row would fail for its syntax
    // and prove nothing about nesting.
    QTest::newRow("deep objects beyond the parser's limit")
        << nested(5000, "{\"a\":", "}").replace(QByteArray("{\"a\":}"), QByteArray("{}"))
        << QString();
    // Nesting within the reader's depth limit: the wrong type is named by its path.
    QTest::newRow("deep nesting where a text belongs")
        << "{\"order\":{\"orderItems\":[{\"primary\":{\"name\":" + nested(20, "[", "]") + "}}]}}"
        << "order.orderItems[0].primary.name";
    // The innermost {"x":} is replaced with {} for the same reason as above. Here the text has to
    // parse, because the row expects an error at the field and not for the whole document.
    QTest::newRow("deep nesting where a decimal belongs") << "{\"order\":{\"discountAmount\":"
            + nested(20, "{\"x\":", "}").replace("{\"x\":}", "{}") + "}}"
                                                          << "order.discountAmount";
    // -1e19 is below the smallest 64-bit integer, about -9.2e18, so this covers the negative end
    // of the range.
    QTest::newRow("huge whole number")
        << QByteArray(R"({"order":{"loyalty":{"promotionsApplied":-1e19}}})")
        << "order.loyalty.promotionsApplied";
}

void TestAppContext::badInput()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);

    QString text;
    QCOMPARE(failurePath(json, &text), path);
    // Together with the path check this makes sure that a failure carries a message as well.
    // Errors without a path use a dollar sign in its place, as checked next.
    QVERIFY(!text.isEmpty());
    if (path.isEmpty())
        QVERIFY2(text.startsWith(QLatin1String("$: ")), qPrintable(text));
}

void TestAppContext::hugeDecimalIsExact()
{
    // 1e308 is a finite double: as a decimal it is a 1 and 308 zeros, not an error.
    const Order order
        = read(
              R"({"order":{"discountAmount":1e308,"orderItems":[{"primary":{"cost":"-1.5e308"}}]}})")
              .order.value();
    QCOMPARE(order.discountAmount.toString(), QStringLiteral("1") + QString(308, QLatin1Char('0')));
    // The cost comes in as text and the discount as a number, so both ways into a decimal are
    // covered at this size. The discount is not part of the total: subtracting it would give
    // -2.5e308 and not -1.5e308.
    QCOMPARE(order.getTotalPrice().toString(),
             QStringLiteral("-15") + QString(307, QLatin1Char('0')));
    // The largest finite double also reads, and the round trip keeps every digit.
    const Order largest
        = read(R"({"order":{"discountAmount":1.7976931348623157e308}})").order.value();
    // The value is a whole number just under 1.8 times 10^308, so it has 308 + 1 digits and no
    // fraction.
    QCOMPARE(largest.discountAmount.toString().size(), 309);
    // The reader starts at a context, so the order is wrapped in an object under the key "order"
    // before it is dumped. orderTotal() does the same.
    const Order again
        = read(JsonText::dumpBytes(OrderedJson { { "order", largest.toJson() } })).order.value();
    QCOMPARE(again.discountAmount, largest.discountAmount);
}

void TestAppContext::decimalReadAgreesWithConverter()
{
    // The reader takes a shortcut for short decimals; it must give what the converter gives.
    QJsonArray values;
    // Spellings at the edges of a shortcut: signs, leading zeros, a missing digit on one side of
    // the point, and exponents. The long ones have 18 or 19 digits, close to what 64 bits can
    // hold; without its point, the -922337203685477580.7 has exactly the digits of the largest
    // signed 64-bit integer.
    const char *texts[] = { "007.50",
                            "+3",
                            ".5",
                            "5.",
                            "-0",
                            "1e-7",
                            "2.5E+3",
                            "123456789012345678",
                            "1234567890123456789",
                            "0.000000000000000001",
                            "99999999999999999.9",
                            "-922337203685477580.7",
                            "1e10000",
                            "1e-10000" };
    for (const char *text : texts)
        values.append(QString::fromLatin1(text));
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator random(20240501);
    for (int i = 0; i < 2000; ++i) {
        const double mantissa = random.generateDouble() * 2 - 1;
        // The factor is from -1 up to, but not including, 1, and the exponent runs from -30 to 29,
        // because the upper bound is excluded. This gives long fractions of both signs over a wide
        // range of sizes.
        values.append(mantissa * std::pow(10.0, random.bounded(-30, 30)));
        values.append(std::round(mantissa * 1e6) / 100.0); // prices with cents
    }
    // The smallest positive double and the most negative finite one close the range that a JSON
    // number can bring in.
    values.append(5e-324);
    values.append(-1.7976931348623157e308);
    for (const QJsonValue &value : std::as_const(values)) {
        QJsonObject object;
        object.insert(QStringLiteral("v"), value);
        const Decimal expected = DecimalConverter::fromJson(value);
        const Decimal got = JsonReader(object).decimal(QLatin1StringView("v"));
        // The text comparison would show a difference in the stored form, such as an extra zero,
        // that equality by value could hide. The equality check after it covers the comparison
        // operator.
        QCOMPARE(got.toString(), expected.toString());
        QVERIFY(got == expected);
    }
}

// Totals are given as text so that they are compared exactly. The costs are chosen so that a
// product, modifier or line that was left out or counted twice changes the sum.
void TestAppContext::orderTotal_data()
{
    QTest::addColumn<QList<OrderItem>>("items");
    QTest::addColumn<QString>("total");

    QTest::newRow("no items") << QList<OrderItem>() << "0";

    // Line one: a dish of 100 with a modifier of 10. Line two: a dish of 50, a second product
    // of 20 with a modifier of 5, and a line modifier of 1.
    OrderItem first;
    // The first line gives 100 + 10 = 110 and the second 50 + 20 + 5 + 1 = 76, together 186. The
    // modifier quantities of 3 and 9 and the prices of 999, 500 and 77 must leave no trace in it.
    first.primary = product("100", { modifier("10", "999", "3") });
    OrderItem second;
    second.primary = product("50");
    second.secondary = product("20", { modifier("5", "77") });
    second.modifiers = { modifier("1", "500", "9") };
    QTest::newRow("mixed items") << QList<OrderItem>({ first, second }) << "186";

    // Each line is 0.1 + 0.2 + 0.3 - 0.05 = 0.55, and the list holds it twice, which gives 1.1.
    // Sums like this pick up rounding errors in binary floating point, and a negative modifier
    // cost has to lower the total.
    OrderItem tenths;
    tenths.primary = product("0.1", { modifier("0.2") });
    tenths.modifiers = { modifier("0.3"), modifier("-0.05") };
    QTest::newRow("exact decimal sums") << QList<OrderItem>({ tenths, tenths }) << "1.1";

    OrderItem emptySecondary;
    emptySecondary.primary = product("10");
    emptySecondary.secondary = ProductItem();
    QTest::newRow("empty secondary adds nothing") << QList<OrderItem>({ emptySecondary }) << "10";
}

// The first total comes from an order built in code, the second from the same order after writing
// and reading, so a cost lost on either side would show.
void TestAppContext::orderTotal()
{
    QFETCH(QList<OrderItem>, items);
    QFETCH(QString, total);

    Order order;
    order.orderItems = items;
    QCOMPARE(order.getTotalPrice().toString(), total);

    // The same total after the order travels as JSON.
    const Order again
        = read(JsonText::dumpBytes(OrderedJson { { "order", order.toJson() } })).order.value();
    QCOMPARE(again.getTotalPrice().toString(), total);
}

// Total and emptiness are independent. A cost alone gives a total of 15 and the product still
// counts as empty, while a name makes it non-empty with a total of 0.
void TestAppContext::productTotalsAndEmptiness_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("empty");

    QTest::newRow("all defaults") << QByteArray("{}") << "0" << true;
    QTest::newRow("quantity 1") << QByteArray(R"({"quantity":1})") << "0" << true;
    // A quantity of 1 does not make a product non-empty, and 1.00 is the same value as 1.
    // Quantities of 2 and 0.5 in the rows below do.
    QTest::newRow("quantity 1.00 text") << QByteArray(R"({"quantity":"1.00"})") << "0" << true;
    QTest::newRow("cost alone") << QByteArray(R"({"cost":15})") << "15" << true;
    QTest::newRow("quantity 2") << QByteArray(R"({"quantity":2})") << "0" << false;
    QTest::newRow("quantity 0.5") << QByteArray(R"({"quantity":0.5})") << "0" << false;
    QTest::newRow("a price") << QByteArray(R"({"price":"0.01"})") << "0" << false;
    QTest::newRow("a name") << QByteArray(R"({"name":"Bread"})") << "0" << false;
    QTest::newRow("a modifier") << QByteArray(
        R"({"cost":3,"modifiers":[{"cost":2},{"cost":"0.5"}]})")
                                << "5.5" << false;
}

void TestAppContext::productTotalsAndEmptiness()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, total);
    QFETCH(bool, empty);

    // The product is read as a secondary one because that member is optional: value() throws if an
    // empty object were taken for an absent product.
    const ProductItem item = read("{\"order\":{\"orderItems\":[{\"secondary\":" + json + "}]}}")
                                 .order->orderItems.at(0)
                                 .secondary.value();
    QCOMPARE(item.getTotalPrice().toString(), total);
    QCOMPARE(item.isEmpty(), empty);
    // The static sum over a modifier list must agree with the product's own total. In the last row
    // that is 2 + 0.5 = 2.5, the same as 5.5 - 3.
    QCOMPARE(ModifierItem::getTotalPrice(item.modifiers), item.getTotalPrice() - item.cost);
}

// Both flags depend on exact names, so the lower-case row must give false for each of them. A
// missing screen or status also gives false and is not an error.
void TestAppContext::flags_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("paymentScreen");
    QTest::addColumn<bool>("payed");

    QTest::newRow("payment screen, closed")
        << QByteArray(R"({"currentIikoScreen":"OrderPayScreen","order":{"status":"Closed"}})")
        << true << true;
    QTest::newRow("lower-case names")
        << QByteArray(R"({"currentIikoScreen":"orderpayscreen","order":{"status":"closed"}})")
        << false << false;
    QTest::newRow("other screen, open")
        << QByteArray(R"({"currentIikoScreen":"OrderEditScreen","order":{"status":"New"}})")
        << false << false;
    QTest::newRow("no screen, no status") << QByteArray(R"({"order":{}})") << false << false;
}

void TestAppContext::flags()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, paymentScreen);
    QFETCH(bool, payed);

    const AppContext context = read(json);
    QCOMPARE(context.isPaymentScreen(), paymentScreen);
    QCOMPARE(context.order->isPayed(), payed);
}

// Equality follows the values as they are written: 5 and "5.0" both become "5", so the first two
// contexts match, while "5.01" differs.
void TestAppContext::equalityByText()
{
    // Key order and number spelling of the input do not matter; the values do.
    const AppContext a = read(R"({"order":{"status":"New","discountAmount":5}})");
    const AppContext b = read(R"({"order":{"discountAmount":"5.0","status":"New"}})");
    const AppContext c = read(R"({"order":{"discountAmount":"5.01","status":"New"}})");
    QVERIFY(a == b);
    QVERIFY(!(a == c));
    // Equal contexts must have equal hashes, or one of them could not be found in a QHash or QSet
    // under the other.
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(a.toString(), QStringLiteral("AppContext: ") + a.toJsonString());
}

// The .moc file included after this line holds the meta-object code for the class. It has to be
// included here because the Q_OBJECT class is declared in a source file and not in a header.
GS_TEST_MAIN(TestAppContext)
#include "tst_AppContext.moc"
