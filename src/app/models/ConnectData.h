/*
 * Declares the connect body: a list of attributes that is written out and never read back.
 */
#pragma once

#include "Attribute.h"
#include "JsonSerializableModel.h"

#include <QList>

// The body of the connect request.
class ConnectData : public JsonSerializableModel
{
public:
    QList<Attribute> attributes;

    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("ConnectData"); }
};
