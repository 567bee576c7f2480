/*
 * Hashes a record by its JSON text, the same text operator== compares.
 */
#include "JsonSerializableModel.h"

#include <QHash>

size_t JsonSerializableModel::hash() const
{
    return qHash(toJsonString());
}

size_t qHash(const JsonSerializableModel &model, size_t seed)
{
    return qHash(model.toJsonString(), seed);
}
