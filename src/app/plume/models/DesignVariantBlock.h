#pragma once

#include "ColorStyles.h"
#include "DesignStyleSet.h"
#include "FontStyles.h"

#include <QMap>

// Common part of the three variant blocks: styles, colours and the per-language style
// overrides ("languages": code -> style key -> text style or null).
class DesignVariantBlock : public DesignStyleSet
{
public:
    using LanguageStyles = QMap<QString, std::optional<TextStyle>>;
    using Languages = QMap<QString, LanguageStyles>;

    std::optional<Languages> languages;

protected:
    void readBlock(const JsonReader &json);
    void writeBetween(OrderedJson &json) const override;

    // The block's JSON with every key that `styles` writes put over it, as QJson for reading
    // back as a block of the same kind.
    static QJsonObject overlay(const OrderedJson &block, const OrderedJson &styles);

    // Every style and colour from `block` when it has it, else from `defaults`; the languages
    // of `block`, or an empty map. Used to make the complete variants.
    void fillFrom(const DesignVariantBlock &block, const DesignVariantBlock &defaults);
};
