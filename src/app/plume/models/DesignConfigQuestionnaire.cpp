/*
 * Carries five questionnaire values from the record and back without converting them. They are
 * held as raw QJsonValue, so a value of an unexpected type is not refused on reading here.
 */
#include "DesignConfigQuestionnaire.h"

#include "PlumeJson.h"

using namespace Qt::StringLiterals;

DesignConfigQuestionnaire DesignConfigQuestionnaire::fromJson(const JsonReader &json)
{
    DesignConfigQuestionnaire questionnaire;
    questionnaire.sex = json.value("sex"_L1);
    questionnaire.email = json.value("email"_L1);
    questionnaire.lastName = json.value("last_name"_L1);
    questionnaire.birthDate = json.value("birth_date"_L1);
    questionnaire.firstName = json.value("first_name"_L1);
    return questionnaire;
}

// Writes through putLoose because the members are raw JSON values, not strings; the keys have to
// stay the ones fromJson reads.
OrderedJson DesignConfigQuestionnaire::toJson() const
{
    OrderedJson json = OrderedJson::object();
    PlumeJson::putLoose(json, "sex", sex);
    PlumeJson::putLoose(json, "email", email);
    PlumeJson::putLoose(json, "last_name", lastName);
    PlumeJson::putLoose(json, "birth_date", birthDate);
    PlumeJson::putLoose(json, "first_name", firstName);
    return json;
}
