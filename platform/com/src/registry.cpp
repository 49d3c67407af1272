/*
 * Holds a tree of registry keys in memory and keeps it in a text file. Keys are stored flat, under
 * their full path in lower case, with the original spelling beside them; lookups fold their input
 * the same way and so ignore ASCII case. load and save go through from_text and to_text. Changes
 * to the stored file run through update_registry_with, which holds a lock file from before the
 * load until after the save.
 */
#include "com/registry.h"

#include "win/trace.h"

#include "com/server.h"
#include "win/atomic_file.h"
#include "win/user_folder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com {

namespace {

constexpr std::string_view file_header = "durvel registry 1";
// Bounds a file that is not ours: a registry file never grows near this.
constexpr std::size_t max_file_size = 16 * 1024 * 1024;

// Changes ASCII letters only, so other bytes pass through untouched and the length stays the same,
// which subkeys relies on.
std::string fold(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Drops backslashes at both ends: "\A\B\" becomes "A\B". Those inside the path are kept.
std::string trim_key(std::string_view key) {
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    return std::string(key);
}

// Escapes quotes, backslashes and newlines. The newline matters most: from_text reads line by
// line, so a raw one would split the value.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + '"';
}

// Reads a quoted text at `pos`; advances past it.
bool unquote(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (pos >= line.size())
                return false;
            const char e = line[pos++];
            // "\n" becomes a newline; another escaped character stands for itself, which covers
            // the quote and the backslash.
            out += e == 'n' ? '\n' : e;
        } else {
            out += c;
        }
    }
    // The closing quote is missing; out may hold part of the text.
    return false;
}

} // namespace

void registry::create_key(std::string_view key) {
    std::string path = trim_key(key);
    // Parents exist whenever a child does, as in the platform's tree.
    for (std::size_t pos = 0; pos != std::string::npos;) {
        // Each round cuts the path at the next backslash: "A\B\C" gives "A", "A\B", then the whole
        // path once find returns npos, which also ends the loop.
        pos = path.find('\\', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty())
            continue;
        // An existing key keeps its first spelling and its values.
        auto [it, added] = keys_.try_emplace(fold(part));
        if (added)
            it->second.name = part;
    }
}

void registry::set_value(std::string_view key, std::string_view name, std::string_view value) {
    create_key(key);
    auto& values = keys_[fold(trim_key(key))].values;
    // Replaces an earlier value of the same folded name, including how that name was spelt.
    values[fold(name)] = {std::string(name), std::string(value)};
}

// nullopt means that the key or the value is missing; a value that exists but is empty comes back
// as an empty string.
std::optional<std::string> registry::value(std::string_view key, std::string_view name) const {
    const auto it = keys_.find(fold(trim_key(key)));
    if (it == keys_.end())
        return std::nullopt;
    const auto v = it->second.values.find(fold(name));
    if (v == it->second.values.end())
        return std::nullopt;
    return v->second.second;
}

bool registry::has_key(std::string_view key) const {
    return keys_.count(fold(trim_key(key))) != 0;
}

void registry::delete_tree(std::string_view key) {
    const std::string folded = fold(trim_key(key));
    if (folded.empty())
        return;
    // The trailing backslash keeps siblings apart: deleting "A\B" takes "A\B\C" with it but leaves
    // "A\BC".
    const std::string below = folded + '\\';
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->first == folded || it->first.compare(0, below.size(), below) == 0)
            it = keys_.erase(it);
        else
            ++it;
    }
}

void registry::delete_value(std::string_view key, std::string_view name) {
    const auto it = keys_.find(fold(trim_key(key)));
    if (it != keys_.end())
        it->second.values.erase(fold(name));
}

// Gives the direct children by their last path part, in their original spelling. With "A\B" and
// "A\B\C" stored, asking for "A" gives just "B".
std::vector<std::string> registry::subkeys(std::string_view key) const {
    const std::string below = fold(trim_key(key)) + '\\';
    std::vector<std::string> out;
    for (const auto& [folded, entry] : keys_) {
        if (folded.compare(0, below.size(), below) == 0 &&
            folded.find('\\', below.size()) == std::string::npos)
            out.push_back(entry.name.substr(below.size()));
    }
    return out;
}

// Writes the header, then each key in brackets followed by its values. A value without a name is
// written as @, which from_text reads back as the empty name.
std::string registry::to_text() const {
    std::string out = std::string(file_header) + "\n";
    for (const auto& [folded, entry] : keys_) {
        out += "[" + entry.name + "]\n";
        for (const auto& [vfold, nv] : entry.values)
            out += (nv.first.empty() ? std::string("@") : quote(nv.first)) + "=" + quote(nv.second) + "\n";
    }
    return out;
}

// Replaces the whole tree. On false, the keys read up to the bad line are still there; load clears
// them.
bool registry::from_text(std::string_view text) {
    keys_.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    // The header must match exactly. getline strips the newline but not a carriage return, so a
    // file with CRLF line ends is refused here.
    if (!std::getline(in, line) || line != file_header)
        return false;
    std::string current;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                return false;
            current = trim_key(std::string_view(line).substr(1, line.size() - 2));
            if (current.empty())
                return false;
            create_key(current);
            continue;
        }
        // A value line before the first key has nowhere to go.
        if (current.empty())
            return false;
        std::size_t pos = 0;
        std::string name, value;
        if (line.front() == '@')
            pos = 1;
        else if (!unquote(line, pos, name))
            return false;
        if (pos >= line.size() || line[pos] != '=')
            return false;
        ++pos;
        // Nothing may follow the closing quote.
        if (!unquote(line, pos, value) || pos != line.size())
            return false;
        set_value(current, name, value);
    }
    return true;
}

bool registry::load(const std::string& path) {
    keys_.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return errno == ENOENT;
    std::string text;
    char buffer[4096];
    // The last block is usually short, which makes read fail; gcount still tells how much arrived,
    // so the tail is not lost.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > max_file_size)
            return false;
    }
    if (text.empty())
        return true;
    if (!from_text(text)) {
        keys_.clear();
        return false;
    }
    return true;
}

bool registry::save(const std::string& path) const {
    return win::replace_file_contents(path, to_text());
}

// An environment variable that is set but empty counts as not set.
std::string registry_path() {
    if (const char* env = std::getenv("DURVEL_REGISTRY"); env && *env)
        return env;
    return win::user_config_folder() + "/registry";
}

void set_registry_path(std::string path) {
    // Through the environment, so that every server module of the process, each with its own copy
    // of this layer, uses the same file.
    if (path.empty())
        ::unsetenv("DURVEL_REGISTRY");
    else
        ::setenv("DURVEL_REGISTRY", path.c_str(), 1);
}

namespace {
void make_parent_folders(const std::string& path) {
    // Starts at 1 to skip a leading slash, then creates each folder from the top down. Results are
    // ignored because the folders usually exist already; if one is really missing, opening the
    // lock file fails.
    for (std::size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos)
        ::mkdir(path.substr(0, pos).c_str(), 0700);
}
} // namespace

// Runs change on the current tree and saves the result if change returns true. With the lock held
// throughout, two processes updating at once take turns, and neither saves over the other's change
// from an old copy.
bool update_registry_with(bool (*change)(registry&, void*), void* context) {
    const std::string path = registry_path();
    make_parent_folders(path);
    // The lock file lies beside the registry, so the rename of the registry never drops it.
    const int lock_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0)
        return false;
    // flock waits for the current holder; a signal can interrupt that wait, so it is started
    // again.
    while (::flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    registry tree;
    bool ok = tree.load(path);
    if (!ok)
        win::trace("registry: %s is not a registry file; left unchanged", path.c_str());
    // The order matters: change is not called on a tree that failed to load, and nothing is
    // written if change refuses.
    ok = ok && change(tree, context) && tree.save(path);
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    return ok;
}

} // namespace com
