#pragma once

#include "JsonReadError.h"
#include "JsonReader.h"

#include <functional>

// Reads for records whose every member is required: a member that is absent or null
// fails the whole read, as does one of another type.
namespace JsonRequired {

inline void present(const JsonReader &reader, QLatin1StringView key)
{
    const QJsonValue value = reader.value(key);
    if (value.isUndefined() || value.isNull())
        throw JsonReadError(reader.pathOf(key), QStringLiteral("required, missing"));
}

inline QString string(const JsonReader &reader, QLatin1StringView key)
{
    present(reader, key);
    return reader.string(key);
}

inline qint64 wholeNumber(const JsonReader &reader, QLatin1StringView key)
{
    present(reader, key);
    return reader.wholeNumber(key);
}

template<class T>
T object(const JsonReader &reader, QLatin1StringView key,
         const std::function<T(const JsonReader &)> &read)
{
    present(reader, key);
    return reader.object<T>(key, read);
}

} // namespace JsonRequired
