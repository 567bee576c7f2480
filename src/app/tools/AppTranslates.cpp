/*
 * Resolves each screen text by its enum name through a chain of sources and ends at a built-in
 * default. The sources are replaceable functions held in one process-wide object; where none is
 * set, the build configuration and the design come from the registry, and the translation step is
 * skipped. The upper-case rule and the plural choice build on the same lookup, so overridden texts
 * pass through them too.
 */
#include "AppTranslates.h"

#include "PluralRules.h"
#include "Registry.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "Translate.h"

#include <QMetaEnum>

namespace {
// Line breaks, U+2028 (line separator) and U+00A0 (no-break space) are part of the texts.
const char16_t *const kDefaults[] = {
    u"Что-то пошло не так",
    u"Не удалось подключиться к интернету",
    u"Понятно",
    u"Повторить",
    u"Ошибка",
    u"Не удалось войти в аккаунт",
    u"Отмена",
    u"Подключить\u2028терминал",
    u"Введите код, либо воспользуйтесь\nсканером QR\u2013кода",
    u"Код",
    u"Принять",
    u"Неверный код",
    u"Привет,",
    u"Подключение",
    u"Вы хотите подключить терминал в\u00A0ресторане %s?",
    u"Да, подключить",
    u"Подключение",
    u"Вы хотите отключить терминал в ресторане %s",
    u"Да, отключить",
    u"Вы подключены\nк\u00A0терминалу",
    u"Терминал №%s\u2028в ресторане %s",
    u"Отвязать терминал",
    u"Введите пинкод",
    u"Принять",
    u"Неверный код",
    u"Слишком много попыток. Повторите через %s",
    u"Заказ",
    u"Акций сработало",
    u"Начислится баллов",
    u"Вы могли бы накопить",
    u"Добавки",
    u"Сумма заказа",
    u"Скидка по акциям",
    u"Спишется баллов",
    u"Итого",
    u"Баллов",
    u"Балл",
    u"Балла",
    u"Балла",
    u"Баллов",
    u"Баллов",
    u"Рекомендуем\nпопробовать",
    u"Оплата заказа",
    u"Пожалуйста, оплатите заказ",
    u"Заказ оплачен",
    u"Спасибо за заказ!",
    u"%s, вам начислено",
};
constexpr int kCount = int(sizeof(kDefaults) / sizeof(kDefaults[0]));
// Texts are found by position, so their order must match the enum. This checks only the number:
// two swapped texts would still compile. A value appended at the end needs its text added and its
// name put here.
static_assert(kCount == AppTranslates::dialogPaymentSuccessMessageClientName + 1,
              "one default text per value");

struct Sources
{
    AppTranslates::Lookup buildConfig;
    AppTranslates::Lookup translate;
    std::function<bool()> upperCase;
};

// The object is created on first use, so a setter or a lookup may come first, whatever the order
// of static initialisation.
Sources &sources()
{
    static Sources s;
    return s;
}

std::optional<QString> buildConfigText(const QString &key)
{
    // A lookup that is set replaces the registered service entirely: when it finds nothing, the
    // service is not asked as well.
    if (sources().buildConfig)
        return sources().buildConfig(key);
    if (!Registry::instance().isRegistered<ServicePlumeBuildConfig>())
        return std::nullopt;
    const ServicePlumeBuildConfig &service = di<ServicePlumeBuildConfig>();
    if (!service.hasBuildConfig())
        return std::nullopt;
    return service.getBuildConfig().getTranslate(key);
}
} // namespace

QList<AppTranslates::Value> AppTranslates::values()
{
    QList<Value> list;
    list.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        list << Value(i);
    return list;
}

QString AppTranslates::key(Value value)
{
    // A number outside the enum has no name and gives an empty string.
    return QString::fromLatin1(QMetaEnum::fromType<Value>().valueToKey(value));
}

std::optional<AppTranslates::Value> AppTranslates::fromKey(const QString &key)
{
    bool ok = false;
    // The flag is needed to tell an unknown name from a real value. Letters outside Latin-1 are
    // replaced in the conversion, so such a key matches nothing.
    const int value = QMetaEnum::fromType<Value>().keyToValue(key.toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return Value(value);
}

QString AppTranslates::defaultText(Value value)
{
    if (value < 0 || value >= kCount)
        return {};
    return QString::fromUtf16(kDefaults[value]);
}

QString AppTranslates::toString(Value value)
{
    const QString name = key(value);
    // An empty text counts as missing here, whereas the translation lookup below may return an
    // empty text and have it used. Placeholders such as %s are returned unfilled.
    if (const std::optional<QString> text = buildConfigText(name); text && !text->isEmpty())
        return *text;
    if (sources().translate) {
        if (const std::optional<QString> text = sources().translate(name))
            return *text;
    }
    return defaultText(value);
}

QString AppTranslates::toUpperCaseIfDefault(Value value)
{
    return toUpperCaseIfDefault(toString(value));
}

QString AppTranslates::toUpperCaseIfDefault(const QString &text)
{
    return isUpperCase() ? text.toUpper() : text;
}

bool AppTranslates::isUpperCase()
{
    if (sources().upperCase)
        return sources().upperCase();
    // Without a registered design service the rule comes from the default design, so texts can be
    // resolved before that service exists.
    if (!Registry::instance().isRegistered<ServicePlumeDesign>())
        return ServicePlumeDesign::defaultDesignConfig().isDefaultUpperCase();
    return di<ServicePlumeDesign>().designConfig().isDefaultUpperCase();
}

QString AppTranslates::pluralBonus(double n)
{
    if (n == 0)
        return toString(pluralBonusZero);
    if (n == 1)
        return toString(pluralBonusOne);
    // The exact checks must come before the plural rules: Russian rules put 2 in the "few" group
    // and 0 in "many", so the texts meant for these numbers would otherwise never be chosen.
    if (n == 2)
        return toString(pluralBonusTwo);
    // The rules of the language the texts are written in: English rules would write
    // "3 баллов" and "22 баллов".
    switch (PluralRules::cardinal(Translate::kLanguageCode, n)) {
    case PluralRules::Category::Zero:
        return toString(pluralBonusZero);
    case PluralRules::Category::One:
        return toString(pluralBonusOne);
    case PluralRules::Category::Two:
        return toString(pluralBonusTwo);
    case PluralRules::Category::Few:
        return toString(pluralBonusFew);
    case PluralRules::Category::Many:
        return toString(pluralBonusMany);
    // Leaves the switch for the shared return below, which also serves as the fallback for a
    // category not listed.
    case PluralRules::Category::Other:
        break;
    }
    return toString(pluralBonusOther);
}

void AppTranslates::setBuildConfigLookup(Lookup lookup)
{
    sources().buildConfig = std::move(lookup);
}

void AppTranslates::setTranslateLookup(Lookup lookup)
{
    sources().translate = std::move(lookup);
}

void AppTranslates::setUpperCaseSource(std::function<bool()> source)
{
    sources().upperCase = std::move(source);
}
