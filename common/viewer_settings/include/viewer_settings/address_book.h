#pragma once
// The address book operations that a hosting page reaches through the control: a small
// process-wide object over the main dialog's group array.

#include "viewer_settings/dvr_info.h"

#include <string>
#include <string_view>
#include <vector>

class address_book {
    // Only the class itself can name this, so only instance() constructs an address book.
    struct key {
        explicit key() = default;
    };

public:
    explicit address_book(key) {}

    // The one address book, created on first use; every call points it at `groups`.
    static address_book& instance(std::vector<_GROUP_INFO>* groups);
    // Frees the address book (the control's stop); the next use creates it again.
    static void release();

    const std::u16string& version_text() const { return version_text_; }

    // 1 when added with a host, user id and password; 0 when not added (the recorder is already
    // in the book, or its password is longer than a recorder takes) or added with one of them
    // empty.
    int add(std::u16string_view item, std::u16string_view host, LONG port, std::u16string_view user,
            std::u16string_view password, int camera_count);
    bool exists_by_id(std::u16string_view item) const;
    bool exists_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                           std::u16string_view password, int camera_count) const;
    // Write the group index only when found.
    bool index_by_id(std::u16string_view item, WORD* index) const;
    bool index_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                          std::u16string_view password, int camera_count, WORD* index) const;
    bool remove_by_id(std::u16string_view item);
    bool remove_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                           std::u16string_view password, int camera_count);
    void remove_all();

private:
    long find_by_address(std::u16string_view host, LONG port, std::u16string_view user,
                         std::u16string_view password) const;
    long find_by_id(std::u16string_view item) const;

    std::u16string version_text_ = u"2.7";
    std::vector<_GROUP_INFO>* groups_ = nullptr;
};
