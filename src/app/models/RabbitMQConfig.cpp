/*
 * Reads the broker access data and writes it back under the same keys. Every field, the port
 * included, is read as a required string. The result of toJson includes the password, so it needs
 * the same care as the record.
 */
#include "RabbitMQConfig.h"

using namespace Qt::StringLiterals;

RabbitMQConfig RabbitMQConfig::fromJson(const JsonReader &json)
{
    RabbitMQConfig config;
    config.user = json.requiredString("user"_L1);
    config.password = json.requiredString("password"_L1);
    config.vhost = json.requiredString("vhost"_L1);
    config.host = json.requiredString("host"_L1);
    config.port = json.requiredString("port"_L1);
    return config;
}

OrderedJson RabbitMQConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["user"] = JsonText::str(user);
    json["password"] = JsonText::str(password);
    json["vhost"] = JsonText::str(vhost);
    json["host"] = JsonText::str(host);
    json["port"] = JsonText::str(port);
    return json;
}
