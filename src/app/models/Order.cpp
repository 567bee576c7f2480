/*
 * Converts the whole order to and from JSON by handing its lines, loyalty block and client to
 * their own records. The paid state and the total are worked out from the fields on each call, so
 * they follow any change to status or orderItems.
 */
#include "Order.h"

#include "DecimalConverter.h"

using namespace Qt::StringLiterals;

Order Order::fromJson(const JsonReader &json)
{
    Order order;
    order.orderItems = json.objectList<OrderItem>("orderItems"_L1, &OrderItem::fromJson);
    order.id = json.string("id"_L1);
    order.number = json.stringNullable("number"_L1);
    order.loyalty = json.object<Loyalty>("loyalty"_L1, &Loyalty::fromJson);
    order.client = json.objectNullable<Client>("client"_L1, &Client::fromJson);
    order.discountAmount = json.decimal("discountAmount"_L1);
    order.status = json.string("status"_L1);
    return order;
}

OrderedJson Order::toJson() const
{
    OrderedJson json = OrderedJson::object();
    OrderedJson items = OrderedJson::array();
    for (const OrderItem &item : orderItems)
        items.push_back(item.toJson());
    json["orderItems"] = std::move(items);
    json["id"] = JsonText::str(id);
    // An unset number leaves its key out instead of writing null, and so does an unset client
    // below.
    if (number)
        json["number"] = JsonText::str(*number);
    json["loyalty"] = loyalty.toJson();
    if (client)
        json["client"] = client->toJson();
    json["discountAmount"] = JsonText::str(DecimalConverter::toJson(discountAmount));
    json["status"] = JsonText::str(status);
    return json;
}

bool Order::isPayed() const
{
    // An exact, case-sensitive match: "closed" would count as not paid.
    return status == QLatin1StringView("Closed");
}

Decimal Order::getTotalPrice() const
{
    // The products' totals cover only the modifiers nested in them, so the line's own are added
    // separately. A primary of 100 with a modifier of 10, a secondary of 50 and a line modifier of
    // 5 give 165.
    Decimal total;
    for (const OrderItem &item : orderItems) {
        total += item.primary.getTotalPrice();
        if (item.secondary)
            total += item.secondary->getTotalPrice();
        total += ModifierItem::getTotalPrice(item.modifiers);
    }
    return total;
}
