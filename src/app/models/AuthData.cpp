/*
 * Converts the token reply between JSON and the record, with the same wire names in both
 * directions. fromJson only wraps the object and its path in a JsonReader; read() then takes the
 * members one by one. The first bad member throws, so a partly filled record never gets out.
 * toJson writes every member, which the stored text needs, since reading it back requires them
 * all.
 */
#include "AuthData.h"

#include "JsonRequired.h"

AuthData AuthData::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

AuthData AuthData::read(const JsonReader &reader)
{
    AuthData record;
    record.accessToken = JsonRequired::string(reader, QLatin1StringView("access_token"));
    record.expiresIn = JsonRequired::wholeNumber(reader, QLatin1StringView("expires_in"));
    record.refreshExpiresIn
        = JsonRequired::wholeNumber(reader, QLatin1StringView("refresh_expires_in"));
    record.refreshToken = JsonRequired::string(reader, QLatin1StringView("refresh_token"));
    record.tokenType = JsonRequired::string(reader, QLatin1StringView("token_type"));
    record.notBeforePolicy
        = JsonRequired::wholeNumber(reader, QLatin1StringView("not-before-policy"));
    record.sessionState = JsonRequired::string(reader, QLatin1StringView("session_state"));
    record.scope = JsonRequired::string(reader, QLatin1StringView("scope"));
    return record;
}

OrderedJson AuthData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["access_token"] = JsonText::str(accessToken);
    json["expires_in"] = expiresIn;
    json["refresh_expires_in"] = refreshExpiresIn;
    json["refresh_token"] = JsonText::str(refreshToken);
    json["token_type"] = JsonText::str(tokenType);
    json["not-before-policy"] = notBeforePolicy;
    json["session_state"] = JsonText::str(sessionState);
    json["scope"] = JsonText::str(scope);
    return json;
}
