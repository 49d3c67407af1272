#pragma once
// The camera page the VKD and VKB families share: four camera rows of a group of channels chosen by
// radios, written into the record when the group changes and when the main dialog saves, with the
// Area and Property buttons opening their editors on the record's blocks. Each family says where its
// record is, which baud list it offers, which labels and controls it changes and which editors it opens.

#include "setup/camera_rows.h"
#include "setup/family_page.h"

class zuDrawInterface;

class grouped_camera_page : public family_page_dialog {
public:
    static constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
    static constexpr int IDC_GROUP_LABEL = 603;
    static constexpr int IDC_PRESET_BUTTONS[12] = {300, 301, 302, 304, 305, 306,
                                                   308, 309, 310, 312, 313, 314};
    // The four columns of row labels: titles, colours, PTZ, motion.
    static constexpr int IDC_ROW_LABELS[4] = {242, 246, 250, 256};

    void setPictureSource(INT_PTR source) { m_pictureSource = reinterpret_cast<zuDrawInterface*>(source); }
    void saveToRecord() override { saveShownGroup(); }
    void loadFromRecord() override { reloadFirstGroup(); }

    // The shown group's rows into the record (OK, backup).
    void saveShownGroup();
    // After a restore: group 1 shown, loaded from the record, nothing saved first.
    void reloadFirstGroup();
    static int groupFirstChannel(int group);
    int shownGroup() const { return m_shownGroup; }
    const camera_rows& rows() const { return m_rows; }

protected:
    grouped_camera_page(UINT templateId, const camera_fields& fields, camera_rows::protocol_rule rule);

    virtual setup::record_view record() const = 0;
    virtual baud_list bauds() const = 0;
    // The family's labels after the shared ones.
    virtual void setFamilyTexts() {}
    // The covert, baud and protocol lists (the sensitivity list is filled whatever the record).
    virtual void fillLists();
    // What the family shows and hides once the page is loaded.
    virtual void adjustControls() {}
    virtual void editArea(int channel) = 0;
    virtual void editPtz(int channel, const CString& protocol) = 0;
    // Whether the hidden Preset, Tour and Pattern buttons open their dialogs.
    virtual bool presetsOpen() const { return !record().null(); }
    // The family's title rule when saving.
    virtual camera_rows::title_rule titles() const { return camera_rows::title_rule::as_typed; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnButton(UINT id);
    afx_msg void OnNumberKillFocus(UINT id);

    void selectGroup(int group);
    void labelRows(int group);
    void loadGroup(int first);
    void saveGroup(int first);
    // Runs the page's own exchange to the controls without its change checks judging the texts.
    void showMembers();

    zuDrawInterface* m_pictureSource = nullptr;
    int m_shownGroup = 0;
    camera_rows m_rows;
    // Set while the page itself changes its controls: the change checks judge typed text only.
    bool m_selfChange = false;

    DECLARE_MESSAGE_MAP()
};
