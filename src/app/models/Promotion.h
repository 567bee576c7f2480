#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QString>
#include <QStringList>

// A promotion of the loyalty programme; the name may carry promo-code and colour mark-up.
class Promotion : public JsonSerializableModel
{
public:
    QString name;
    QStringList tags;
    QString imageUrl;

    static Promotion fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Promotion"); }

    // The name ready for the rich-text tool: empty promo codes gone, line breaks from "\\n"
    // and "/n", a break after a leading promo code, at most `maxLines` lines when > 0.
    QString getNameText(int maxLines) const;
};
