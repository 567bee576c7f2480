#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The one process-wide service registry: maps a type to how its instance is made.
// Singletons and lazy singletons are owned here for the life of the process and
// destroyed by reset(), newest first; factories hand out new objects owned by the caller.
class Registry
{
public:
    static Registry &instance();

    Registry() = default;
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    template<class T>
    void registerSingleton(std::unique_ptr<T> object, std::function<void(T &)> dispose = {})
    {
        Entry entry;
        T *raw = object.get();
        entry.holder
            = std::shared_ptr<void>(object.release(), [](void *p) { delete static_cast<T *>(p); });
        entry.object = raw;
        if (dispose)
            entry.dispose = [dispose, raw] {
                dispose(*raw);
            };
        replace(typeid(T), std::move(entry));
        m_creationOrder.push_back(typeid(T));
    }

    template<class T>
    void registerLazySingleton(std::function<std::unique_ptr<T>()> factory,
                               std::function<void(T &)> dispose = {})
    {
        Entry entry;
        entry.lazy = [factory = std::move(factory), dispose](Entry &e) {
            std::unique_ptr<T> object = factory();
            T *raw = object.get();
            e.holder = std::shared_ptr<void>(object.release(),
                                             [](void *p) { delete static_cast<T *>(p); });
            e.object = raw;
            if (dispose)
                e.dispose = [dispose, raw] {
                    dispose(*raw);
                };
        };
        replace(typeid(T), std::move(entry));
    }

    template<class T, class... Args>
    void registerFactory(std::type_identity_t<std::function<std::unique_ptr<T>(Args...)>> factory)
    {
        Entry entry;
        entry.factory
            = std::make_shared<std::function<std::unique_ptr<T>(Args...)>>(std::move(factory));
        replace(typeid(T), std::move(entry));
    }

    // The singleton of T, made now if it is lazy and not yet made.
    template<class T> T &get()
    {
        Entry &entry = find(typeid(T));
        if (!entry.object) {
            if (entry.disposed)
                throw std::logic_error("Registry: " + std::string(typeid(T).name())
                                       + " was disposed");
            if (!entry.lazy)
                throw std::logic_error("Registry: " + std::string(typeid(T).name())
                                       + " is a factory, not a singleton");
            if (entry.creating)
                throw std::logic_error("Registry: cyclic lookup of "
                                       + std::string(typeid(T).name()));
            entry.creating = true;
            try {
                entry.lazy(entry);
            } catch (...) {
                entry.creating = false;
                throw;
            }
            entry.creating = false;
            m_creationOrder.push_back(typeid(T));
        }
        return *static_cast<T *>(entry.object);
    }

    // A new object of T from its factory, with the factory's parameters.
    template<class T, class... Args> std::unique_ptr<T> create(Args... args)
    {
        Entry &entry = find(typeid(T));
        auto factory
            = std::static_pointer_cast<std::function<std::unique_ptr<T>(Args...)>>(entry.factory);
        if (!factory)
            throw std::logic_error("Registry: " + std::string(typeid(T).name())
                                   + " has no factory");
        return (*factory)(std::forward<Args>(args)...);
    }

    template<class T> bool isRegistered() const { return m_entries.count(typeid(T)) > 0; }

    // Whether a singleton of T exists now (a lazy one that was never looked up does not).
    template<class T> bool isCreated() const
    {
        auto it = m_entries.find(typeid(T));
        return it != m_entries.end() && it->second.object;
    }

    template<class T> void unregister()
    {
        auto it = m_entries.find(typeid(T));
        if (it == m_entries.end())
            return;
        disposeEntry(it->second);
        m_entries.erase(it);
        std::erase(m_creationOrder, std::type_index(typeid(T)));
    }

    // Disposes every created singleton, newest first, and forgets every registration.
    void reset();
    // Disposes every created singleton but the kept ones, newest first; the registrations stay
    // and a disposed singleton is not made again (a lookup throws). The stop uses it so that
    // what the services write while they go away can still be shipped; reset() ends the rest.
    void disposeAllExcept(const std::vector<std::type_index> &keep);

private:
    struct Entry
    {
        void *object = nullptr;
        std::shared_ptr<void> holder;
        std::function<void(Entry &)> lazy;
        std::shared_ptr<void> factory;
        std::function<void()> dispose;
        bool creating = false;
        bool disposed = false;
    };

    Entry &find(std::type_index type);
    void replace(std::type_index type, Entry entry);
    static void disposeEntry(Entry &entry);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_creationOrder;
};

// Short form used across the program: di<ServiceAuth>().
template<class T> T &di()
{
    return Registry::instance().get<T>();
}
