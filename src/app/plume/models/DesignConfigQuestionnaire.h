#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonValue>

// The record's "questionnaire" (carried only): each value kept exactly as received.
class DesignConfigQuestionnaire : public JsonSerializableModel
{
public:
    QJsonValue sex;
    QJsonValue email;
    QJsonValue lastName;
    QJsonValue birthDate;
    QJsonValue firstName;

    static DesignConfigQuestionnaire fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("DesignConfigQuestionnaire"); }
};
