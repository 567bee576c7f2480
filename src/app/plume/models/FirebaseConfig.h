/*
 * Declares a small value type for three app identifiers, which GeneralConfig holds as an optional
 * because the whole object may be missing.
 */
#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

// "firebase_config" of the general settings (carried only).
class FirebaseConfig : public JsonSerializableModel
{
public:
    QString androidPackageName;
    QString iosAppId;
    QString iosBundleId;

    static FirebaseConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("FirebaseConfig"); }
};
