/*
 * Converts the loyalty block of an order between JSON and a record. Each list element is read and
 * written by its own type, so the formats of recommendations and promotions stay with those types.
 * The keys are spelt out separately in both directions, so a renamed or added key has to change in
 * fromJson and toJson alike.
 */
#include "Loyalty.h"

using namespace Qt::StringLiterals;

Loyalty Loyalty::fromJson(const JsonReader &json)
{
    Loyalty loyalty;
    loyalty.recommendations
        = json.objectList<Recommendation>("recommendations"_L1, &Recommendation::fromJson);
    loyalty.promotions = json.objectList<Promotion>("promotions"_L1, &Promotion::fromJson);
    loyalty.anonymousGreetingText = json.string("anonymousGreetingText"_L1);
    loyalty.anonymousLoyaltyText = json.string("anonymousLoyaltyText"_L1);
    loyalty.anonymousQrData = json.string("anonymousQrData"_L1);
    loyalty.clientGreetingMessage = json.string("clientGreetingMessage"_L1);
    loyalty.clientPointsTotal = json.wholeNumber("clientPointsTotal"_L1);
    loyalty.clientPointsAvailable = json.wholeNumber("clientPointsAvailable"_L1);
    // Read as a fraction, unlike the other point totals, so that 12.5 points spent keep their
    // half.
    loyalty.orderPointsSpent = json.fraction("orderPointsSpent"_L1);
    loyalty.orderPointsEarned = json.wholeNumber("orderPointsEarned"_L1);
    loyalty.promotionsApplied = json.wholeNumber("promotionsApplied"_L1);
    loyalty.bonusEarnEnabled = json.boolean("bonusEarnEnabled"_L1);
    loyalty.loyaltyEnabled = json.boolean("loyaltyEnabled"_L1);
    return loyalty;
}

OrderedJson Loyalty::toJson() const
{
    OrderedJson json = OrderedJson::object();
    // Built before the loop, so with no recommendations the key still carries an empty list
    // instead of being left out. Promotions work the same way.
    OrderedJson recommendationList = OrderedJson::array();
    for (const Recommendation &recommendation : recommendations)
        recommendationList.push_back(recommendation.toJson());
    // Moved to save a copy of the elements; the local list must not be used after this.
    json["recommendations"] = std::move(recommendationList);
    OrderedJson promotionList = OrderedJson::array();
    for (const Promotion &promotion : promotions)
        promotionList.push_back(promotion.toJson());
    json["promotions"] = std::move(promotionList);
    json["anonymousGreetingText"] = JsonText::str(anonymousGreetingText);
    json["anonymousLoyaltyText"] = JsonText::str(anonymousLoyaltyText);
    json["anonymousQrData"] = JsonText::str(anonymousQrData);
    json["clientGreetingMessage"] = JsonText::str(clientGreetingMessage);
    json["clientPointsTotal"] = clientPointsTotal;
    json["clientPointsAvailable"] = clientPointsAvailable;
    // Goes out as a JSON number, while the Decimal amounts of other records go out as text.
    json["orderPointsSpent"] = orderPointsSpent;
    json["orderPointsEarned"] = orderPointsEarned;
    json["promotionsApplied"] = promotionsApplied;
    json["bonusEarnEnabled"] = bonusEarnEnabled;
    json["loyaltyEnabled"] = loyaltyEnabled;
    return json;
}
