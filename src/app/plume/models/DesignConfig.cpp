/*
 * Reads the flat design record into typed optional members and writes it back, leaving out what is
 * not set. Small helpers handle the shapes that need more than a plain read: raw values, optional
 * lists, shared preset blocks and maps with error paths. Flags stay raw JSON and are interpreted
 * on demand, as isDefaultUpperCase does for "caps". The preset name is queried separately from the
 * three preset blocks, which can be exchanged on a copy through copyWithBlocks. Each member is
 * handled once in fromJson and once in toJson under the same key, so a new member needs both.
 */
#include "DesignConfig.h"

#include "ColorConverterNullable.h"
#include "DoubleNullableStringConverter.h"
#include "LooseBool.h"
#include "PlumeJson.h"

using namespace Qt::StringLiterals;

namespace {
// Keeps a value of whatever type was received. An absent key reads as undefined and is turned into
// null here, so members hold one form of "not set".
QJsonValue loose(const JsonReader &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    return PlumeJson::isSet(value) ? value : QJsonValue();
}

// Keeps a missing list apart from an empty one: nullopt makes toJson drop the key, while an empty
// list is written back as []. The element reader is passed in and runs for each item.
template<class T>
std::optional<QList<T>> listNullable(const JsonReader &json, QLatin1StringView key,
                                     T (*read)(const JsonReader &))
{
    if (!json.has(key))
        return std::nullopt;
    return json.objectList<T>(key, read);
}

// Reads an optional preset block into shared, read-only storage. Copies of a DesignConfig then
// point to the same block instead of duplicating it, and the const type stops one copy from
// changing what another sees.
template<class T>
std::shared_ptr<const T> blockNullable(const JsonReader &json, QLatin1StringView key)
{
    std::optional<T> block = json.objectNullable<T>(key, &T::fromJson);
    if (!block)
        return nullptr;
    // The block is moved out of the optional, which is discarded right after.
    return std::make_shared<const T>(std::move(*block));
}

// Callers test has() first, so a value that arrives here and is not an object is a type error,
// reported under the key's full path.
QJsonObject objectOrFail(const JsonReader &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isObject())
        JsonReader::fail(json.pathOf(key), QStringLiteral("expected an object"), value);
    return value.toObject();
}

// Reads an object whose keys are data rather than fixed names. One bad entry fails the whole read
// instead of being skipped, so a returned schedule holds an interval for each key received.
std::optional<QMap<QString, TimeInterval>> readSchedule(const JsonReader &json,
                                                        QLatin1StringView key)
{
    if (!json.has(key))
        return std::nullopt;
    const QJsonObject object = objectOrFail(json, key);
    const QString path = json.pathOf(key);
    QMap<QString, TimeInterval> schedule;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The path is built by hand because the entry gets its own reader: key "mon" inside
        // "category_schedule" is reported as "category_schedule.mon", and errors within the
        // interval extend that.
        const QString itemPath = path + QLatin1Char('.') + it.key();
        if (!it.value().isObject())
            JsonReader::fail(itemPath, QStringLiteral("expected an object"), it.value());
        schedule.insert(it.key(),
                        TimeInterval::fromJson(JsonReader(it.value().toObject(), itemPath)));
    }
    return schedule;
}

// Reads an object of string lists. Both levels are checked by hand, and an entry with an empty
// array is kept as an empty list.
std::optional<QMap<QString, QStringList>> readOnboarding(const JsonReader &json,
                                                         QLatin1StringView key)
{
    if (!json.has(key))
        return std::nullopt;
    const QJsonObject object = objectOrFail(json, key);
    const QString path = json.pathOf(key);
    QMap<QString, QStringList> onboarding;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString itemPath = path + QLatin1Char('.') + it.key();
        if (!it.value().isArray())
            JsonReader::fail(itemPath, QStringLiteral("expected a list"), it.value());
        QStringList list;
        const QJsonArray array = it.value().toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // toString on a non-string would give an empty text without complaint, so the type is
            // tested first. The index makes the error exact: the third element under "start" is
            // reported as "onboarding.start[2]".
            if (!array.at(i).isString())
                JsonReader::fail(itemPath + QLatin1Char('[') + QString::number(i)
                                     + QLatin1Char(']'),
                                 QStringLiteral("expected a string"), array.at(i));
            list.append(array.at(i).toString());
        }
        onboarding.insert(it.key(), list);
    }
    return onboarding;
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
template<class T> OrderedJson recordList(const QList<T> &list)
{
    OrderedJson array = OrderedJson::array();
    for (const T &item : list)
        array.push_back(item.toJson());
    return array;
}

// QMap iterates in ascending key order, so the keys come out sorted, whatever order the source
// text had. An empty map gives {}.
OrderedJson recordMap(const QMap<QString, TimeInterval> &map)
{
    OrderedJson json = OrderedJson::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        json[it.key().toStdString()] = it.value().toJson();
    return json;
}

// Sorted by key like the schedule above; keys with empty lists are written too.
OrderedJson onboardingJson(const QMap<QString, QStringList> &map)
{
    OrderedJson json = OrderedJson::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        json[it.key().toStdString()] = JsonText::strings(it.value());
    return json;
}
} // namespace

// Reads each key independently of the others, so there are no cross-field checks here. A type
// error throws out of the function, so a caller never receives a half-filled record. Tolerance
// differs by helper: numbers and the theme fall back to "not set", colours, maps and lists fail on
// a wrong shape, and loose values accept anything.
DesignConfig DesignConfig::fromJson(const JsonReader &json)
{
    DesignConfig config;
    config.activeOrder = json.stringNullable("active_order"_L1);
    config.alarmEfood = json.stringNullable("alarm_efood"_L1);
    config.androidNotificationIcon = json.stringNullable("android_notification_icon"_L1);
    config.appMetricaAppId = json.stringNullable("app_metrica_app_id"_L1);
    config.appMetricaKey = json.stringNullable("app_metrica_key"_L1);
    // Read as raw JSON, so a flag sent as true, 1 or "yes" is accepted here and written back in
    // the form it came in.
    config.appleTracking = loose(json, "apple_tracking"_L1);
    config.avatarPlaceholderFemale = json.stringNullable("avatar_placeholder_female"_L1);
    config.avatarPlaceholderMale = json.stringNullable("avatar_placeholder_male"_L1);
    config.avatarPlaceholderNeutral = json.stringNullable("avatar_placeholder_neutral"_L1);
    config.backgroundDish = json.stringNullable("background_dish"_L1);
    config.backgroundImage = json.stringNullable("background_image"_L1);
    // The converter sees the bare value, so the path is passed alongside for its error message.
    // The key appears twice in such calls and both must match, or an error would name the wrong
    // field.
    config.bannerLabelTextColor = ColorConverterNullable::fromJson(
        json.value("banner_label_text_color"_L1), json.pathOf("banner_label_text_color"_L1));
    config.brandCoverPlaceholder = json.stringNullable("brand_cover_placeholder"_L1);
    config.buttonBarSettings = listNullable<ButtonBarSetting>(json, "button_bar_settings"_L1,
                                                              &ButtonBarSetting::fromJson);
    // Lenient: 12 and "12" both read as 12, and a text such as "abc" leaves the radius unset
    // instead of failing. It is written back as a number, even if it arrived as text.
    config.buttonBorderRadius
        = DoubleNullableStringConverter::fromJson(json.value("button_border_radius"_L1));
    config.buttonPrimaryTextColor = ColorConverterNullable::fromJson(
        json.value("button_primary_text_color"_L1), json.pathOf("button_primary_text_color"_L1));
    config.buttonSecondaryTextColor
        = ColorConverterNullable::fromJson(json.value("button_secondary_text_color"_L1),
                                           json.pathOf("button_secondary_text_color"_L1));
    // Stays raw until isDefaultUpperCase interprets it, so an unusual value survives a round trip.
    config.caps = loose(json, "caps"_L1);
    config.catalogCartButtonEnabled = loose(json, "catalog_cart_button_enabled"_L1);
    config.categorySchedule = readSchedule(json, "category_schedule"_L1);
    config.clickHouseUserName = json.stringNullable("click_house_user_name"_L1);
    config.clickHousePassword = json.stringNullable("click_house_password"_L1);
    config.codeType = json.stringNullable("code_type"_L1);
    config.collapseModifierList = loose(json, "collapse_modifier_list"_L1);
    config.colorStyles
        = json.objectNullable<ColorStyles>("color_styles"_L1, &ColorStyles::fromJson);
    // An unknown theme name is dropped without an error, so toJson will not write it back.
    config.colorTheme = ColorThemes::fromJson(json.value("color_theme"_L1));
    config.confirmationLoyaltyStatus = loose(json, "confirmation_loyalty_status"_L1);
    // The three preset blocks are read regardless of which preset is named below; nothing here
    // ties a block's presence to the preset.
    config.designConfigBasic
        = blockNullable<DesignConfigBasicOptional>(json, "design_config_basic"_L1);
    config.designConfigClassic
        = blockNullable<DesignConfigClassicOptional>(json, "design_config_classic"_L1);
    config.designConfigModern
        = blockNullable<DesignConfigModernOptional>(json, "design_config_modern"_L1);
    config.dishPlaceholder = json.stringNullable("dish_placeholder"_L1);
    config.displayMode = json.stringNullable("display_mode"_L1);
    config.emailVisibility = loose(json, "email_visibility"_L1);
    config.favoriteIconActive = json.stringNullable("favorite_icon_active"_L1);
    config.favoriteIconDisable = json.stringNullable("favorite_icon_disable"_L1);
    config.fontStyles = json.objectNullable<FontStyles>("font_styles"_L1, &FontStyles::fromJson);
    config.headerLogo = json.stringNullable("header_logo"_L1);
    config.heartIconColor = ColorConverterNullable::fromJson(json.value("heart_icon_color"_L1),
                                                             json.pathOf("heart_icon_color"_L1));
    config.hideAddButtonInProductCard = loose(json, "hide_add_button_in_product_card"_L1);
    config.homescreenMap = json.stringNullable("homescreen_map"_L1);
    config.ipadIos = json.stringNullable("ipad_ios"_L1);
    config.itcTeamId = json.stringNullable("itc_team_id"_L1);
    config.level1
        = ColorConverterNullable::fromJson(json.value("level_1"_L1), json.pathOf("level_1"_L1));
    config.level2
        = ColorConverterNullable::fromJson(json.value("level_2"_L1), json.pathOf("level_2"_L1));
    config.level3
        = ColorConverterNullable::fromJson(json.value("level_3"_L1), json.pathOf("level_3"_L1));
    config.level4
        = ColorConverterNullable::fromJson(json.value("level_4"_L1), json.pathOf("level_4"_L1));
    config.loyaltySystem = json.stringNullable("loyalty_system"_L1);
    config.nearestTime = loose(json, "nearest_time"_L1);
    config.mapStyle = json.stringNullable("map_style"_L1);
    config.maps = json.objectNullable<MapsConfig>("maps"_L1, &MapsConfig::fromJson);
    config.menuPriceProductOnly = loose(json, "menu_price_product_only"_L1);
    config.multibrandStartScreen = json.stringNullable("multibrand_start_screen"_L1);
    config.mychoice = loose(json, "mychoice"_L1);
    // Unlike the raw flags around it, this key is checked down to the single string.
    config.onboarding = readOnboarding(json, "onboarding"_L1);
    config.preloaderFile = json.stringNullable("preloader_file"_L1);
    config.preloaderTone = ColorConverterNullable::fromJson(json.value("preloader_tone"_L1),
                                                            json.pathOf("preloader_tone"_L1));
    config.preset = json.stringNullable("preset"_L1);
    config.productCardBorders = json.stringNullable("product_card_borders"_L1);
    config.productImageShape = json.stringNullable("product_image_shape"_L1);
    config.productListPriceTextColor
        = ColorConverterNullable::fromJson(json.value("product_list_price_text_color"_L1),
                                           json.pathOf("product_list_price_text_color"_L1));
    config.promotionBannerPlaceholder = json.stringNullable("promotion_banner_placeholder"_L1);
    config.questionnaire = json.objectNullable<DesignConfigQuestionnaire>(
        "questionnaire"_L1, &DesignConfigQuestionnaire::fromJson);
    config.restaurantForDeliveryShow = loose(json, "restaurant_for_delivery_show"_L1);
    config.roundedCard = DoubleNullableStringConverter::fromJson(json.value("rounded_card"_L1));
    config.roundedCardMargin
        = DoubleNullableStringConverter::fromJson(json.value("rounded_card_margin"_L1));
    // The guard keeps an absent key as nullopt; without it, absence could not be told from an
    // empty list when writing.
    if (json.has("service_products"_L1))
        config.serviceProducts = json.stringList("service_products"_L1);
    config.spentPointsType = json.stringNullable("spent_points_type"_L1);
    config.spicesDishImage = json.stringNullable("spices_dish_image"_L1);
    config.splashScreenBackground = json.stringNullable("splash_screen_background"_L1);
    config.splashScreenBackgroundVideo = json.stringNullable("splash_screen_background_video"_L1);
    config.splashScreenLogo = json.stringNullable("splash_screen_logo"_L1);
    config.splashScreenPreloader = loose(json, "splash_screen_preloader"_L1);
    // Kept as text and not passed through the colour converter, so its spelling is preserved and a
    // malformed colour is not rejected here.
    config.splashScreenSurfaceColor = json.stringNullable("splash_screen_surface_color"_L1);
    config.stampsDoneIcon = json.stringNullable("stamps_done_icon"_L1);
    // This key is spelled with a hyphen, unlike the underscored ones; toJson uses the same
    // spelling.
    config.stopList = json.stringNullable("stop-list"_L1);
    config.tapbarSettings
        = listNullable<TapBarSetting>(json, "tapbar_settings"_L1, &TapBarSetting::fromJson);
    config.tabActiveTextColor = ColorConverterNullable::fromJson(
        json.value("tab_active_text_color"_L1), json.pathOf("tab_active_text_color"_L1));
    config.tabBarIconActiveColor = ColorConverterNullable::fromJson(
        json.value("tab_bar_icon_active_color"_L1), json.pathOf("tab_bar_icon_active_color"_L1));
    config.teamId = json.stringNullable("team_id"_L1);
    config.timeChangingControl = json.stringNullable("time_changing_control"_L1);
    return config;
}

// Builds the object in statement order, which fixes the key order of the output. Unset members
// leave no key, so null and absent in the source both come back as absent. The result can differ
// from the source text in number and colour spelling, and unknown keys are not carried over.
OrderedJson DesignConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    PlumeJson::putString(json, "active_order", activeOrder);
    PlumeJson::putString(json, "alarm_efood", alarmEfood);
    PlumeJson::putString(json, "android_notification_icon", androidNotificationIcon);
    PlumeJson::putString(json, "app_metrica_app_id", appMetricaAppId);
    PlumeJson::putString(json, "app_metrica_key", appMetricaKey);
    PlumeJson::putLoose(json, "apple_tracking", appleTracking);
    PlumeJson::putString(json, "avatar_placeholder_female", avatarPlaceholderFemale);
    PlumeJson::putString(json, "avatar_placeholder_male", avatarPlaceholderMale);
    PlumeJson::putString(json, "avatar_placeholder_neutral", avatarPlaceholderNeutral);
    PlumeJson::putString(json, "background_dish", backgroundDish);
    PlumeJson::putString(json, "background_image", backgroundImage);
    // Colours are normalized on writing: an opaque white comes out as "#ffffffff" whatever
    // spelling was read.
    PlumeJson::putColor(json, "banner_label_text_color", bannerLabelTextColor);
    PlumeJson::putString(json, "brand_cover_placeholder", brandCoverPlaceholder);
    // Tests whether the list is set, not whether it has elements, so an empty list is still
    // written.
    if (buttonBarSettings)
        json["button_bar_settings"] = recordList(*buttonBarSettings);
    PlumeJson::putNumber(json, "button_border_radius", buttonBorderRadius);
    PlumeJson::putColor(json, "button_primary_text_color", buttonPrimaryTextColor);
    PlumeJson::putColor(json, "button_secondary_text_color", buttonSecondaryTextColor);
    PlumeJson::putLoose(json, "caps", caps);
    PlumeJson::putLoose(json, "catalog_cart_button_enabled", catalogCartButtonEnabled);
    // The same rule for maps: a set but empty schedule is written as {}.
    if (categorySchedule)
        json["category_schedule"] = recordMap(*categorySchedule);
    PlumeJson::putString(json, "click_house_user_name", clickHouseUserName);
    PlumeJson::putString(json, "click_house_password", clickHousePassword);
    PlumeJson::putString(json, "code_type", codeType);
    PlumeJson::putLoose(json, "collapse_modifier_list", collapseModifierList);
    if (colorStyles)
        json["color_styles"] = colorStyles->toJson();
    // Goes through the enum's name, so the value written is either "light" or "dark".
    if (colorTheme)
        json["color_theme"] = JsonText::str(ColorThemes::name(*colorTheme));
    PlumeJson::putLoose(json, "confirmation_loyalty_status", confirmationLoyaltyStatus);
    // A null pointer means the block is not set. The test must come before the dereference, and it
    // is what keeps the key out of the output.
    if (designConfigBasic)
        json["design_config_basic"] = designConfigBasic->toJson();
    if (designConfigClassic)
        json["design_config_classic"] = designConfigClassic->toJson();
    if (designConfigModern)
        json["design_config_modern"] = designConfigModern->toJson();
    PlumeJson::putString(json, "dish_placeholder", dishPlaceholder);
    PlumeJson::putString(json, "display_mode", displayMode);
    PlumeJson::putLoose(json, "email_visibility", emailVisibility);
    PlumeJson::putString(json, "favorite_icon_active", favoriteIconActive);
    PlumeJson::putString(json, "favorite_icon_disable", favoriteIconDisable);
    if (fontStyles)
        json["font_styles"] = fontStyles->toJson();
    PlumeJson::putString(json, "header_logo", headerLogo);
    PlumeJson::putColor(json, "heart_icon_color", heartIconColor);
    PlumeJson::putLoose(json, "hide_add_button_in_product_card", hideAddButtonInProductCard);
    PlumeJson::putString(json, "homescreen_map", homescreenMap);
    PlumeJson::putString(json, "ipad_ios", ipadIos);
    PlumeJson::putString(json, "itc_team_id", itcTeamId);
    PlumeJson::putColor(json, "level_1", level1);
    PlumeJson::putColor(json, "level_2", level2);
    PlumeJson::putColor(json, "level_3", level3);
    PlumeJson::putColor(json, "level_4", level4);
    PlumeJson::putString(json, "loyalty_system", loyaltySystem);
    PlumeJson::putLoose(json, "nearest_time", nearestTime);
    PlumeJson::putString(json, "map_style", mapStyle);
    if (maps)
        json["maps"] = maps->toJson();
    PlumeJson::putLoose(json, "menu_price_product_only", menuPriceProductOnly);
    PlumeJson::putString(json, "multibrand_start_screen", multibrandStartScreen);
    PlumeJson::putLoose(json, "mychoice", mychoice);
    // The string lists need their own writer, since their items are plain texts without a toJson.
    if (onboarding)
        json["onboarding"] = onboardingJson(*onboarding);
    PlumeJson::putString(json, "preloader_file", preloaderFile);
    PlumeJson::putColor(json, "preloader_tone", preloaderTone);
    PlumeJson::putString(json, "preset", preset);
    PlumeJson::putString(json, "product_card_borders", productCardBorders);
    PlumeJson::putString(json, "product_image_shape", productImageShape);
    PlumeJson::putColor(json, "product_list_price_text_color", productListPriceTextColor);
    PlumeJson::putString(json, "promotion_banner_placeholder", promotionBannerPlaceholder);
    if (questionnaire)
        json["questionnaire"] = questionnaire->toJson();
    PlumeJson::putLoose(json, "restaurant_for_delivery_show", restaurantForDeliveryShow);
    PlumeJson::putNumber(json, "rounded_card", roundedCard);
    PlumeJson::putNumber(json, "rounded_card_margin", roundedCardMargin);
    // An empty list is written as well, which mirrors the has() guard in fromJson.
    if (serviceProducts)
        json["service_products"] = JsonText::strings(*serviceProducts);
    PlumeJson::putString(json, "spent_points_type", spentPointsType);
    PlumeJson::putString(json, "spices_dish_image", spicesDishImage);
    PlumeJson::putString(json, "splash_screen_background", splashScreenBackground);
    PlumeJson::putString(json, "splash_screen_background_video", splashScreenBackgroundVideo);
    PlumeJson::putString(json, "splash_screen_logo", splashScreenLogo);
    PlumeJson::putLoose(json, "splash_screen_preloader", splashScreenPreloader);
    PlumeJson::putString(json, "splash_screen_surface_color", splashScreenSurfaceColor);
    PlumeJson::putString(json, "stamps_done_icon", stampsDoneIcon);
    PlumeJson::putString(json, "stop-list", stopList);
    if (tapbarSettings)
        json["tapbar_settings"] = recordList(*tapbarSettings);
    PlumeJson::putColor(json, "tab_active_text_color", tabActiveTextColor);
    PlumeJson::putColor(json, "tab_bar_icon_active_color", tabBarIconActiveColor);
    PlumeJson::putString(json, "team_id", teamId);
    PlumeJson::putString(json, "time_changing_control", timeChangingControl);
    return json;
}

// Returns a copy with all three blocks replaced and the other members unchanged; this object is
// not touched. A null argument clears that block rather than keeping the current one, so a caller
// who wants to keep a block must pass the existing pointer.
DesignConfig
DesignConfig::copyWithBlocks(std::shared_ptr<const DesignConfigBasicOptional> basic,
                             std::shared_ptr<const DesignConfigClassicOptional> classic,
                             std::shared_ptr<const DesignConfigModernOptional> modern) const
{
    DesignConfig copy = *this;
    // The pointers are taken by value and moved in, so the new record shares the blocks with the
    // caller without an extra reference count change.
    copy.designConfigBasic = std::move(basic);
    copy.designConfigClassic = std::move(classic);
    copy.designConfigModern = std::move(modern);
    return copy;
}

// Compares the optional itself with the name: an unset preset equals no string, so it is neither
// basic, classic nor modern. The match is case-sensitive.
bool DesignConfig::isBasic() const
{
    return preset == QLatin1String("basic");
}

// Looks at the preset name alone; a true result does not mean that designConfigClassic is
// non-null.
bool DesignConfig::isClassic() const
{
    return preset == QLatin1String("classic");
}

// An unrecognized preset name makes this and the two tests above false together, so callers need a
// branch for that case.
bool DesignConfig::isModern() const
{
    return preset == QLatin1String("modern");
}

// Square is the default: an unset shape, "square" or an unknown word such as "circle" all give it,
// and "rectangle" must match exactly.
ProductImageShape DesignConfig::getProductImageShape() const
{
    return productImageShape == QLatin1String("rectangle") ? ProductImageShape::rectangle
                                                           : ProductImageShape::square;
}

bool DesignConfig::isDefaultUpperCase() const
{
    // The default applies to unreadable values as well as to absent ones: "off", "no", 0 and false
    // give false, while null, 2 or "maybe" give true.
    return LooseBool::asBool(caps).value_or(true);
}
