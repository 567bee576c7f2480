#pragma once

#include "RootPayload.h"

#include <QString>
#include <optional>

// Holds the plug-in payload that binds this guest screen to one POS terminal, and keeps it
// in the store.
class ServicePayloads
{
public:
    static inline const QString kKeyPayload = QStringLiteral("ServicePayloads.keyPayload");

    // Loads the stored payload; one that no longer decodes is dropped (and logged).
    void init();
    void setData(std::optional<RootPayload> payload);
    void clear();

    const std::optional<RootPayload> &data() const { return m_data; }

private:
    std::optional<RootPayload> m_data;
};
