/*
 * Converts the guest record between JSON and its five texts, under the same names both ways. An
 * absent or null member reads as the default empty text, and writing puts out all five even when
 * empty.
 */
#include "Client.h"

using namespace Qt::StringLiterals;

Client Client::fromJson(const JsonReader &json)
{
    Client client;
    client.name = json.string("name"_L1);
    client.surname = json.string("surname"_L1);
    client.phoneNumber = json.string("phoneNumber"_L1);
    client.cardNumber = json.string("cardNumber"_L1);
    client.imageUrl = json.string("imageUrl"_L1);
    return client;
}

OrderedJson Client::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["surname"] = JsonText::str(surname);
    json["phoneNumber"] = JsonText::str(phoneNumber);
    json["cardNumber"] = JsonText::str(cardNumber);
    json["imageUrl"] = JsonText::str(imageUrl);
    return json;
}
