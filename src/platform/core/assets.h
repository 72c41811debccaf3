// Content assets referenced by name from scene files (templates, sounds, animation controllers,
// materials...). Each asset type declares where its files live and how one loads:
//
//   template <> struct AssetTraits<SoundClip> {
//       static constexpr const char* folder = "sounds";
//       static constexpr const char* extension = ".ogg";
//       static std::shared_ptr<SoundClip> load(const std::filesystem::path&, std::string& error);
//   };
//
// A field of type Asset<T> takes the asset's name ("bark" -> content/sounds/bark.ogg).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/reflect.h"

namespace pw {

template <class T>
struct AssetTraits;

template <class T>
class Asset {
public:
    Asset() = default;
    Asset(std::string name, std::shared_ptr<T> ptr) : m_name(std::move(name)), m_ptr(std::move(ptr)) {}
    const std::string& name() const { return m_name; }
    T* get() const { return m_ptr.get(); }
    T* operator->() const { return m_ptr.get(); }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return bool(m_ptr); }
    const std::shared_ptr<T>& shared() const { return m_ptr; }
    friend bool operator==(const Asset& a, const Asset& b) { return a.m_ptr == b.m_ptr; }

private:
    std::string m_name;
    std::shared_ptr<T> m_ptr;
};

// Loaded assets of the running engine, by type and name. A failed load is remembered, so a
// missing file is reported once.
class AssetCache : public EngineService {
public:
    template <class T>
    Asset<T> get(const std::string& name, std::string& error) {
        auto& slot = m_entries[Key{typeid(T), name}];
        if (!slot.loaded) {
            slot.loaded = true;
            if (!validName(name)) {
                slot.error = "invalid asset name \"" + name + "\"";
            } else {
                auto path = pathOf<T>(Engine::current().contentDir(), name);
                std::string why;
                std::shared_ptr<T> p;
                if (!std::filesystem::exists(path)) why = "no such file " + path.string();
                else p = AssetTraits<T>::load(path, why);
                slot.ptr = p;
                if (!p) slot.error = why.empty() ? "could not load " + path.string() : why;
            }
        }
        error = slot.error;
        return slot.ptr ? Asset<T>(name, std::static_pointer_cast<T>(slot.ptr)) : Asset<T>();
    }
    // Adds an asset made in code (tests, generated content).
    template <class T>
    void put(const std::string& name, std::shared_ptr<T> asset) {
        auto& slot = m_entries[Key{typeid(T), name}];
        slot.loaded = true;
        slot.ptr = std::move(asset);
        slot.error.clear();
    }
    void clear() { m_entries.clear(); }
    // The file an asset name stands for: <content>/<folder>/<name><extension>, unless the kind
    // looks in more than one folder (its traits' `locate`).
    template <class T>
    static std::filesystem::path pathOf(const std::filesystem::path& contentDir, const std::string& name) {
        if constexpr (requires { AssetTraits<T>::locate(contentDir, name); })
            return AssetTraits<T>::locate(contentDir, name);
        else
            return contentDir / AssetTraits<T>::folder / (name + AssetTraits<T>::extension);
    }
    // Names are plain relative paths inside their folder: no "..", no absolute paths.
    static bool validName(const std::string& name);

private:
    struct Key {
        std::type_index type;
        std::string name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return k.type.hash_code() ^ std::hash<std::string>()(k.name); }
    };
    struct Entry {
        bool loaded = false;
        std::shared_ptr<void> ptr;
        std::string error;
    };
    std::unordered_map<Key, Entry, KeyHash> m_entries;
};

template <class T>
Asset<T> loadAsset(const std::string& name, std::string& error) {
    return Engine::current().service<AssetCache>().get<T>(name, error);
}

// Asset kinds that --check-content loads file by file (every file of the kind's folder).
struct ContentKind {
    std::string folder, extension;
    std::function<std::string(const std::string& name)> check;  // the error, empty when fine
};
std::vector<ContentKind>& contentKinds();
template <class T>
bool registerContentKind() {
    contentKinds().push_back({AssetTraits<T>::folder, AssetTraits<T>::extension, [](const std::string& name) {
                                  std::string error;
                                  Asset<T> a = loadAsset<T>(name, error);
                                  return a ? std::string() : (error.empty() ? "does not load" : error);
                              }});
    return true;
}

// FieldCodec<Asset<T>> (loading an asset by name) is in reflect_json.h.

}  // namespace pw
