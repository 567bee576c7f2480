#pragma once

#include "Client.h"
#include "Decimal.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "Loyalty.h"
#include "OrderItem.h"

#include <QList>
#include <QString>
#include <optional>

// The open order as the terminal shows it.
class Order : public JsonSerializableModel
{
public:
    QList<OrderItem> orderItems;
    QString id;
    std::optional<QString> number; // the order number shown to the guest
    Loyalty loyalty;
    std::optional<Client> client;
    Decimal discountAmount;
    QString status;

    static Order fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Order"); }

    // The order is closed (paid) on the terminal.
    bool isPayed() const;
    // The sum of every cost on every line, before discount, points and rounding.
    Decimal getTotalPrice() const;
};
