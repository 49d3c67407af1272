/*
 * Finds, adds and removes recorder groups in a group array that the address book points to but
 * does not own. instance() hands out one shared object and repoints it at the array it is given,
 * so the operations work on the array of the latest call. Lookups, removals and the duplicate
 * check of add() rest on two linear searches, by group name and by connection data. Both answer
 * with a group index, or -1 when there is no match or no array.
 */
#include "viewer_settings/address_book.h"

#include "viewer_settings/password_protect.h"

#include <mutex>
#include <optional>
#include <string>

namespace {

std::mutex instance_lock; // guards `the_book` itself, not the group array
// Held as an optional so that release() can destroy the book and a later instance() can build a
// new one; a reference obtained before release() must not be used after it.
std::optional<address_book> the_book;

std::u16string number_text(int n) {
    std::u16string s;
    for (char c : std::to_string(n))
        s.push_back(static_cast<char16_t>(c));
    return s;
}

} // namespace

address_book& address_book::instance(std::vector<_GROUP_INFO>* groups) {
    std::lock_guard<std::mutex> guard(instance_lock);
    // The book never touches the process's locale: texts are UTF-16 and compared by code unit.
    if (!the_book)
        the_book.emplace(key{});
    // Set on every call, not just the first, so the array must outlive the use of the returned
    // book.
    the_book->groups_ = groups;
    return *the_book;
}

void address_book::release() {
    std::lock_guard<std::mutex> guard(instance_lock);
    the_book.reset();
}

// The result is the index of the group that holds the recorder, not the recorder's place in it.
// Ports are compared by their low 16 bits, so 8080 and 73616 (8080 + 65536) count as equal. The
// walk ends at index 0xFFFF so that a result fits the WORD of the index functions.
long address_book::find_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                                   std::u16string_view password) const {
    if (groups_ == nullptr)
        return -1;
    // Groups and recorders are walked in order; the first match wins.
    for (std::size_t g = 0; g < groups_->size() && g <= 0xFFFF; ++g)
        for (auto const& d : (*groups_)[g].dvrs)
            if (d.host == host && (d.port & 0xFFFF) == (port & 0xFFFF) && d.user_id == user &&
                d.password == password)
                return static_cast<long>(g);
    return -1;
}

long address_book::find_by_id(std::u16string_view item) const {
    if (groups_ == nullptr)
        return -1;
    for (std::size_t g = 0; g < groups_->size() && g <= 0xFFFF; ++g)
        if ((*groups_)[g].name == item)
            return static_cast<long>(g);
    return -1;
}

int address_book::add(std::u16string_view item, std::u16string_view host, LONG port, std::u16string_view user,
                      std::u16string_view password, int camera_count) {
    // The SDK cannot connect with a longer password, and setup.bin is not to hold one.
    if (groups_ == nullptr || !viewer::recorder_password_fits(password) ||
        find_by_address(host, port, user, password) >= 0)
        return 0;
    std::u16string const base = item.empty() ? std::u16string(u"Group") : std::u16string(item);
    int const result = (host.empty() || user.empty() || password.empty()) ? 0 : 1;

    std::u16string name = base;
    if (find_by_id(base) >= 0) {
        // item_01 .. item_09, then item_10 .. item_19; the item itself when all are taken.
        for (int n = 1; n <= 19; ++n) {
            // With "Gate" taken, the candidates run "Gate_01" to "Gate_09", then "Gate_10" to
            // "Gate_19"; the first free one is used.
            std::u16string const candidate = base + (n < 10 ? u"_0" : u"_") + number_text(n);
            if (find_by_id(candidate) < 0) {
                name = candidate;
                break;
            }
        }
    }

    _GROUP_INFO group;
    group.name = name;
    _DVR_INFO dvr;
    dvr.name = name;
    dvr.host = host;
    dvr.port = port;
    dvr.user_id = user;
    dvr.password = password;
    // Clamped to the size of both arrays filled below: -3 gives 0 and 70 gives 64.
    int const count = camera_count < 0 ? 0 : (camera_count > wall_positions ? wall_positions : camera_count);
    for (int p = 0; p < count; ++p) {
        dvr.cameras[static_cast<std::size_t>(p)] = static_cast<BYTE>(p + 1);
        // The new group has a single recorder, so each filled position refers to recorder 0;
        // camera numbers start at 1, so position 0 shows camera 1.
        group.camera_map[static_cast<std::size_t>(p)] = camera_slot{0, static_cast<SHORT>(p + 1)};
    }
    dvr.retry_count = 3;
    group.dvrs.push_back(std::move(dvr));
    groups_->push_back(std::move(group));
    return result;
}

bool address_book::exists_by_id(std::u16string_view item) const {
    return find_by_id(item) >= 0;
}

bool address_book::exists_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                                     std::u16string_view password, int /*camera_count*/) const {
    return find_by_address(host, port, user, password) >= 0;
}

bool address_book::index_by_id(std::u16string_view item, WORD* index) const {
    long const g = find_by_id(item);
    if (g < 0)
        return false;
    if (index != nullptr)
        *index = static_cast<WORD>(g);
    return true;
}

bool address_book::index_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                                    std::u16string_view password, int /*camera_count*/, WORD* index) const {
    long const g = find_by_address(host, port, user, password);
    if (g < 0)
        return false;
    if (index != nullptr)
        *index = static_cast<WORD>(g);
    return true;
}

bool address_book::remove_by_id(std::u16string_view item) {
    long const g = find_by_id(item);
    if (g < 0)
        return false;
    // Later groups move down by one, so group indexes fetched before a removal no longer fit.
    groups_->erase(groups_->begin() + g);
    return true;
}

bool address_book::remove_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                                     std::u16string_view password, int /*camera_count*/) {
    long const g = find_by_address(host, port, user, password);
    if (g < 0)
        return false;
    // Erases the whole group in which the recorder was found, with any other recorders in it.
    groups_->erase(groups_->begin() + g);
    return true;
}

void address_book::remove_all() {
    if (groups_ != nullptr)
        groups_->clear();
}
