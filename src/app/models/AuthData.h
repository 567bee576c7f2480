#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QString>

// The token reply of the authentication service; also stored as its JSON text. Holds credentials:
// never log or report its text.
class AuthData : public JsonSerializableModel
{
public:
    QString accessToken;
    qint64 expiresIn = 0;
    qint64 refreshExpiresIn = 0;
    QString refreshToken;
    QString tokenType;
    qint64 notBeforePolicy = 0;
    QString sessionState;
    QString scope;

    // Every member is required; throws JsonReadError naming the offending path.
    static AuthData fromJson(const QJsonObject &json, const QString &path = {});
    static AuthData read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("AuthData"); }
};
