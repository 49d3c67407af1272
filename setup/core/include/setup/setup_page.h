#pragma once
// The base of the family setup pages: a modeless child dialog that knows whether the operator edited
// it since its last load. Its save writes nothing unless it was edited, so a page nobody touched
// never changes a byte of the record. Control changes the page's own load makes do not count.

#include "ui/afx.h"

#include <set>

class setup_page : public CDialog {
public:
    explicit setup_page(UINT nIDTemplate) : CDialog(nIDTemplate) {}

    // Changed since the last load: an operator's change on one of its controls or grids, or an
    // editor's OK.
    bool edited() const { return m_edited; }
    void mark_edited() { m_edited = true; }
    void clear_edited() { m_edited = false; }
    bool loading() const { return m_loading > 0; }

    // While one lives, control changes are the page's own (its load): they do not mark it edited.
    // Leaving the outermost one clears the flag, since the controls then show the record.
    class load_guard {
    public:
        explicit load_guard(setup_page& page) : m_page(page) { ++m_page.m_loading; }
        ~load_guard() {
            if (--m_page.m_loading == 0)
                m_page.clear_edited();
        }
        load_guard(const load_guard&) = delete;
        load_guard& operator=(const load_guard&) = delete;

    private:
        setup_page& m_page;
    };

protected:
    // Controls whose commands are no edits (sub-menu buttons, buttons that open an editor).
    void not_an_edit(std::initializer_list<int> ids) { m_notEdits.insert(ids.begin(), ids.end()); }
    // A grid reported an operator's change of a cell.
    void grid_changed() {
        if (!loading())
            mark_edited();
    }

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    // A page never ends itself: Enter and Escape on it are the frame's business.
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool m_edited = false;
    int m_loading = 0;
    std::set<int> m_notEdits;
};
