/*
 * Turns a scenario's JSON text into a checked timeline and derives from it the JSON that the
 * simulator serves. load() reads the file and hands the bytes to parse(), which reads the terminal
 * and session settings before the steps, because the default context borrows the terminal id. The
 * steps are then walked in order with one running context, and each context step stores the full
 * result, so a player can publish it without replaying earlier steps. A wrong key, type or
 * unreadable record throws SimScenarioError, so no half-read scenario is returned. Image addresses
 * stay as written until resolveImages() gets a base.
 */
#include "SimScenario.h"

#include "AppContext.h"
#include "JsonReadError.h"
#include "PayloadData.h"
#include "TerminalConfigData.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace {

// The whole top-level vocabulary. A key that parse() learns to read must be added here as well, or
// checkKeys() rejects every file that uses it.
const QSet<QString> kScenarioKeys { QStringLiteral("name"),        QStringLiteral("description"),
                                    QStringLiteral("terminal"),    QStringLiteral("codes"),
                                    QStringLiteral("secondsLeft"), QStringLiteral("session"),
                                    QStringLiteral("defaults"),    QStringLiteral("steps") };
// The same gate for a single step. A key that starts a new kind of action also has to enter the
// action count in parse().
const QSet<QString> kStepKeys { QStringLiteral("label"),   QStringLiteral("wait"),
                                QStringLiteral("context"), QStringLiteral("patch"),
                                QStringLiteral("addItem"), QStringLiteral("config"),
                                QStringLiteral("outage"),  QStringLiteral("failSubscribe") };

// Joins place and complaint, for example "demo.json.steps[2].wait: expected a number of seconds, 0
// or more". Being noreturn, it lets callers carry on after a failed check without an else branch.
[[noreturn]] void fail(const QString &where, const QString &what)
{
    throw SimScenarioError(where + QStringLiteral(": ") + what);
}

// Makes a misspelt key such as "wiat" an error instead of a setting that is silently ignored. It
// stops at the first unknown key.
void checkKeys(const QJsonObject &object, const QSet<QString> &allowed, const QString &where)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key()))
            fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    }
}

// Only a missing key yields the fallback. An explicit null is a wrong type and fails, while an
// empty text is accepted and replaces the fallback.
QString text(const QJsonObject &object, const QString &key, const QString &fallback,
             const QString &where)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isString())
        fail(where + QLatin1Char('.') + key, QStringLiteral("expected a text"));
    return value.toString();
}

// Seconds as a JSON number, to milliseconds; never negative.
qint64 seconds(const QJsonValue &value, const QString &where)
{
    if (!value.isDouble() || value.toDouble() < 0 || !std::isfinite(value.toDouble()))
        fail(where, QStringLiteral("expected a number of seconds, 0 or more"));
    // Rounded to the nearest millisecond: 1.5 becomes 1500, and 0.0004 becomes 0.
    return qint64(std::llround(value.toDouble() * 1000.0));
}

// Stricter than toObject(), which turns a wrong type into an empty object without a word. A
// missing key fails too, so callers test contains() first for optional parts.
QJsonObject object(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        fail(where, QStringLiteral("expected an object"));
    return value.toObject();
}

// Starts from the SimTerminal defaults and overrides just the keys that are present, so a file may
// describe only part of a terminal. Each current value is passed to text() as its own fallback.
SimTerminal readTerminal(const QJsonObject &json, const QString &where)
{
    checkKeys(json,
              { QStringLiteral("terminalId"), QStringLiteral("componentName"),
                QStringLiteral("name"), QStringLiteral("groupId"), QStringLiteral("groupName"),
                QStringLiteral("restaurant") },
              where);
    SimTerminal t;
    t.terminalId = text(json, QStringLiteral("terminalId"), t.terminalId, where);
    t.componentName = text(json, QStringLiteral("componentName"), t.componentName, where);
    t.name = text(json, QStringLiteral("name"), t.name, where);
    t.groupId = text(json, QStringLiteral("groupId"), t.groupId, where);
    t.groupName = text(json, QStringLiteral("groupName"), t.groupName, where);
    if (json.contains(QStringLiteral("restaurant"))) {
        const QString at = where + QStringLiteral(".restaurant");
        const QJsonObject r = object(json.value(QStringLiteral("restaurant")), at);
        checkKeys(
            r, { QStringLiteral("name"), QStringLiteral("companyName"), QStringLiteral("address") },
            at);
        t.restaurantName = text(r, QStringLiteral("name"), t.restaurantName, at);
        t.companyName = text(r, QStringLiteral("companyName"), t.companyName, at);
        t.address = text(r, QStringLiteral("address"), t.address, at);
    }
    // text() lets an explicit "" through, so it is caught here. These two values are what a
    // subscribe task's path is compared with, and an empty one could not identify the terminal.
    if (t.terminalId.isEmpty() || t.componentName.isEmpty())
        fail(where, QStringLiteral("terminalId and componentName must not be empty"));
    return t;
}

// Prefixes only host-relative addresses: "/images/a.png" becomes the base followed by
// "/images/a.png". An address starting with "//" already names a host and stays as it is, like a
// full address or a bare file name. The base must not end in a slash, or the result has two.
QString absolute(const QString &address, const QString &base)
{
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//")))
        return base + address;
    return address;
}

// Works on its own copy of the object. If the key is missing or holds something other than text,
// nothing is inserted, so resolving never adds keys to a context.
QJsonObject resolveKey(QJsonObject object, const QString &key, const QString &base)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        object.insert(key, absolute(value.toString(), base));
    return object;
}

// Keeps the order and number of entries; an entry that is not an object is passed on untouched.
QJsonArray resolveEach(const QJsonArray &list, const QString &key, const QString &base)
{
    QJsonArray out;
    for (const QJsonValue &value : list)
        out.append(value.isObject() ? QJsonValue(resolveKey(value.toObject(), key, base)) : value);
    return out;
}

} // namespace

// The scenario file uses camelCase keys, this reply snake_case ones. The terminal id appears
// twice, as connection target and as terminal record, both from the same field so that they cannot
// disagree.
QJsonObject SimTerminal::payloadData() const
{
    return QJsonObject {
        { QStringLiteral("connection"),
          QJsonObject { { QStringLiteral("terminal_id"), terminalId },
                        { QStringLiteral("component_name"), componentName } } },
        { QStringLiteral("terminal_info"),
          QJsonObject {
              { QStringLiteral("terminal"),
                QJsonObject { { QStringLiteral("id"), terminalId },
                              { QStringLiteral("name"), name } } },
              { QStringLiteral("terminal_group"),
                QJsonObject { { QStringLiteral("id"), groupId },
                              { QStringLiteral("name"), groupName } } },
              { QStringLiteral("restaurant"),
                QJsonObject { { QStringLiteral("name"), restaurantName },
                              { QStringLiteral("company_name"), companyName },
                              { QStringLiteral("address"), address } } },
          } },
    };
}

// The switch has no default branch, so a compiler can point out a Kind added later without a name.
// The empty text after it covers a value outside the enum.
QString SimStep::kindName(Kind kind)
{
    switch (kind) {
    case Kind::wait:
        return QStringLiteral("wait");
    case Kind::context:
        return QStringLiteral("context");
    case Kind::config:
        return QStringLiteral("config");
    case Kind::outage:
        return QStringLiteral("outage");
    }
    return {};
}

// The path doubles as the origin that error texts start with. An empty file opens without trouble
// and then fails in parse() as not being JSON.
SimScenario SimScenario::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SimScenarioError(path + QStringLiteral(": cannot read: ") + file.errorString());
    SimScenario scenario = parse(file.readAll(), path);
    scenario.path = path;
    return scenario;
}

// The origin is only a label for messages and the source of the fallback name, so the text need
// not come from a file. Parsing stops at the first problem.
SimScenario SimScenario::parse(const QByteArray &json, const QString &origin)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(origin,
             QStringLiteral("not JSON (%1 at offset %2)")
                 .arg(error.errorString())
                 .arg(error.offset));
    // A JSON list is a valid document as well, but object() would return an empty object for it
    // and the complaint would then be about missing steps.
    if (!document.isObject())
        fail(origin, QStringLiteral("expected a JSON object"));
    const QJsonObject root = document.object();
    checkKeys(root, kScenarioKeys, origin);

    SimScenario s;
    // Without a name, the file name minus its folder and last suffix is used: "demo/lunch.v2.json"
    // gives "lunch.v2".
    s.name = text(root, QStringLiteral("name"), QFileInfo(origin).completeBaseName(), origin);
    s.description = text(root, QStringLiteral("description"), {}, origin);
    if (root.contains(QStringLiteral("terminal")))
        s.terminal = readTerminal(
            object(root.value(QStringLiteral("terminal")), origin + QStringLiteral(".terminal")),
            origin + QStringLiteral(".terminal"));
    if (root.contains(QStringLiteral("codes"))) {
        const QJsonValue codes = root.value(QStringLiteral("codes"));
        if (!codes.isArray())
            fail(origin + QStringLiteral(".codes"), QStringLiteral("expected a list of texts"));
        // The payload route compares the rest of its path with these codes; an empty code would
        // make an empty rest count as known.
        for (const QJsonValue &code : codes.toArray()) {
            if (!code.isString() || code.toString().isEmpty())
                fail(origin + QStringLiteral(".codes"),
                     QStringLiteral("every code must be a non-empty text"));
            s.codes << code.toString();
        }
    }
    // seconds() returns milliseconds, and the division drops the fraction: 90.7 becomes 90700 and
    // then 90.
    if (root.contains(QStringLiteral("secondsLeft")))
        s.secondsLeft = seconds(root.value(QStringLiteral("secondsLeft")),
                                origin + QStringLiteral(".secondsLeft"))
            / 1000;
    if (root.contains(QStringLiteral("session"))) {
        const QString at = origin + QStringLiteral(".session");
        const QJsonObject session = object(root.value(QStringLiteral("session")), at);
        checkKeys(session,
                  { QStringLiteral("sessionTimeoutMinutes"), QStringLiteral("settingsPin") }, at);
        // Three cases: null clears the setting, so terminalConfig() leaves its key out; a missing
        // key keeps the default of 240; a number replaces it. The minutes borrow seconds() for its
        // number check, and the factor of 1000 cancels out, leaving whole minutes: 2.5 becomes
        // 2500 and then 2.
        const QJsonValue timeout = session.value(QStringLiteral("sessionTimeoutMinutes"));
        if (timeout.isNull())
            s.sessionTimeoutMinutes.reset();
        else if (!timeout.isUndefined())
            s.sessionTimeoutMinutes
                = seconds(timeout, at + QStringLiteral(".sessionTimeoutMinutes")) / 1000;
        // The same three cases as for the timeout. A pin written as a JSON number is refused,
        // because text() takes only strings.
        const QJsonValue pin = session.value(QStringLiteral("settingsPin"));
        if (pin.isNull())
            s.settingsPin.reset();
        else if (!pin.isUndefined())
            s.settingsPin = text(session, QStringLiteral("settingsPin"), {}, at);
    }

    // Every context starts from the defaults; the terminal id is the plug-in's unless given.
    QJsonObject defaults;
    if (root.contains(QStringLiteral("defaults")))
        defaults
            = object(root.value(QStringLiteral("defaults")), origin + QStringLiteral(".defaults"));
    // Only a missing key is filled in; an id given in the defaults, even as null, is left alone.
    if (!defaults.contains(QStringLiteral("terminalId")))
        defaults.insert(QStringLiteral("terminalId"), s.terminal.terminalId);

    const QJsonValue stepsValue = root.value(QStringLiteral("steps"));
    if (!stepsValue.isArray() || stepsValue.toArray().isEmpty())
        fail(origin + QStringLiteral(".steps"),
             QStringLiteral("expected a non-empty list of steps"));
    // The running context. Starting from the defaults lets the very first step be a patch or
    // addItem; wait, config and outage steps pass it on unchanged.
    QJsonObject current = defaults;
    const QJsonArray steps = stepsValue.toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString where = origin + QStringLiteral(".steps[%1]").arg(i);
        const QJsonObject json = object(steps.at(i), where);
        checkKeys(json, kStepKeys, where);
        SimStep step;
        step.label = text(json, QStringLiteral("label"), {}, where);
        if (json.contains(QStringLiteral("wait")))
            step.waitMs
                = seconds(json.value(QStringLiteral("wait")), where + QStringLiteral(".wait"));

        // These three keys count as one action because they are applied in turn to the same
        // context. "patch" with "addItem" gives a count of 1 and is accepted, "patch" with
        // "outage" gives 2 and is refused.
        const bool changesContext = json.contains(QStringLiteral("context"))
            || json.contains(QStringLiteral("patch")) || json.contains(QStringLiteral("addItem"));
        const int actions = int(changesContext) + int(json.contains(QStringLiteral("config")))
            + int(json.contains(QStringLiteral("outage")));
        if (actions > 1)
            fail(where,
                 QStringLiteral("a step does one thing: a context change, a config update "
                                "or an outage"));
        // Catches a step that has only a label. A wait of 0 is enough to pass, as the test is for
        // the key and not its value.
        if (actions == 0 && !json.contains(QStringLiteral("wait")))
            fail(where,
                 QStringLiteral("a step needs wait, context, patch, addItem, config or "
                                "outage"));
        // Checked before the branches below, since the context and config branches never look at
        // this key and would drop it silently.
        if (json.contains(QStringLiteral("failSubscribe"))
            && !json.contains(QStringLiteral("outage")))
            fail(where, QStringLiteral("failSubscribe belongs to an outage step"));

        if (changesContext) {
            step.kind = SimStep::Kind::context;
            // "context" starts again from the defaults and forgets all earlier patches, while
            // "patch" builds on what is there. With all three keys in a step, the order is
            // context, patch, addItem, so the added lines land on the patched order.
            if (json.contains(QStringLiteral("context")))
                current = mergePatch(defaults,
                                     object(json.value(QStringLiteral("context")),
                                            where + QStringLiteral(".context")));
            if (json.contains(QStringLiteral("patch")))
                current = mergePatch(
                    current,
                    object(json.value(QStringLiteral("patch")), where + QStringLiteral(".patch")));
            if (json.contains(QStringLiteral("addItem"))) {
                const QJsonValue add = json.value(QStringLiteral("addItem"));
                QJsonArray items;
                if (add.isObject())
                    items.append(add);
                else if (add.isArray())
                    items = add.toArray();
                else
                    fail(where + QStringLiteral(".addItem"),
                         QStringLiteral("expected an order line or a list of them"));
                // toObject() and toArray() give empty values for missing keys, so the first added
                // line also creates the order and its list.
                QJsonObject order = current.value(QStringLiteral("order")).toObject();
                QJsonArray lines = order.value(QStringLiteral("orderItems")).toArray();
                for (const QJsonValue &item : items)
                    lines.append(item);
                // Qt's JSON classes are values: the lines appended above reach the running context
                // only through these two inserts, innermost first.
                order.insert(QStringLiteral("orderItems"), lines);
                current.insert(QStringLiteral("order"), order);
            }
            // Only the finished result has to read, not the stages between context, patch and
            // addItem.
            checkContext(current, where);
            step.context = current;
        } else if (json.contains(QStringLiteral("config"))) {
            step.kind = SimStep::Kind::config;
            step.config
                = object(json.value(QStringLiteral("config")), where + QStringLiteral(".config"));
            // Read only to see whether it throws. The step keeps the raw JSON, which
            // configMessage() reads again with the same reader while the scenario plays.
            try {
                (void)TerminalConfigData::fromJson(JsonReader(step.config));
            } catch (const JsonReadError &e) {
                fail(where + QStringLiteral(".config"), e.text());
            }
        } else if (json.contains(QStringLiteral("outage"))) {
            step.kind = SimStep::Kind::outage;
            step.outageMs
                = seconds(json.value(QStringLiteral("outage")), where + QStringLiteral(".outage"));
            const QJsonValue failSubscribe = json.value(QStringLiteral("failSubscribe"));
            if (!failSubscribe.isUndefined() && !failSubscribe.isBool())
                fail(where + QStringLiteral(".failSubscribe"),
                     QStringLiteral("expected true or false"));
            step.failSubscribe = failSubscribe.toBool(false);
        }
        s.steps.append(step);
    }
    // seconds() refuses negatives, so the total can only be 0 or more. At 0 a looping player would
    // race through the steps without a pause. The rule holds for every scenario, because looping
    // is decided elsewhere.
    if (s.durationMs() <= 0)
        fail(origin, QStringLiteral("the steps take no time; a looping scenario needs waits"));
    return s;
}

// An outage step counts both its parts: an outage of 5 s with a wait of 2 s adds 7000.
qint64 SimScenario::durationMs() const
{
    qint64 total = 0;
    for (const SimStep &step : steps)
        total += step.waitMs + step.outageMs;
    return total;
}

// A cleared setting is left out rather than written as null. With both cleared, the result is an
// empty object.
QJsonObject SimScenario::terminalConfig() const
{
    QJsonObject data;
    if (sessionTimeoutMinutes)
        data.insert(QStringLiteral("session_timeout_minutes"), *sessionTimeoutMinutes);
    if (settingsPin)
        data.insert(QStringLiteral("settings_pin"), *settingsPin);
    return data;
}

// Returns a merged copy. Target {"a":{"x":1,"y":2},"b":[1]} with patch {"a":{"y":null},"b":[2]}
// gives {"a":{"x":1},"b":[2]}. Lists are replaced whole, never joined, so adding an order line by
// patch means repeating the list; addItem appends instead.
QJsonObject SimScenario::mergePatch(const QJsonObject &target, const QJsonObject &patch)
{
    QJsonObject result = target;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            result.remove(it.key());
        else if (it.value().isObject() && result.value(it.key()).isObject())
            result.insert(it.key(),
                          mergePatch(result.value(it.key()).toObject(), it.value().toObject()));
        else
            result.insert(it.key(), it.value());
    }
    return result;
}

// The record itself is thrown away; only the failure matters. The reader's error is rewrapped so
// that the message starts with the step it came from.
void SimScenario::checkContext(const QJsonObject &context, const QString &where)
{
    try {
        (void)AppContext::fromJson(JsonReader(context));
    } catch (const JsonReadError &e) {
        fail(where, QStringLiteral("the context does not read: ") + e.text());
    }
}

// Works on a copy, so the scenario keeps its relative addresses and can be resolved against
// whatever port the server ends up with. Only the fields named here are looked at; an image in a
// new place needs its own line.
QJsonObject SimScenario::resolveImages(const QJsonObject &context, const QString &base)
{
    QJsonObject out = resolveKey(context, QStringLiteral("greetingLogoImage"), base);
    if (out.value(QStringLiteral("greetingPromoImages")).isArray()) {
        QJsonArray images;
        for (const QJsonValue &value : out.value(QStringLiteral("greetingPromoImages")).toArray())
            images.append(value.isString() ? QJsonValue(absolute(value.toString(), base)) : value);
        out.insert(QStringLiteral("greetingPromoImages"), images);
    }
    // Without this return, the insert at the end would give a context without an order an empty
    // one.
    if (!out.value(QStringLiteral("order")).isObject())
        return out;
    QJsonObject order = out.value(QStringLiteral("order")).toObject();
    if (order.value(QStringLiteral("client")).isObject())
        order.insert(QStringLiteral("client"),
                     resolveKey(order.value(QStringLiteral("client")).toObject(),
                                QStringLiteral("imageUrl"), base));
    if (order.value(QStringLiteral("loyalty")).isObject()) {
        QJsonObject loyalty = order.value(QStringLiteral("loyalty")).toObject();
        for (const QString &list :
             { QStringLiteral("promotions"), QStringLiteral("recommendations") }) {
            // The type test keeps a missing list missing instead of inserting an empty one.
            if (loyalty.value(list).isArray())
                loyalty.insert(
                    list,
                    resolveEach(loyalty.value(list).toArray(), QStringLiteral("imageUrl"), base));
        }
        order.insert(QStringLiteral("loyalty"), loyalty);
    }
    out.insert(QStringLiteral("order"), order);
    return out;
}

// Loads in the given order, which is also the playing order. An empty list is refused because
// first() is used without a check elsewhere.
SimScenarioSet SimScenarioSet::load(const QStringList &paths)
{
    if (paths.isEmpty())
        throw SimScenarioError(QStringLiteral("no scenario given"));
    SimScenarioSet set;
    for (const QString &path : paths) {
        SimScenario scenario = SimScenario::load(path);
        // The first file sets the terminal, and every field is compared, so a different address
        // alone is enough to refuse. A file without a "terminal" part counts as describing the
        // default one.
        if (!set.scenarios.isEmpty() && !(scenario.terminal == set.first().terminal))
            throw SimScenarioError(path + QStringLiteral(": describes another terminal than ")
                                   + set.first().path
                                   + QStringLiteral("; scenarios played together share one"));
        set.scenarios.append(scenario);
    }
    return set;
}

QString SimScenarioSet::names() const
{
    QStringList list;
    for (const SimScenario &s : scenarios)
        list << s.name;
    return list.join(QStringLiteral(", "));
}

// The codes of all scenarios in order of first appearance: lists A, B and B, C give A, B, C.
QStringList SimScenarioSet::codes() const
{
    QStringList list;
    for (const SimScenario &s : scenarios) {
        for (const QString &code : s.codes) {
            if (!list.contains(code))
                list << code;
        }
    }
    return list;
}
