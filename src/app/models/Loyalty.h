#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "Promotion.h"
#include "Recommendation.h"

#include <QList>
#include <QString>

// Loyalty data of the order: points, texts for the client or anonymous panel, promotions and
// recommendations.
class Loyalty : public JsonSerializableModel
{
public:
    QList<Recommendation> recommendations;
    QList<Promotion> promotions;
    QString anonymousGreetingText;
    QString anonymousLoyaltyText;
    QString anonymousQrData; // what the QR code for a guest without a client encodes
    QString clientGreetingMessage;
    qint64 clientPointsTotal = 0;
    qint64 clientPointsAvailable = 0;
    double orderPointsSpent = 0; // the one fractional number of the order context
    qint64 orderPointsEarned = 0;
    qint64 promotionsApplied = 0; // how many promotions the order triggered
    bool bonusEarnEnabled = false;
    bool loyaltyEnabled = false;

    static Loyalty fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Loyalty"); }
};
