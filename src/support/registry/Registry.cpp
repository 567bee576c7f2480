/*
 * Keeps type-erased entries by type and, apart from them, the order in which singletons came into
 * being. The templates in the header fill both; the functions here look up, replace and dispose,
 * walking that order from its end.
 */
#include "Registry.h"

#include <algorithm>

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

Registry::~Registry()
{
    reset();
}

Registry::Entry &Registry::find(std::type_index type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        throw std::logic_error("Registry: " + std::string(type.name()) + " is not registered");
    return it->second;
}

// The old instance is disposed before the new entry moves in. Its place in the order goes as well:
// a lazy replacement has no instance yet, and registerSingleton() appends the type itself
// afterwards.
void Registry::replace(std::type_index type, Entry entry)
{
    auto it = m_entries.find(type);
    if (it != m_entries.end()) {
        disposeEntry(it->second);
        std::erase(m_creationOrder, type);
        it->second = std::move(entry);
        return;
    }
    m_entries.emplace(type, std::move(entry));
}

// The callback runs first because it uses the raw pointer, which the holder keeps alive until its
// reset. The lazy maker is left in place.
void Registry::disposeEntry(Entry &entry)
{
    if (entry.dispose)
        entry.dispose();
    entry.dispose = nullptr;
    entry.object = nullptr;
    entry.holder.reset();
}

void Registry::reset()
{
    // Newest first: a service made later may still use one made before it while it goes away.
    while (!m_creationOrder.empty()) {
        const std::type_index type = m_creationOrder.back();
        // Removed before the disposal, so the loop moves on even if that changes the list.
        m_creationOrder.pop_back();
        auto it = m_entries.find(type);
        if (it != m_entries.end())
            disposeEntry(it->second);
    }
    m_entries.clear();
}

void Registry::disposeAllExcept(const std::vector<std::type_index> &keep)
{
    std::vector<std::type_index> kept;
    while (!m_creationOrder.empty()) {
        const std::type_index type = m_creationOrder.back();
        m_creationOrder.pop_back();
        if (std::find(keep.begin(), keep.end(), type) != keep.end()) {
            kept.push_back(type);
            continue;
        }
        auto it = m_entries.find(type);
        if (it == m_entries.end())
            continue;
        // Marked first: a disposal that looks itself up must not make a new one.
        it->second.disposed = true;
        disposeEntry(it->second);
    }
    // "kept" was gathered newest first and is turned round: with A, B, C created and B disposed it
    // holds C, A, and the order becomes A, C for a later reset().
    m_creationOrder.assign(kept.rbegin(), kept.rend());
}
