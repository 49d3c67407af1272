#pragma once
// What every page of the VKA system frame shares: the values the frame hands it before creation, and
// the record reached through the layout's names. Its save writes only when an operator changed the
// page since its last load (a page nobody changed leaves every byte as it came).

#include "setup/firmware_flags.h"
#include "setup/record_view.h"
#include "setup/setup_page.h"
#include "vka/vka_record_layout.h"

#include <map>

class vka_page : public setup_page {
public:
    explicit vka_page(UINT templateId) : setup_page(templateId) {}

    // The frame's setters, plain stores, before the page's window exists.
    void setModel(int model) { m_model = model; }
    void setFirmwareVersion(const char* text) { m_flags = TakeFirmwareText(text, m_firmwareText); }
    void setRecord(BYTE* record) { m_record = record; }
    void setFrameWindow(HWND frame) { m_frame = frame; }

    // Record into the controls; the load's own control changes are no operator's edit.
    void Load();
    // Controls into the record, only when an operator changed the page since its last load.
    virtual void Save();

    int model() const { return m_model; }
    const firmware_flags& flags() const { return m_flags; }

protected:
    virtual void LoadVal() = 0;
    virtual void SaveVal() = 0;

    setup::record_view record() const { return {m_record, vka::RECORD_SIZE}; }
    // The channels the model has (16 or 8), never more than the record holds.
    int channels() const;
    // A check box from a record byte, and back: the byte is written only when the box's state differs
    // from what the load showed, so a byte other than 0 or 1 stays unless someone clicks the box.
    void loadCheck(int id, std::size_t offset);
    void saveCheck(int id, std::size_t offset);

    HWND m_frame = nullptr;
    BYTE* m_record = nullptr;
    int m_model = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;

private:
    std::map<int, UINT> m_shownChecks;
};
