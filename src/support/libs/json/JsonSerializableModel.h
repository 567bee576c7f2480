#pragma once

#include "OrderedJson.h"

#include <QString>

// Base of every JSON record: its text form, and equality by that text across classes.
class JsonSerializableModel
{
public:
    virtual ~JsonSerializableModel() = default;

    virtual OrderedJson toJson() const = 0;
    virtual QString className() const = 0;

    QString toJsonString() const { return JsonText::dump(toJson()); }
    QString toString() const { return className() + QStringLiteral(": ") + toJsonString(); }

    bool operator==(const JsonSerializableModel &other) const
    {
        return toJsonString() == other.toJsonString();
    }
    size_t hash() const;
};

size_t qHash(const JsonSerializableModel &model, size_t seed = 0);
