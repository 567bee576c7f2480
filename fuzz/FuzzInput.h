#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as a QByteArray that owns a copy (the readers may keep it).
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Runs a reader that may throw (a record that does not read is a normal outcome here).
template<class F> void fuzzTolerant(F &&reader)
{
    try {
        reader();
    } catch (const std::exception &) {
    }
}
