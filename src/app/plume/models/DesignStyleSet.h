#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "TextStyle.h"

#include <QColor>
#include <QHash>
#include <QStringList>
#include <optional>

// A set of optional text styles and colours under fixed keys: the base of the variant blocks
// and of the record's top-level "font_styles" / "color_styles". Keys the set does not have
// are ignored on reading; unset values are left out on writing.
class DesignStyleSet : public JsonSerializableModel
{
public:
    virtual QStringList styleKeys() const = 0;
    virtual QStringList colorKeys() const = 0;

    std::optional<TextStyle> style(const QString &key) const;
    std::optional<QColor> color(const QString &key) const;
    // Throws std::invalid_argument for a key the set does not have.
    void setStyle(const QString &key, const std::optional<TextStyle> &style);
    void setColor(const QString &key, const std::optional<QColor> &color);

    // Text styles, then whatever a subclass writes between, then colours.
    OrderedJson toJson() const override;

protected:
    void readSet(const JsonReader &json);
    virtual void writeBetween(OrderedJson &) const { }

private:
    QHash<QString, TextStyle> m_styles;
    QHash<QString, QColor> m_colors;
};
