#pragma once

#include "JsonReader.h"
#include "OrderedJson.h"
#include "TextStyle.h"

// The text-style object of the design record: "font_family" (required; a file path is
// reduced to its family), "size", "letter_spacing" (percent of the size), "height",
// "weight" (axis "wght") and "width" (axis "wdth").
class TextStyleConverter
{
public:
    static TextStyle fromJson(const JsonReader &json);
    static OrderedJson toJson(const TextStyle &style);

    // "fonts/Inter-Bold.ttf" -> "Inter-Bold": after the last "/", before the first ".".
    static QString reduceFamily(const QString &value);
};
