#pragma once

#include "ButtonBarSetting.h"
#include "ColorStyles.h"
#include "ColorTheme.h"
#include "DesignConfigBasicOptional.h"
#include "DesignConfigClassicOptional.h"
#include "DesignConfigModernOptional.h"
#include "DesignConfigQuestionnaire.h"
#include "FontStyles.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "MapsConfig.h"
#include "ProductImageShape.h"
#include "TapBarSetting.h"
#include "TimeInterval.h"

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The look of the guest screen: the active variant ("preset"), the colour theme, the three
// variant blocks, top-level style overrides, placeholders, flags and strings. The record is
// shared with other client applications, so it also carries keys this program only keeps
// and writes back. Every key is optional; unset keys are left out of the JSON.
//
// Reading is strict about types (a wrong type throws JsonReadError with its path) except for
// numbers (unreadable = not set), the colour theme (unknown = not set) and the loose flags,
// which are kept exactly as received (null = not set).
class DesignConfig : public JsonSerializableModel
{
public:
    // Fields in the order toJson writes their keys; each is its key in lower camel case.
    std::optional<QString> activeOrder;
    std::optional<QString> alarmEfood;
    std::optional<QString> androidNotificationIcon;
    std::optional<QString> appMetricaAppId;
    std::optional<QString> appMetricaKey;
    QJsonValue appleTracking;
    std::optional<QString> avatarPlaceholderFemale;
    std::optional<QString> avatarPlaceholderMale;
    std::optional<QString> avatarPlaceholderNeutral;
    std::optional<QString> backgroundDish;
    std::optional<QString> backgroundImage;
    std::optional<QColor> bannerLabelTextColor;
    std::optional<QString> brandCoverPlaceholder;
    std::optional<QList<ButtonBarSetting>> buttonBarSettings;
    std::optional<double> buttonBorderRadius;
    std::optional<QColor> buttonPrimaryTextColor;
    std::optional<QColor> buttonSecondaryTextColor;
    QJsonValue caps;
    QJsonValue catalogCartButtonEnabled;
    std::optional<QMap<QString, TimeInterval>> categorySchedule;
    std::optional<QString> clickHouseUserName;
    std::optional<QString> clickHousePassword;
    std::optional<QString> codeType;
    QJsonValue collapseModifierList;
    std::optional<ColorStyles> colorStyles;
    std::optional<ColorTheme> colorTheme;
    QJsonValue confirmationLoyaltyStatus;
    std::shared_ptr<const DesignConfigBasicOptional> designConfigBasic;
    std::shared_ptr<const DesignConfigClassicOptional> designConfigClassic;
    std::shared_ptr<const DesignConfigModernOptional> designConfigModern;
    std::optional<QString> dishPlaceholder;
    std::optional<QString> displayMode;
    QJsonValue emailVisibility;
    std::optional<QString> favoriteIconActive;
    std::optional<QString> favoriteIconDisable;
    std::optional<FontStyles> fontStyles;
    std::optional<QString> headerLogo;
    std::optional<QColor> heartIconColor;
    QJsonValue hideAddButtonInProductCard;
    std::optional<QString> homescreenMap;
    std::optional<QString> ipadIos;
    std::optional<QString> itcTeamId;
    std::optional<QColor> level1;
    std::optional<QColor> level2;
    std::optional<QColor> level3;
    std::optional<QColor> level4;
    std::optional<QString> loyaltySystem;
    QJsonValue nearestTime;
    std::optional<QString> mapStyle;
    std::optional<MapsConfig> maps;
    QJsonValue menuPriceProductOnly;
    std::optional<QString> multibrandStartScreen;
    QJsonValue mychoice;
    std::optional<QMap<QString, QStringList>> onboarding;
    std::optional<QString> preloaderFile;
    std::optional<QColor> preloaderTone;
    std::optional<QString> preset;
    std::optional<QString> productCardBorders;
    std::optional<QString> productImageShape;
    std::optional<QColor> productListPriceTextColor;
    std::optional<QString> promotionBannerPlaceholder;
    std::optional<DesignConfigQuestionnaire> questionnaire;
    QJsonValue restaurantForDeliveryShow;
    std::optional<double> roundedCard;
    std::optional<double> roundedCardMargin;
    std::optional<QStringList> serviceProducts;
    std::optional<QString> spentPointsType;
    std::optional<QString> spicesDishImage;
    std::optional<QString> splashScreenBackground;
    std::optional<QString> splashScreenBackgroundVideo;
    std::optional<QString> splashScreenLogo;
    QJsonValue splashScreenPreloader;
    std::optional<QString> splashScreenSurfaceColor;
    std::optional<QString> stampsDoneIcon;
    std::optional<QString> stopList;
    std::optional<QList<TapBarSetting>> tapbarSettings;
    std::optional<QColor> tabActiveTextColor;
    std::optional<QColor> tabBarIconActiveColor;
    std::optional<QString> teamId;
    std::optional<QString> timeChangingControl;

    static DesignConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("DesignConfig"); }

    // A copy with only the three variant blocks replaced; everything else is shared.
    DesignConfig copyWithBlocks(std::shared_ptr<const DesignConfigBasicOptional> basic,
                                std::shared_ptr<const DesignConfigClassicOptional> classic,
                                std::shared_ptr<const DesignConfigModernOptional> modern) const;

    // Exact, case-sensitive comparisons of "preset"; none holds for any other value.
    bool isBasic() const;
    bool isClassic() const;
    bool isModern() const;
    ProductImageShape getProductImageShape() const;
    // "caps" read loosely; not set (or unreadable) means upper case.
    bool isDefaultUpperCase() const;
};
