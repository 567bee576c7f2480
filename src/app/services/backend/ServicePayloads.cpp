/*
 * Keeps one payload in memory and mirrors it as JSON text in ToolsStorage. init() has to run
 * before data() can show what an earlier run saved. Later changes go through setData(), which
 * updates memory first and then the store.
 */
#include "ServicePayloads.h"

#include "Log.h"
#include "Registry.h"
#include "ToolsStorage.h"

void ServicePayloads::init()
{
    ToolsStorage &storage = di<ToolsStorage>();
    const std::optional<QString> stored = storage.getStringNullable(kKeyPayload);
    if (!stored)
        return;
    try {
        m_data = RootPayload::fromJson(JsonReader::parseObject(stored->toUtf8()));
    } catch (const std::exception &error) {
        // Without a readable payload the home screen asks for a connection code again.
        m_data.reset();
        storage.remove(kKeyPayload);
        logE(QStringLiteral("Сохранённый payload не читается, удалён"), error);
    }
}

void ServicePayloads::setData(std::optional<RootPayload> payload)
{
    logI(QStringLiteral("Вызван ") + (payload ? payload->toJsonString() : QStringLiteral("null")));
    m_data = std::move(payload);
    ToolsStorage &storage = di<ToolsStorage>();
    if (m_data)
        storage.putString(kKeyPayload, m_data->toJsonString());
    else
        storage.remove(kKeyPayload);
}

void ServicePayloads::clear()
{
    // Passing no payload makes setData() remove the stored copy too, so the next init() finds
    // nothing.
    setData(std::nullopt);
}
