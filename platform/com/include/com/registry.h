#pragma once
// The class registry: a small tree of keys with named text values, kept in one file of the
// user ($XDG_CONFIG_HOME/durvel/registry, else ~/.config/durvel/registry). The environment
// variable DURVEL_REGISTRY, or set_registry_path, names another file (tests use their own).

#include "com/types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The layer is one shared library; what this header declares is its exported interface.
#pragma GCC visibility push(default)

namespace com {

constexpr std::string_view classes_root = "HKEY_CLASSES_ROOT";

class registry {
public:
    // Reads the file; a missing file is an empty tree. False when the file exists but cannot be
    // read or is not a registry file (the tree is then left empty).
    bool load(const std::string& path);
    // Replaces the file in one step. False when it cannot be written.
    bool save(const std::string& path) const;

    // Key paths are separated by '\' and compared without regard to case, as the platform does.
    // The value name "" is the key's default value. Creates the key and its parents.
    void set_value(std::string_view key, std::string_view name, std::string_view value);
    void create_key(std::string_view key);
    std::optional<std::string> value(std::string_view key, std::string_view name = "") const;
    bool has_key(std::string_view key) const;
    // Removes the key, its values and every key below it.
    void delete_tree(std::string_view key);
    // Removes one named value.
    void delete_value(std::string_view key, std::string_view name);
    // Keys directly below `key`.
    std::vector<std::string> subkeys(std::string_view key) const;

    std::string to_text() const;
    bool from_text(std::string_view text);

private:
    struct key_entry {
        std::string name;                                                  // as first written
        std::map<std::string, std::pair<std::string, std::string>> values; // folded -> (name, value)
    };
    std::map<std::string, key_entry> keys_; // folded path -> entry
};

// The registry file this process uses. set_registry_path sets DURVEL_REGISTRY (an empty path
// removes it); call it before other threads use the environment.
std::string registry_path();
void set_registry_path(std::string path);

// Reads the registry file, lets `change` edit the tree and writes it back, holding a lock on the
// file for the whole change so that two processes registering at once lose nothing. False when
// the file cannot be read or written or `change` answers false (nothing is written then).
template <class F> bool update_registry(F change);
bool update_registry_with(bool (*change)(registry&, void*), void* context);

// The keys of an in-process ActiveX control class: its versioned and version-independent ProgIDs
// and its class key (server path, apartment threading, control flags, application id, type library).
struct control_class_keys {
    const GUID& clsid;
    const char* prog_id; // without the version
    const char* friendly_name;
    const GUID& app_id;
    const GUID& lib_id;
};
void write_control_class(registry& r, const control_class_keys& c, const std::string& module_path);
void remove_control_class(registry& r, const control_class_keys& c);

template <class F> bool update_registry(F change) {
    return update_registry_with([](registry& r, void* c) { return (*static_cast<F*>(c))(r); }, &change);
}

} // namespace com

#pragma GCC visibility pop
