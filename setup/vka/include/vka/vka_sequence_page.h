#pragma once
// The sequence pages of the VKA display section (main display, spot monitors 1 to 4): a table of up
// to 15 named, timed sequences of screen templates, one of them active, over a sequence list of the
// record.

#include "com/host.h"
#include "grid/zuSpread.h"
#include "vka/vka_display_lists.h"
#include "vka/vka_display_page.h"

#include <array>
#include <string>
#include <vector>

class vka_sequence_page : public vka_display_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_ADD = 203;
    static constexpr int IDC_DELETE = 205;
    static constexpr int ROWS_MAX = 15;
    static constexpr int COL_ACTIVE = 1;
    static constexpr int COL_NAME = 2;
    static constexpr int COL_DWELL = 3;
    static constexpr int COL_STEP1 = 4;
    static constexpr int COLUMNS = 19;
    static constexpr int COLUMNS_8 = 11;
    static constexpr int DWELL_ITEMS = 10;

    // `types`: the template types a step may show (5: A to E, 2: A and B).
    vka_sequence_page(UINT templateId, const vka::sequence_list& list, int types, int groupId, int groupText);
    ~vka_sequence_page() override;

    zuSpread& grid() { return m_grid; }
    const com::event_sink_map& gridEvents() const { return m_sinks; }
    // Templates of type t (0 = A) the step lists offer, counted at the last load.
    int templateCount(int t) const { return m_counts[static_cast<std::size_t>(t)]; }
    // The check the sub-menu buttons run: every sequence shows a step and one is active; it stores
    // the table when it passes.
    bool bCheckItem();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    bool mayLeaveFor(int page) override;

    // The table shows steps 1 to 8 only.
    virtual bool narrow() const = 0;
    // Templates of a type the step lists offer at most.
    virtual std::size_t templateLimit() const = 0;
    // Whether the sub-menu button of `page` runs the check first.
    virtual bool checksBefore(int /*page*/) const { return true; }
    // Whether button 291 shows.
    virtual bool screenButtonShown() const { return true; }

    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnDestroy();

    zuSpread m_grid;
    com::event_sink_map m_sinks;

private:
    void countTemplates();
    void fillRow(int row);
    int columns() const { return narrow() ? COLUMNS_8 : COLUMNS; }
    // The step list's first item of template type t (1 = A).
    int baseOf(int type) const;
    void onClick(LONG col, LONG row);

    const vka::sequence_list& m_list;
    int m_types;
    int m_groupId;
    int m_groupText;
    std::array<int, vka::SCREEN_TYPES> m_counts{};
    std::vector<std::u16string> m_stepItems;
    // Row r's name as loaded (element r - 1); rows move with Delete.
    std::vector<vka::loaded_name> m_rowNames;

    DECLARE_MESSAGE_MAP()
};

// Every grid page's template: the sub-menu, the group box, the table and Add and Delete.
ui::dialog_template SequencePageTemplate(UINT id, int groupId, const WCHAR* groupText);
