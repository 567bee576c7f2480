#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "Order.h"
#include "RoundingRule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The order context the point-of-sale side sends: the terminal's screen, the order and the
// greeting content. Immutable once read; the store replaces it whole.
class AppContext : public JsonSerializableModel
{
public:
    std::optional<QString> terminalId;
    std::optional<QString> greetingText;
    std::optional<QString> greetingLogoImage;
    RoundingRule roundingRule = RoundingRule::down;
    QStringList greetingPromoImages;
    std::optional<QString> currentIikoScreen; // the screen open on the iiko terminal
    std::optional<bool> orderOpened;
    std::optional<Order> order;

    static AppContext fromJson(const JsonReader &json);
    // Parses and reads in one go; throws JsonReadError for bad bytes as for a bad record.
    static AppContext fromJsonBytes(const QByteArray &bytes);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("AppContext"); }

    // The terminal shows its payment screen.
    bool isPaymentScreen() const;
};
