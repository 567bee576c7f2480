// Times the full read of a large order context (bytes -> AppContext) against the bare JSON
// parse of the same bytes. Every order update goes through this read, so it should cost at
// most twice the parse.
#include "AppContext.h"
#include "ContextMessageScan.h"
#include "RabbitMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Indexed modulo 12 by product() and by the recommendations, with the count written out at each
// use, so a shorter table needs those changed too. The names are Cyrillic, so the readers meet
// multi-byte UTF-8 in nearly every line.
const char *const kDishes[]
    = { "Борщ с говядиной", "Цезарь с курицей", "Паста карбонара",     "Стейк рибай",
        "Салат греческий",  "Суп том ям",       "Бургер классический", "Картофель фри",
        "Капучино",         "Чизкейк Нью-Йорк", "Морс клюквенный",     "Пицца Маргарита" };
// modifier() picks from these with % 7, so the table and that literal must agree.
const char *const kModifiers[] = { "Соус сырный",  "Без лука",       "Двойной сыр",      "Бекон",
                                   "Острый перец", "Молоко овсяное", "Сироп карамельный" };

// Prices arrive in every form the readers accept: whole numbers, fractions and texts.
OrderedJson money(int i, int cents)
{
    // For 3750 cents the three forms are 37, 37.5 and "37.50". The whole-number form drops the
    // cents by integer division, so prices and costs that pass through here do not add up exactly.
    switch (i % 3) {
    case 0:
        return cents / 100;
    case 1:
        return cents / 100.0;
    default:
        // Padding to two digits keeps the value right: 3005 cents becomes "30.05", where an
        // unpadded remainder would read "30.5".
        return QStringLiteral("%1.%2")
            .arg(cents / 100)
            .arg(cents % 100, 2, 10, QLatin1Char('0'))
            .toStdString();
    }
}

// Everything follows from i and j, so each run builds the same bytes. Price and cost pass
// neighbouring indexes to money(), so one modifier carries its two amounts in different forms.
OrderedJson modifier(int i, int j)
{
    // Lies between 3000 and 11999 cents; i = 1, j = 2 gives 3000 + 37 + 22 = 3059.
    const int cents = 3000 + (i * 37 + j * 11) % 9000;
    return OrderedJson { { "name", kModifiers[(i + j) % 7] },
                         { "quantity", 1 + j % 2 },
                         { "price", money(i + j, cents) },
                         { "cost", money(i + j + 1, cents * (1 + j % 2)) } };
}

// A main or second product of a line. Price and cost again get different money() forms, and the
// cost is the price times the quantity before either is formatted.
OrderedJson product(int i, int modifierCount)
{
    // From 15000 to 104999 cents. For i = 1000 the product 4513000 leaves 13000 after the modulo,
    // which gives 28000.
    const int cents = 15000 + (i * 4513) % 90000;
    const int quantity = 1 + i % 3;
    // Made an array at the start, so a product with modifierCount 0 still carries an empty list.
    OrderedJson modifiers = OrderedJson::array();
    for (int j = 0; j < modifierCount; ++j)
        modifiers.push_back(modifier(i, j));
    // The index in the name tells repeated dishes apart: 0 and 12 use the same table entry but end
    // in №0 and №12.
    return OrderedJson { { "name", std::string(kDishes[i % 12]) + " №" + std::to_string(i) },
                         { "quantity", quantity },
                         { "price", money(i, cents) },
                         { "cost", money(i + 1, cents * quantity) },
                         { "modifiers", modifiers } };
}

// `lines` scales only the order items; the promotions, recommendations and loyalty texts keep a
// fixed size. Nothing is random, so timings of different runs are for the same input.
QByteArray buildContext(int lines)
{
    OrderedJson items = OrderedJson::array();
    for (int i = 0; i < lines; ++i) {
        // Type 2 goes with the lines that get a second product below, 30 of 150. The main product
        // has 0 to 3 modifiers, in turn.
        OrderedJson item { { "itemType", i % 5 == 0 ? 2 : 1 }, { "primary", product(i, i % 4) } };
        // The offset of 1000 gives the second product a name and number that no main product uses
        // while there are at most 1000 lines.
        if (i % 5 == 0) // compound lines: a second product on the same line
            item["secondary"] = product(i + 1000, i % 2);
        // Modifiers of the line itself, apart from those inside its products. The key is written
        // for every line, with an empty list unless the index divides by 7.
        OrderedJson lineModifiers = OrderedJson::array();
        if (i % 7 == 0)
            lineModifiers.push_back(modifier(i, 9));
        item["modifiers"] = lineModifiers;
        items.push_back(item);
    }
    // Each name holds two kinds of inline markup around Cyrillic text, so the read has more than
    // plain strings to deal with.
    OrderedJson promotions = OrderedJson::array();
    for (int i = 0; i < 8; ++i)
        promotions.push_back(
            { { "name",
                "Акция #" + std::to_string(i)
                    + " [promo]SUMMER24[/promo] {color:#FF0000}скидка{/color}" },
              { "tags", { "hot", "new" } },
              { "imageUrl", "https://cdn.example.com/promo/" + std::to_string(i) + ".png" } });
    // Starting three dishes on, the twelve entries name each dish once. The prices go through all
    // the forms of money(): 199, 209.0, "219.00" and so on.
    OrderedJson recommendations = OrderedJson::array();
    for (int i = 0; i < 12; ++i)
        recommendations.push_back(
            { { "name", kDishes[(i + 3) % 12] },
              { "tags", { "рекомендуем" } },
              { "imageUrl", "https://cdn.example.com/dish/" + std::to_string(i) + ".jpg" },
              { "price", money(i, 19900 + i * 1000) },
              { "weight", 250 + i * 10 },
              { "weightType", "г" } });
    OrderedJson loyalty { { "recommendations", recommendations },
                          { "promotions", promotions },
                          { "anonymousGreetingText", "Станьте участником программы лояльности" },
                          { "anonymousLoyaltyText",
                            "Копите баллы и оплачивайте ими до 50% заказа" },
                          { "anonymousQrData", "https://loyalty.example.com/join?terminal=42" },
                          { "clientGreetingMessage", "Добрый день, Анна!" },
                          { "clientPointsTotal", 1520 },
                          { "clientPointsAvailable", 1400 },
                          { "orderPointsSpent", 120.5 },
                          { "orderPointsEarned", 87 },
                          { "promotionsApplied", 2 },
                          { "bonusEarnEnabled", true },
                          { "loyaltyEnabled", true } };
    // The discount is always in text form here, whatever form the items' amounts take.
    OrderedJson order { { "orderItems", items },
                        { "id", "7f3c2a10-5b2e-4c1d-9e8f-0a1b2c3d4e5f" },
                        { "number", "1042" },
                        { "loyalty", loyalty },
                        { "client",
                          { { "name", "Анна" },
                            { "surname", "Иванова" },
                            { "phoneNumber", "+79001234567" },
                            { "cardNumber", "0000123456" },
                            { "imageUrl", "https://cdn.example.com/u/1.png" } } },
                        { "discountAmount", "150.00" },
                        { "status", "New" } };
    OrderedJson context { { "terminalId", "b7e1c9d2-1111-4222-8333-944455556666" },
                          { "greetingText", "Добро пожаловать!" },
                          { "greetingLogoImage", "https://cdn.example.com/logo.png" },
                          { "roundingRule", "Down" },
                          { "greetingPromoImages",
                            { "https://cdn.example.com/g/1.png",
                              "https://cdn.example.com/g/2.png" } },
                          { "currentIikoScreen", "OrderEditScreen" },
                          { "orderOpened", true },
                          { "order", order } };
    // Serialised once, so every timed read and parse works on the same bytes.
    return JsonText::dumpBytes(context);
}

// The context as the plug-in sends it over the broker.
QByteArray brokerMessage(const QByteArray &context)
{
    // Joined as text, so the payload is byte for byte the context timed on its own. It goes in
    // unquoted, as a nested object, and the last piece closes both `data` and the message. One
    // field follows the payload, so the envelope lies on both sides of it.
    return QByteArray(
               R"({"method":"create_task","data":{"id":"task-1","terminal_id":)"
               R"("3f2a9c1e-0d4b-4e8a-9b7c-5a6d7e8f9012","component_key":"guest-screen-app",)"
               R"("relative_expiration":60,"method":"gs_update_context","payload":)")
        + context + QByteArray(R"(,"created_at":"2026-12-19T12:00:00.123"}})");
}

// Takes a copy, since sorting would disturb the caller's samples. With an even count it gives the
// upper of the two middle values: index 200 of 400. The list must not be empty.
double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int lines = 150;
    const QByteArray bytes = buildContext(lines);

    // Check the input once: it must read, and hold what was built.
    const AppContext context = AppContext::fromJsonBytes(bytes);
    if (context.order->orderItems.size() != lines) {
        std::fprintf(stderr, "unexpected line count\n");
        return 1;
    }

    // Text that is not a number reads as 0 and becomes 10. The floor also keeps the sample lists
    // from being empty, which median() needs.
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 400;
    std::vector<qint64> full;
    std::vector<qint64> parse;
    full.reserve(rounds);
    parse.reserve(rounds);
    QElapsedTimer timer;
    // Takes something from every result and is printed at the end, so the timed work has a visible
    // use and cannot be optimised away.
    qsizetype sink = 0;
    // Warm-up, then the two measurements interleaved so load changes hit both alike.
    for (int i = 0; i < 20; ++i)
        sink += AppContext::fromJsonBytes(bytes).order->orderItems.size();
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        // The clock is read before the result is used, and the document is freed at the end of the
        // round, so neither the sum nor the freeing counts in a sample.
        parse.push_back(timer.nsecsElapsed());
        sink += document.object().size();

        timer.start();
        const AppContext read = AppContext::fromJsonBytes(bytes);
        full.push_back(timer.nsecsElapsed());
        sink += read.order->orderItems.size();
    }

    // The broker message around it: what the worker thread's look at a waiting message costs
    // (ContextMessageScan, for the supersede key) beside the parse and the full read.
    const QByteArray message = brokerMessage(bytes);
    // The scan is also checked here because the loop below dereferences its result without asking
    // again.
    if (!ContextMessageScan::scan(message)
        || RabbitMessage::fromJsonBytes(message).createTaskData()->payload.order->orderItems.size()
            != lines) {
        std::fprintf(stderr, "the broker message does not read\n");
        return 1;
    }
    std::vector<qint64> scan;
    std::vector<qint64> messageParse;
    std::vector<qint64> messageRead;
    // The three ways of reading take turns on the same message, so a change in load reaches them
    // all.
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        const std::optional<ContextMessageScan::Envelope> envelope
            = ContextMessageScan::scan(message);
        scan.push_back(timer.nsecsElapsed());
        sink += envelope->orderId.size();

        timer.start();
        const QJsonDocument document = QJsonDocument::fromJson(message);
        messageParse.push_back(timer.nsecsElapsed());
        sink += document.object().size();

        timer.start();
        const RabbitMessage read = RabbitMessage::fromJsonBytes(message);
        messageRead.push_back(timer.nsecsElapsed());
        sink += read.method.size();
    }

    // The samples are in nanoseconds; the report is in microseconds.
    const double fullUs = median(full) / 1000.0;
    const double parseUs = median(parse) / 1000.0;
    std::printf("order context: %d lines, %lld bytes, total %s\n", lines,
                static_cast<long long>(bytes.size()),
                qPrintable(context.order->getTotalPrice().toString()));
    std::printf("rounds: %d (check %lld)\n", rounds, static_cast<long long>(sink));
    std::printf("bare parse (QJsonDocument::fromJson): median %.1f us\n", parseUs);
    std::printf("full read (bytes -> AppContext):      median %.1f us\n", fullUs);
    // A median of 300 us over a parse of 160 us prints 1.88 and OK. The verdict is text only: the
    // exit code stays 0 when the target is missed.
    std::printf("ratio full/parse: %.2f (target <= 2.00) %s\n", fullUs / parseUs,
                fullUs / parseUs <= 2.0 ? "OK" : "OVER TARGET");
    const double scanUs = median(scan) / 1000.0;
    const double messageParseUs = median(messageParse) / 1000.0;
    std::printf("broker message: %lld bytes; bare parse %.1f us, full read (RabbitMessage) %.1f us,"
                " key scan (ContextMessageScan) %.1f us = %.2f of the parse\n",
                static_cast<long long>(message.size()), messageParseUs,
                median(messageRead) / 1000.0, scanUs, scanUs / messageParseUs);
    return 0;
}
