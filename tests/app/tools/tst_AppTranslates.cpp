/*
 * Checks how screen texts are looked up, upper-cased and chosen by number, against expected
 * Russian strings. Functions ending in _data fill a table, and QtTest runs the function of the
 * same name once per row, with init and cleanup around each row. Tests that need deployment texts
 * or a design pass JSON through setBuildConfig into the registered service, then call the static
 * AppTranslates functions. The lookups those functions use are also static, so cleanup has to undo
 * them, or one row would change the result of the next.
 */
#include "AppSupport.h"
#include "AppTranslates.h"
#include "BuildConfig.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QJsonObject>
#include <QMetaEnum>

class TestAppTranslates : public QObject
{
    Q_OBJECT

    void setBuildConfig(const QJsonObject &texts, const QJsonObject &design = {})
    {
        // A fresh BuildConfig each time, so a second call within one test replaces the texts and
        // design of the first instead of merging with them.
        BuildConfig config;
        config.textsModel = texts;
        // With the default empty object the design has no "caps" entry, which is the "not set"
        // case of upperCaseIfDefault.
        config.generalConfig.designConfig = DesignConfig::fromJson(JsonReader(design));
        di<ServicePlumeBuildConfig>().setBuildConfig(config);
    }

private slots:
    // Runs before every row, so each one starts with newly registered services and no texts set by
    // an earlier row. setBuildConfig relies on this, since it fetches its service through di.
    void init() { ScreenTest::registerDesignServices(QString()); }

    void cleanup()
    {
        // An empty function takes out a lookup installed by a test. Texts put into the service
        // still reach toString afterwards, as the lookupChain rows show, so empty here does not
        // mean that build texts are ignored.
        AppTranslates::setBuildConfigLookup({});
        AppTranslates::setTranslateLookup({});
        AppTranslates::setUpperCaseSource({});
        Registry::instance().reset();
    }

    void defaults_data()
    {
        // The enum value travels as an int and is cast back in defaults().
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // These characters are hard or impossible to tell from a plain space or hyphen in an
        // editor, so they are built from their code points and joined in where expected.
        const QChar ls(0x2028);
        const QChar nbsp(0x00A0);
        const QChar enDash(0x2013);
        // The key serves as row name and as expected value, so a failing row names the text
        // concerned.
        auto row = [](AppTranslates::Value value, const char *key, const QString &text) {
            QTest::newRow(key) << int(value) << QString::fromLatin1(key) << text;
        };
        using T = AppTranslates;
        row(T::errorUnknown, "errorUnknown", QStringLiteral("Что-то пошло не так"));
        row(T::errorConnection, "errorConnection",
            QStringLiteral("Не удалось подключиться к интернету"));
        row(T::alertAccept, "alertAccept", QStringLiteral("Понятно"));
        row(T::alertRepeat, "alertRepeat", QStringLiteral("Повторить"));
        row(T::alertError, "alertError", QStringLiteral("Ошибка"));
        row(T::authErrorTitle, "authErrorTitle", QStringLiteral("Не удалось войти в аккаунт"));
        row(T::buttonCancel, "buttonCancel", QStringLiteral("Отмена"));
        // This title breaks with U+2028 while the message below breaks with \n. The comparison is
        // exact, so swapping one for the other fails the row.
        row(T::dialogConnectTitle, "dialogConnectTitle",
            QStringLiteral("Подключить") + ls + QStringLiteral("терминал"));
        row(T::dialogConnectMessage, "dialogConnectMessage",
            QStringLiteral("Введите код, либо воспользуйтесь\nсканером QR") + enDash
                + QStringLiteral("кода"));
        row(T::dialogConnectFieldHint, "dialogConnectFieldHint", QStringLiteral("Код"));
        row(T::dialogConnectButton, "dialogConnectButton", QStringLiteral("Принять"));
        row(T::dialogConnectErrorCode, "dialogConnectErrorCode", QStringLiteral("Неверный код"));
        row(T::profileGreeting, "profileGreeting", QStringLiteral("Привет,"));
        row(T::connectConfirmTitle, "connectConfirmTitle", QStringLiteral("Подключение"));
        // The %s is part of the expected text: toString returns the placeholder untouched, and
        // filling it in is left to the caller.
        row(T::connectConfirmMessage, "connectConfirmMessage",
            QStringLiteral("Вы хотите подключить терминал в") + nbsp
                + QStringLiteral("ресторане %s?"));
        row(T::connectConfirmAccept, "connectConfirmAccept", QStringLiteral("Да, подключить"));
        row(T::disconnectTitle, "disconnectTitle", QStringLiteral("Подключение"));
        row(T::disconnectMessage, "disconnectMessage",
            QStringLiteral("Вы хотите отключить терминал в ресторане %s"));
        row(T::disconnectAccept, "disconnectAccept", QStringLiteral("Да, отключить"));
        row(T::connectSuccessTitle, "connectSuccessTitle",
            QStringLiteral("Вы подключены\nк") + nbsp + QStringLiteral("терминалу"));
        row(T::connectSuccessMessage, "connectSuccessMessage",
            QStringLiteral("Терминал №%s") + ls + QStringLiteral("в ресторане %s"));
        row(T::connectSuccessAction, "connectSuccessAction", QStringLiteral("Отвязать терминал"));
        row(T::settingsPinTitle, "settingsPinTitle", QStringLiteral("Введите пинкод"));
        row(T::settingsPinAction, "settingsPinAction", QStringLiteral("Принять"));
        row(T::settingsPinErrorCode, "settingsPinErrorCode", QStringLiteral("Неверный код"));
        row(T::settingsPinWait, "settingsPinWait",
            QStringLiteral("Слишком много попыток. Повторите через %s"));
        row(T::orderTitle, "orderTitle", QStringLiteral("Заказ"));
        row(T::orderPromotions, "orderPromotions", QStringLiteral("Акций сработало"));
        row(T::orderFutureBonuses, "orderFutureBonuses", QStringLiteral("Начислится баллов"));
        row(T::orderFutureBonusesAnonym, "orderFutureBonusesAnonym",
            QStringLiteral("Вы могли бы накопить"));
        row(T::orderModifiersTitle, "orderModifiersTitle", QStringLiteral("Добавки"));
        row(T::orderSummaryName, "orderSummaryName", QStringLiteral("Сумма заказа"));
        row(T::orderSummaryDiscount, "orderSummaryDiscount", QStringLiteral("Скидка по акциям"));
        row(T::orderSummaryPoints, "orderSummaryPoints", QStringLiteral("Спишется баллов"));
        row(T::orderSummaryTotal, "orderSummaryTotal", QStringLiteral("Итого"));
        // Several forms share a word: Two and Few are both "Балла", while Zero, Many and Other are
        // "Баллов". A mix-up between them cannot show with these defaults, which is why
        // pluralBonusUsesEachKey gives each form its own text.
        row(T::pluralBonusZero, "pluralBonusZero", QStringLiteral("Баллов"));
        row(T::pluralBonusOne, "pluralBonusOne", QStringLiteral("Балл"));
        row(T::pluralBonusTwo, "pluralBonusTwo", QStringLiteral("Балла"));
        row(T::pluralBonusFew, "pluralBonusFew", QStringLiteral("Балла"));
        row(T::pluralBonusMany, "pluralBonusMany", QStringLiteral("Баллов"));
        row(T::pluralBonusOther, "pluralBonusOther", QStringLiteral("Баллов"));
        row(T::recommendationsTitle, "recommendationsTitle",
            QStringLiteral("Рекомендуем\nпопробовать"));
        row(T::dialogPaymentTitle, "dialogPaymentTitle", QStringLiteral("Оплата заказа"));
        row(T::dialogPaymentMessage, "dialogPaymentMessage",
            QStringLiteral("Пожалуйста, оплатите заказ"));
        row(T::dialogPaymentSuccessTitle, "dialogPaymentSuccessTitle",
            QStringLiteral("Заказ оплачен"));
        row(T::dialogPaymentSuccessMessageAnonym, "dialogPaymentSuccessMessageAnonym",
            QStringLiteral("Спасибо за заказ!"));
        row(T::dialogPaymentSuccessMessageClientName, "dialogPaymentSuccessMessageClientName",
            QStringLiteral("%s, вам начислено"));
    }
    void defaults()
    {
        QFETCH(int, value);
        QFETCH(QString, key);
        QFETCH(QString, text);
        const auto v = AppTranslates::Value(value);
        // Key and value must convert both ways, because deployments and the translation table
        // address texts by key while the code uses the enum.
        QCOMPARE(AppTranslates::key(v), key);
        QVERIFY(AppTranslates::fromKey(key) == v);
        QCOMPARE(AppTranslates::defaultText(v), text);
        // No build configuration yet: the default.
        QCOMPARE(AppTranslates::toString(v), text);
    }

    void everyValueIsListedInOrder()
    {
        // Every value of the catalogue, once, in its order, each known by its key.
        const QList<AppTranslates::Value> values = AppTranslates::values();
        // The meta-object lists the enumerators in declaration order, which gives a reference
        // independent of the list that values() returns.
        const QMetaEnum catalogue = QMetaEnum::fromType<AppTranslates::Value>();
        // Equal sizes come first: they keep values.at(i) in range in the loop and, together with
        // the comparison by position, rule out missing or repeated entries.
        QCOMPARE(values.size(), catalogue.keyCount());
        for (int i = 0; i < catalogue.keyCount(); ++i) {
            QCOMPARE(int(values.at(i)), catalogue.value(i));
            // The third name, catalogue.key(i), is just the failure message, so the output shows
            // which enumerator lost its key.
            QVERIFY2(AppTranslates::fromKey(AppTranslates::key(values.at(i))) == values.at(i),
                     catalogue.key(i));
        }
        // Pins both ends of the catalogue by name, so adding a text before the first or after the
        // last one means updating this test.
        QCOMPARE(values.first(), AppTranslates::errorUnknown);
        QCOMPARE(values.last(), AppTranslates::dialogPaymentSuccessMessageClientName);
        for (AppTranslates::Value v : values)
            QVERIFY2(!AppTranslates::defaultText(v).isEmpty(), qPrintable(AppTranslates::key(v)));
        // fromKey gives an empty optional for an unknown key rather than some fallback value.
        QVERIFY(!AppTranslates::fromKey(QStringLiteral("noSuchKey")));
    }

    // Build configuration first (when not empty), then the translation table, then the default.
    void lookupChain_data()
    {
        QTest::addColumn<QJsonObject>("texts");
        QTest::addColumn<QVariant>("table"); // null: the table has no entry
        QTest::addColumn<QString>("expected");
        const QString key = QStringLiteral("orderSummaryTotal");
        QTest::newRow("default") << QJsonObject() << QVariant() << "Итого";
        // The three sources hold different texts, "Всего" in the build, "Т" in the table and
        // "Итого" as default, so the result tells which one answered.
        QTest::newRow("build text wins") << QJsonObject { { key, QStringLiteral("Всего") } }
                                         << QVariant(QStringLiteral("Т")) << "Всего";
        // A build text may also be an object keyed by language. The "ru" entry is taken here and
        // "en" is ignored.
        QTest::newRow("build text by language")
            << QJsonObject { { key,
                               QJsonObject { { QStringLiteral("ru"), QStringLiteral("К оплате") },
                                             { QStringLiteral("en"), QStringLiteral("Total") } } } }
            << QVariant() << "К оплате";
        // An empty build text counts as absent, so a deployment cannot blank a text this way: with
        // no table entry the result is "Итого".
        QTest::newRow("empty build text falls through")
            << QJsonObject { { key, QString() } } << QVariant() << "Итого";
        QTest::newRow("empty build text, table")
            << QJsonObject { { key, QString() } } << QVariant(QStringLiteral("Из таблицы"))
            << "Из таблицы";
        // An override for orderTitle must not leak into orderSummaryTotal.
        QTest::newRow("other key only")
            << QJsonObject { { QStringLiteral("orderTitle"), QStringLiteral("Чек") } } << QVariant()
            << "Итого";
    }
    void lookupChain()
    {
        QFETCH(QJsonObject, texts);
        QFETCH(QVariant, table);
        QFETCH(QString, expected);
        setBuildConfig(texts);
        // The table value is captured by copy because the lookup is stored statically and outlives
        // this function until cleanup clears it.
        AppTranslates::setTranslateLookup([table](const QString &key) -> std::optional<QString> {
            // A null QVariant stands for "no entry" and becomes nullopt, which lets the chain go
            // on to the default.
            if (table.isNull() || key != QLatin1String("orderSummaryTotal"))
                return std::nullopt;
            return table.toString();
        });
        QCOMPARE(AppTranslates::toString(AppTranslates::orderSummaryTotal), expected);
    }

    void replacedBuildConfigLookup()
    {
        // Replaces the build step itself, with no setBuildConfig call. A key it answers with
        // nullopt, such as alertError, still ends at its default.
        AppTranslates::setBuildConfigLookup([](const QString &key) -> std::optional<QString> {
            if (key == QLatin1String("alertAccept"))
                return QStringLiteral("Хорошо");
            return std::nullopt;
        });
        QCOMPARE(AppTranslates::toString(AppTranslates::alertAccept), QStringLiteral("Хорошо"));
        QCOMPARE(AppTranslates::toString(AppTranslates::alertError), QStringLiteral("Ошибка"));
    }

    // "caps" of the design: not set counts as upper case.
    void upperCaseIfDefault_data()
    {
        QTest::addColumn<QJsonValue>("caps");
        QTest::addColumn<bool>("upper");
        // Undefined marks a row where the key is left out of the design altogether, which differs
        // from an explicit false.
        QTest::newRow("not set") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        // Values that are not booleans are accepted too: the text "off" and the number 0 both
        // switch upper case off.
        QTest::newRow("text off") << QJsonValue(QStringLiteral("off")) << false;
        QTest::newRow("number 0") << QJsonValue(0) << false;
    }
    void upperCaseIfDefault()
    {
        QFETCH(QJsonValue, caps);
        QFETCH(bool, upper);
        QJsonObject design;
        // Keeps the object really without a "caps" key for the "not set" row.
        if (!caps.isUndefined())
            design.insert(QStringLiteral("caps"), caps);
        setBuildConfig({}, design);
        const QString title = QStringLiteral("Рекомендуем\nпопробовать");
        // The line break has to survive the case change, since the screens depend on it for
        // layout.
        QCOMPARE(AppTranslates::toUpperCaseIfDefault(AppTranslates::recommendationsTitle),
                 upper ? QStringLiteral("РЕКОМЕНДУЕМ\nПОПРОБОВАТЬ") : title);
        // The overload for plain strings follows the same switch. "₽" has no upper-case form and
        // passes through unchanged.
        QCOMPARE(AppTranslates::toUpperCaseIfDefault(QStringLiteral("Иван ₽")),
                 upper ? QStringLiteral("ИВАН ₽") : QStringLiteral("Иван ₽"));
        // The override is upper-cased the same way.
        setBuildConfig({ { QStringLiteral("orderTitle"), QStringLiteral("Чек") } }, design);
        // The text is looked up first and changed after that: the override "Чек" becomes "ЧЕК",
        // not the default "Заказ" in capitals.
        QCOMPARE(AppTranslates::toUpperCaseIfDefault(AppTranslates::orderTitle),
                 upper ? QStringLiteral("ЧЕК") : QStringLiteral("Чек"));
    }

    void pluralBonus_data()
    {
        QTest::addColumn<double>("n");
        QTest::addColumn<QString>("word");
        QTest::newRow("0") << 0.0 << "Баллов";
        QTest::newRow("1") << 1.0 << "Балл";
        QTest::newRow("2") << 2.0 << "Балла";
        // Russian rules for the rest: the last digit and the last two digits decide.
        QTest::newRow("3") << 3.0 << "Балла";
        QTest::newRow("4") << 4.0 << "Балла";
        QTest::newRow("5") << 5.0 << "Баллов";
        // 11, 12 and 14 end in 1, 2 and 4 but take the "many" word, because the last two digits
        // are checked before the last one. 111 and 112 below repeat this above one hundred.
        QTest::newRow("11") << 11.0 << "Баллов";
        QTest::newRow("12") << 12.0 << "Баллов";
        QTest::newRow("14") << 14.0 << "Баллов";
        QTest::newRow("20") << 20.0 << "Баллов";
        QTest::newRow("21") << 21.0 << "Балл";
        QTest::newRow("22") << 22.0 << "Балла";
        QTest::newRow("24") << 24.0 << "Балла";
        QTest::newRow("25") << 25.0 << "Баллов";
        QTest::newRow("30") << 30.0 << "Баллов";
        // 101 ends in 01, not 11, so it takes the singular, just as 1002 further down takes
        // "Балла".
        QTest::newRow("101") << 101.0 << "Балл";
        QTest::newRow("111") << 111.0 << "Баллов";
        QTest::newRow("112") << 112.0 << "Баллов";
        QTest::newRow("1002") << 1002.0 << "Балла";
        // A fraction skips the digit rules and gets the "other" form.
        QTest::newRow("1.5") << 1.5 << "Баллов";
        // The sign is ignored, so -1 reads like 1.
        QTest::newRow("-1") << -1.0 << "Балл";
    }
    void pluralBonus()
    {
        QFETCH(double, n);
        QFETCH(QString, word);
        QCOMPARE(AppTranslates::pluralBonus(n), word);
    }

    // Each form is its own key, so a deployment can tell them apart.
    void pluralBonusUsesEachKey()
    {
        // Six different words make the chosen key visible in the result, which the default texts
        // cannot do.
        setBuildConfig({ { QStringLiteral("pluralBonusZero"), QStringLiteral("zero") },
                         { QStringLiteral("pluralBonusOne"), QStringLiteral("one") },
                         { QStringLiteral("pluralBonusTwo"), QStringLiteral("two") },
                         { QStringLiteral("pluralBonusFew"), QStringLiteral("few") },
                         { QStringLiteral("pluralBonusMany"), QStringLiteral("many") },
                         { QStringLiteral("pluralBonusOther"), QStringLiteral("other") } });
        // 0 and 2 have forms of their own that match the exact number. Other numbers go by their
        // digits: 22 ends in 2 yet gives "few", and 25 gives "many" rather than "zero" or "other".
        QCOMPARE(AppTranslates::pluralBonus(0), QStringLiteral("zero"));
        QCOMPARE(AppTranslates::pluralBonus(1), QStringLiteral("one"));
        QCOMPARE(AppTranslates::pluralBonus(2), QStringLiteral("two"));
        QCOMPARE(AppTranslates::pluralBonus(3), QStringLiteral("few"));
        QCOMPARE(AppTranslates::pluralBonus(22), QStringLiteral("few"));
        QCOMPARE(AppTranslates::pluralBonus(11), QStringLiteral("many"));
        QCOMPARE(AppTranslates::pluralBonus(25), QStringLiteral("many"));
        // One differs from Two here: it also covers 21, whose last digit is 1 and whose last two
        // digits are not 11.
        QCOMPARE(AppTranslates::pluralBonus(21), QStringLiteral("one"));
        QCOMPARE(AppTranslates::pluralBonus(2.5), QStringLiteral("other"));
        QCOMPARE(AppTranslates::pluralBonus(-1), QStringLiteral("one"));
    }
};

// The .moc include after this line is required because the Q_OBJECT class is defined in a source
// file, not in a header.
GS_TEST_MAIN(TestAppTranslates)
#include "tst_AppTranslates.moc"
