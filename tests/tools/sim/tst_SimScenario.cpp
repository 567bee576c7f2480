// The simulator's scenario files and its timeline: the shipped scenarios load and hold what
// they promise, broken files are refused with a useful message, and the player runs the steps
// in order, in a loop or once.
#include "AppContext.h"
#include "SimOptions.h"
#include "SimPlayer.h"
#include "SimScenario.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString scenariosDir()
{
    // With GS_SOURCE_DIR unset this becomes "/tools/sim/scenarios"; the row count check in
    // shippedScenarioLoads_data then fails and prints that path.
    return qEnvironmentVariable("GS_SOURCE_DIR") + QStringLiteral("/tools/sim/scenarios");
}

QStringList shippedNames()
{
    // Sorted by file name, so the test rows keep a stable order. Only the last suffix is dropped:
    // "full-order.json" gives "full-order", the form that findScenario is called with.
    QStringList names;
    for (const QFileInfo &file :
         QDir(scenariosDir()).entryInfoList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name))
        names << file.completeBaseName();
    return names;
}

// Every image address of a context (before resolution).
QStringList imageAddresses(const QJsonObject &context)
{
    // Collected from the raw JSON, in the order logo, promo images, client, promotions,
    // recommendations. An entry that exists but has no address adds an empty string instead of
    // being left out, so the "/images/" check in shippedScenarioLoads fails on it.
    QStringList list;
    if (context.contains(QStringLiteral("greetingLogoImage")))
        list << context.value(QStringLiteral("greetingLogoImage")).toString();
    for (const QJsonValue &v : context.value(QStringLiteral("greetingPromoImages")).toArray())
        list << v.toString();
    const QJsonObject order = context.value(QStringLiteral("order")).toObject();
    if (order.contains(QStringLiteral("client")))
        list << order.value(QStringLiteral("client"))
                    .toObject()
                    .value(QStringLiteral("imageUrl"))
                    .toString();
    const QJsonObject loyalty = order.value(QStringLiteral("loyalty")).toObject();
    // Both lists hold objects with the same imageUrl key, so one loop reads them; an absent list
    // reads as an empty array and adds nothing.
    for (const QString &key : { QStringLiteral("promotions"), QStringLiteral("recommendations") }) {
        for (const QJsonValue &v : loyalty.value(key).toArray())
            list << v.toObject().value(QStringLiteral("imageUrl")).toString();
    }
    return list;
}

QByteArray scenarioText(const QJsonArray &steps, const QJsonObject &extra = {})
{
    // The keys of `extra` are inserted after the steps, so a "steps" key in it would replace the
    // argument.
    QJsonObject root { { QStringLiteral("steps"), steps } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root.insert(it.key(), it.value());
    return QJsonDocument(root).toJson();
}

QJsonObject step(const char *json)
{
    // Text that does not parse gives an empty object without any message, so a slip in a test's
    // literal shows up as a step, context or patch with no keys.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// The class has no fields: each slot builds its own scenario or player, so one test can run alone
// or after another failed. A slot whose name ends in _data fills the table that Qt Test feeds, row
// by row, to the slot of the same name without the suffix.
class TestSimScenario : public QObject
{
    Q_OBJECT

private slots:
    void shippedScenarioLoads_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = shippedNames();
        // Guards against a wrong or empty folder, which would leave the table without rows and so
        // no scenario checked.
        QVERIFY2(names.size() >= 4, qPrintable(scenariosDir()));
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void shippedScenarioLoads()
    {
        QFETCH(QString, name);
        const QString path = SimOptions::findScenario(name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        SimScenario scenario;
        // Catching the error here puts the reader's own explanation into the failed row; otherwise
        // the exception would leave the slot.
        try {
            scenario = SimScenario::load(path);
        } catch (const SimScenarioError &e) {
            QFAIL(qPrintable(e.text()));
        }
        // A shipped file's name key must equal its file name without ".json", since the row's name
        // came from the folder listing.
        QCOMPARE(scenario.name, name);
        QVERIFY(!scenario.description.isEmpty());
        QVERIFY(!scenario.codes.isEmpty());
        QVERIFY(scenario.durationMs() > 0);
        // Every context reads as the screen reads it, names the plug-in's terminal, and
        // every picture it names is one the simulator draws.
        const QDir images(SimOptions::defaultImagesDir());
        // Counted so that a scenario made only of configuration or outage steps cannot pass with
        // the checks in the loop never run.
        int contexts = 0;
        for (const SimStep &s : scenario.steps) {
            if (s.kind != SimStep::Kind::context)
                continue;
            ++contexts;
            // The typed context serves the terminal check, while the pictures are looked up in the
            // raw JSON of the same step, where their addresses are still relative.
            const AppContext context = AppContext::fromJson(JsonReader(s.context));
            QCOMPARE(context.terminalId.value_or(QString()), scenario.terminal.terminalId);
            for (const QString &address : imageAddresses(s.context)) {
                QVERIFY2(address.startsWith(QLatin1String("/images/")), qPrintable(address));
                // An address with "missing" in it is let through without a file, but still has to
                // start with "/images/". For the others mid(8) cuts that prefix off:
                // "/images/logo.png" is looked up as "logo.png".
                if (!address.contains(QLatin1String("missing")))
                    QVERIFY2(images.exists(address.mid(8)), qPrintable(address));
            }
        }
        QVERIFY(contexts > 0);
    }

    // The order life cycle shows everything it is shipped for, in this order.
    void fullOrderCoversTheLifeCycle()
    {
        const SimScenario s
            = SimScenario::load(SimOptions::findScenario(QStringLiteral("full-order")));
        // Each step adds a mark for every feature it shows, so a feature that stays on screen is
        // added again and again. removeDuplicates keeps the first of each, which turns the list
        // into the order of first appearance: idle, modifiers, modifiers, compound becomes idle,
        // modifiers, compound.
        QStringList seen;
        for (const SimStep &step : s.steps) {
            if (step.kind != SimStep::Kind::context)
                continue;
            const AppContext c = AppContext::fromJson(JsonReader(step.context));
            const bool opened = c.orderOpened.value_or(false);
            if (!opened && !c.greetingPromoImages.isEmpty())
                seen << QStringLiteral("idle");
            // Past this point the order is open and present, which the dereference below relies
            // on.
            if (!opened || !c.order)
                continue;
            const Order &o = *c.order;
            for (const OrderItem &item : o.orderItems) {
                // Modifiers may hang on the main product or on the line itself; either place
                // counts. The marks within one step follow the order of these checks, so features
                // that first appear together are listed in that order.
                if (!item.primary.modifiers.isEmpty() || !item.modifiers.isEmpty())
                    seen << QStringLiteral("modifiers");
                if (item.secondary && !item.secondary->isEmpty())
                    seen << QStringLiteral("compound");
                if (item.primary.name.contains(QLatin1Char('[')))
                    seen << QStringLiteral("bracketed");
            }
            if (o.client)
                seen << QStringLiteral("client");
            // Both have to hold in the same context: a discount in one step and spent points in
            // another would not give the mark.
            if (o.discountAmount > Decimal::parseOrThrow(QStringLiteral("0"))
                && o.loyalty.orderPointsSpent > 0)
                seen << QStringLiteral("discount+points");
            // The unpaid condition keeps the payment mark apart from the paid one below, which
            // also asks for a client and earned points.
            if (c.isPaymentScreen() && !o.isPayed())
                seen << QStringLiteral("payment");
            if (o.isPayed() && o.client && o.loyalty.orderPointsEarned > 0)
                seen << QStringLiteral("paid+credited");
        }
        seen.removeDuplicates();
        QCOMPARE(seen,
                 QStringList({ "idle", "modifiers", "compound", "bracketed", "client",
                               "discount+points", "payment", "paid+credited" }));
        // ...and it ends where it began.
        const SimStep &last = s.steps.last();
        QCOMPARE(last.kind, SimStep::Kind::context);
        // A missing orderOpened counts as open here, unlike in the loop above, so the last context
        // has to say outright that the order is closed.
        QVERIFY(!AppContext::fromJson(JsonReader(last.context)).orderOpened.value_or(true));
    }

    void longOrderReachesSixtyLines()
    {
        const SimScenario s
            = SimScenario::load(SimOptions::findScenario(QStringLiteral("long-order")));
        // The largest line count over all context steps, wherever in the scenario it is reached. A
        // context without an order counts as 0 lines.
        qsizetype most = 0;
        for (const SimStep &step : s.steps) {
            if (step.kind == SimStep::Kind::context)
                most = qMax(most,
                            step.context.value(QStringLiteral("order"))
                                .toObject()
                                .value(QStringLiteral("orderItems"))
                                .toArray()
                                .size());
        }
        // An exact match, so a 61st line fails as well. The cast gives both sides the same type,
        // which QCOMPARE needs.
        QCOMPARE(most, qsizetype(60));
    }

    void brokenScenarioIsRefused_data()
    {
        // Each row pairs a broken text with a part of the message it must produce. Step numbers in
        // the messages count from 0, so an error in the second step reads "steps[1]".
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{steps: [") << "not JSON";
        // The "x.json" in front comes from the name that brokenScenarioIsRefused passes to parse,
        // not from the "x" in the text.
        QTest::newRow("no steps") << QByteArray("{\"name\": \"x\"}") << "x.json.steps: expected";
        QTest::newRow("typo in a key")
            << scenarioText({ step(R"({"wiat": 3})") }) << "steps[0]: unknown key \"wiat\"";
        QTest::newRow("negative wait")
            << scenarioText({ step(R"({"wait": -1})") }) << "steps[0].wait: expected a number";
        QTest::newRow("context that the screen cannot read")
            << scenarioText({ step(R"({"wait": 1})"),
                              step(R"({"context": {"roundingRule": "down"}, "wait": 1})") })
            << "steps[1]: the context does not read: roundingRule";
        // The message has to lead to the exact value: the number 5 stands where a name should be
        // text, three levels below the context.
        QTest::newRow("wrong type deep in an order line") << scenarioText({ step(
            R"({"context": {"order": {"orderItems": [{"primary": {"name": 5}}]}}, "wait": 1})") })
                                                          << "order.orderItems[0].primary.name";
        QTest::newRow("two actions in one step")
            << scenarioText({ step(R"({"context": {}, "config": {}, "wait": 1})") })
            << "a step does one thing";
        QTest::newRow("config of the wrong type")
            << scenarioText({ step(R"({"config": {"settings_pin": 1234}, "wait": 1})") })
            << "steps[0].config: settings_pin";
        QTest::newRow("failSubscribe without an outage")
            << scenarioText({ step(R"({"wait": 1, "failSubscribe": true})") })
            << "failSubscribe belongs to an outage step";
        // The step is valid by itself; it is refused because it has no wait, so the scenario's
        // total time is zero.
        QTest::newRow("no time at all, which would spin in a loop")
            << scenarioText({ step(R"({"context": {}})") }) << "the steps take no time";
        // The number 123 is refused though it looks like a code; as text it would be "123".
        QTest::newRow("code that is not a text")
            << scenarioText({ step(R"({"wait": 1})") },
                            QJsonObject { { QStringLiteral("codes"), QJsonArray { 123 } } })
            << "codes: every code must be a non-empty text";
    }
    void brokenScenarioIsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // QFAIL is reached only when parse returns normally. The handler takes SimScenarioError
        // alone, so a refusal by another exception type does not count as a pass.
        try {
            (void)SimScenario::parse(text, QStringLiteral("x.json"));
            QFAIL("accepted");
        } catch (const SimScenarioError &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
    }

    // Contexts build up step by step from the defaults; a whole context starts afresh.
    void stepsBuildOnEachOther()
    {
        // Four steps traced by index: 0 opens order o1, 1 adds line A, 2 adds B and C while its
        // patch sets the number and removes the id, 3 gives a whole context with no order. addItem
        // takes one object in step 1 and an array in step 2, and the patch and the added lines
        // share one step.
        const QByteArray text = scenarioText(
            { step(R"({"context": {"orderOpened": true, "order": {"id": "o1"}}, "wait": 1})"),
              step(R"({"addItem": {"primary": {"name": "A", "cost": 1}}, "wait": 1})"),
              step("{\"addItem\": [{\"primary\": {\"name\": \"B\"}}, {\"primary\": {\"name\": "
                   "\"C\"}}], "
                   "\"patch\": {\"order\": {\"number\": \"7\", \"id\": null}}, \"wait\": 1}"),
              step(R"({"context": {"orderOpened": false}, "wait": 1})") },
            QJsonObject {
                { QStringLiteral("defaults"),
                  QJsonObject { { QStringLiteral("greetingText"), QStringLiteral("Hi") } } },
                { QStringLiteral("terminal"),
                  QJsonObject { { QStringLiteral("terminalId"), QStringLiteral("pos-9") } } } });
        const SimScenario s = SimScenario::parse(text, QStringLiteral("x.json"));
        QCOMPARE(s.steps.size(), 4);
        // Reads the product names of a step's lines from its finished context, so the checks below
        // compare the accumulated result and not what the step itself wrote.
        const auto names = [](const SimStep &st) {
            QStringList list;
            for (const QJsonValue &line : st.context.value(QStringLiteral("order"))
                                              .toObject()
                                              .value(QStringLiteral("orderItems"))
                                              .toArray())
                list << line.toObject()
                            .value(QStringLiteral("primary"))
                            .toObject()
                            .value(QStringLiteral("name"))
                            .toString();
            return list;
        };
        QCOMPARE(names(s.steps.at(1)), QStringList({ "A" }));
        // Line A survives a patch that touches the same order object, because the patch is merged
        // into the order instead of replacing it.
        QCOMPARE(names(s.steps.at(2)), QStringList({ "A", "B", "C" }));
        const QJsonObject third = s.steps.at(2).context;
        QCOMPARE(third.value(QStringLiteral("order"))
                     .toObject()
                     .value(QStringLiteral("number"))
                     .toString(),
                 QStringLiteral("7"));
        // The null in the patch removes the key altogether; it does not leave a null value behind.
        QVERIFY(!third.value(QStringLiteral("order")).toObject().contains(QStringLiteral("id")));
        QCOMPARE(third.value(QStringLiteral("greetingText")).toString(), QStringLiteral("Hi"));
        // No step writes a terminalId; it comes from the scenario's terminal block.
        QCOMPARE(third.value(QStringLiteral("terminalId")).toString(), QStringLiteral("pos-9"));
        const QJsonObject last = s.steps.at(3).context;
        QVERIFY(!last.contains(QStringLiteral("order")));
        // The whole context dropped the order but not the greeting, since the defaults lie under
        // it as they do under the first one.
        QCOMPARE(last.value(QStringLiteral("greetingText")).toString(), QStringLiteral("Hi"));
    }

    void mergePatchFollowsRfc7386()
    {
        // Covers the cases of a merge: inside "a" the untouched b stays, c is removed by null and
        // d is added; the array [1, 2] is replaced by [3] as a whole, not joined to it; and the
        // top-level "k" is removed by null.
        const QJsonObject target = step(R"({"a": {"b": 1, "c": 2}, "l": [1, 2], "k": "v"})");
        const QJsonObject patch = step(R"({"a": {"c": null, "d": 3}, "l": [3], "k": null})");
        QCOMPARE(SimScenario::mergePatch(target, patch),
                 step(R"({"a": {"b": 1, "d": 3}, "l": [3]})"));
    }

    void imageAddressesBecomeAbsolute()
    {
        // One context with an address in each place that can hold a picture, mixing the forms that
        // must change with those that must not.
        const QJsonObject context = step(
            "{ "
            "\"greetingLogoImage\": \"/images/logo.png\", "
            "\"greetingPromoImages\": [\"/images/g.png\", \"https://cdn.example.com/x.png\", "
            "\"//h/y.png\"], "
            "\"order\": {\"client\": {\"imageUrl\": \"/images/a.png\"}, "
            "\"loyalty\": {\"promotions\": [{\"imageUrl\": \"/images/p.png\"}], "
            "\"recommendations\": [{\"imageUrl\": \"\"}, {\"imageUrl\": \"/images/d.png\"}]}}}");
        const QJsonObject out = SimScenario::resolveImages(context, QStringLiteral("http://h:1"));
        QCOMPARE(out.value(QStringLiteral("greetingLogoImage")).toString(),
                 QStringLiteral("http://h:1/images/logo.png"));
        QCOMPARE(out.value(QStringLiteral("greetingPromoImages")).toArray(),
                 QJsonArray(
                     { "http://h:1/images/g.png", "https://cdn.example.com/x.png", "//h/y.png" }));
        const QJsonObject order = out.value(QStringLiteral("order")).toObject();
        QCOMPARE(order.value(QStringLiteral("client"))
                     .toObject()
                     .value(QStringLiteral("imageUrl"))
                     .toString(),
                 QStringLiteral("http://h:1/images/a.png"));
        const QJsonObject loyalty = order.value(QStringLiteral("loyalty")).toObject();
        QCOMPARE(loyalty.value(QStringLiteral("promotions"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("imageUrl"))
                     .toString(),
                 QStringLiteral("http://h:1/images/p.png"));
        const QJsonArray recs = loyalty.value(QStringLiteral("recommendations")).toArray();
        QCOMPARE(recs.at(0).toObject().value(QStringLiteral("imageUrl")).toString(), QString());
        QCOMPARE(recs.at(1).toObject().value(QStringLiteral("imageUrl")).toString(),
                 QStringLiteral("http://h:1/images/d.png"));
    }

    void scenariosPlayedTogetherShareTheTerminal()
    {
        // Removes the folder and its files when the test ends, so the sets have to be loaded while
        // `dir` is alive.
        QTemporaryDir dir;
        // The QFile goes out of scope at the end of each call, which closes it and writes out its
        // buffer before load reads the file.
        const auto write = [&dir](const QString &name, const QByteArray &text) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(QStringLiteral("a.json"),
              scenarioText({ step(R"({"wait": 1})") },
                           QJsonObject { { QStringLiteral("codes"), QJsonArray { "1" } } }));
        write(QStringLiteral("b.json"),
              scenarioText({ step(R"({"wait": 1})") },
                           QJsonObject { { QStringLiteral("codes"), QJsonArray { "2", "1" } } }));
        write(QStringLiteral("c.json"),
              scenarioText({ step(R"({"wait": 1})") },
                           QJsonObject { { QStringLiteral("terminal"),
                                           QJsonObject { { QStringLiteral("terminalId"),
                                                           QStringLiteral("other") } } } }));
        const SimScenarioSet set
            = SimScenarioSet::load({ dir.filePath("a.json"), dir.filePath("b.json") });
        // The files hold the codes "1" and "2", "1"; the shared "1" is listed once.
        QCOMPARE(set.codes(), QStringList({ "1", "2" }));
        // Neither text has a name key, so the names are taken from the files, without ".json".
        QCOMPARE(set.names(), QStringLiteral("a, b"));
        // c.json names the terminal "other" and a.json names none, so the two do not agree on one
        // terminal and the set is refused.
        QVERIFY_THROWS_EXCEPTION(
            SimScenarioError,
            SimScenarioSet::load({ dir.filePath("a.json"), dir.filePath("c.json") }));
    }

    void playerLoopsThroughTheSteps_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("loop") << true;
        QTest::newRow("once") << false;
    }
    void playerLoopsThroughTheSteps()
    {
        QFETCH(bool, loop);
        // Times are in seconds: the outage of 0.03 is reported as 30 ms, hence "outage 30" in the
        // expected list. The steps cover a whole context, a configuration, an outage and a patch,
        // each leaving its own mark in `events`.
        const QByteArray text
            = scenarioText({ step(R"({"context": {"greetingText": "one"}, "wait": 0.02})"),
                             step(R"({"config": {"settings_pin": "9999"}, "wait": 0.02})"),
                             step(R"({"outage": 0.03, "failSubscribe": true, "wait": 0.01})"),
                             step(R"({"patch": {"greetingText": "two"}, "wait": 0.02})") });
        SimScenarioSet set;
        set.scenarios << SimScenario::parse(text, QStringLiteral("t.json"));
        SimPlayer player(set, loop);
        QStringList events;
        connect(&player, &SimPlayer::contextChanged, this, [&](const QJsonObject &c) {
            events << c.value(QStringLiteral("greetingText")).toString();
        });
        connect(&player, &SimPlayer::configChanged, this, [&](const QJsonObject &c) {
            events << QStringLiteral("pin ") + c.value(QStringLiteral("settings_pin")).toString();
        });
        bool failedDuringOutage = false;
        // The player's state is read inside the handler, so this also checks that inOutage and
        // failSubscribe are already set when the signal goes out. Read after the run, they could
        // have changed again.
        connect(&player, &SimPlayer::outageStarted, this, [&](qint64 ms, bool fail) {
            events << QStringLiteral("outage %1").arg(ms);
            failedDuringOutage = fail && player.failSubscribe() && player.inOutage();
        });
        connect(&player, &SimPlayer::outageEnded, this, [&] { events << QStringLiteral("back"); });
        // Made before start, so that no finish can be missed.
        QSignalSpy finished(&player, &SimPlayer::finished);

        QVERIFY(!player.context());
        player.start();
        // Checked straight after start, with no event loop run in between: the first context must
        // be set by the time start returns.
        QCOMPARE(player.context()->value(QStringLiteral("greetingText")).toString(),
                 QStringLiteral("one"));
        const QStringList pass { "one", "pin 9999", "outage 30", "back", "two" };
        if (loop) {
            // Five events make one pass and the sixth is the first of the next. More may have come
            // by the time the wait ends, so only the first six are compared.
            QTRY_VERIFY_WITH_TIMEOUT(player.loopCount() >= 1 && events.size() >= 6, 5000);
            QCOMPARE(events.mid(0, 6), pass + QStringList { "one" });
            QVERIFY(finished.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
            // Without the loop the whole list must match, so an event from a second pass would
            // fail here. The last context stays readable after the end.
            QCOMPARE(events, pass);
            QVERIFY(player.isFinished());
            QCOMPARE(player.context()->value(QStringLiteral("greetingText")).toString(),
                     QStringLiteral("two"));
        }
        QVERIFY(failedDuringOutage);
        // A looping player may by now be in the outage of a later pass, so the end state is
        // checked only for the single run.
        QVERIFY(!player.inOutage() || loop);
    }

    void skipWaitMovesOnAtOnce()
    {
        // Each wait is an hour, far beyond the time QTRY_COMPARE allows, so the move to step 1 can
        // only come from skipWait. The comparison retries because the move may need the event
        // loop.
        SimScenarioSet set;
        set.scenarios << SimScenario::parse(
            scenarioText({ step(R"({"context": {"greetingText": "a"}, "wait": 3600})"),
                           step(R"({"context": {"greetingText": "b"}, "wait": 3600})") }),
            QStringLiteral("t.json"));
        SimPlayer player(set, false);
        player.start();
        QCOMPARE(player.stepIndex(), 0);
        player.skipWait();
        QTRY_COMPARE(player.stepIndex(), 1);
        QCOMPARE(player.context()->value(QStringLiteral("greetingText")).toString(),
                 QStringLiteral("b"));
    }
};

// The macro also gives the process its temporary home. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
GS_TEST_MAIN(TestSimScenario)
#include "tst_SimScenario.moc"
