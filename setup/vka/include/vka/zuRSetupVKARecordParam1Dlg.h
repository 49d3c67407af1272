#pragma once
// The editor of one hourly record entry: per camera resolution, frame rate, quality and (intensive
// entries) the recording conditions, kept inside the recorder's recording capacity. Older firmware
// shares one resolution and a frame budget among each group of four cameras; newer firmware packs
// every camera's demand into capacity groups and shows the best rate still free per resolution.

#include "setup/firmware_flags.h"
#include "ui/afx.h"

#include <array>
#include <cstdint>

constexpr UINT IDD_VKA_RECORD_PARAM = 316;

class zuRSetupVKARecordParam1Dlg : public CDialog {
public:
    enum entry_kind : int { normal_entry, intensive_entry, panic_entry };
    static constexpr int IDC_USED_GROUP0 = 338;
    static constexpr int IDC_USED_GROUP1 = 339;
    static constexpr int IDC_USED_GROUP2 = 340;
    static constexpr int IDC_USED_GROUP3 = 350;
    static constexpr int IDC_BEST_RATES = 351;
    static constexpr int GROUPS = 4;
    static constexpr int CAMERAS = 16;

    static constexpr int resolutionCombo(int c) { return 7001 + c; }
    static constexpr int rateCombo(int c) { return 8001 + c; }
    static constexpr int qualityCombo(int c) { return c < 4 ? 1181 + c : 476 + (c - 4); }
    static constexpr int audioCombo(int c) { return c < 4 ? 1185 + c : 1249 + (c - 4); }
    static constexpr int sensorCheck(int c) { return c == 0 ? 472 : c == 1 ? 475 : 487 + 3 * (c - 1); }
    static constexpr int motionCheck(int c) { return c == 0 ? 473 : 485 + 3 * c; }
    static constexpr int userCheck(int c) { return c == 0 ? 474 : 486 + 3 * c; }
    static constexpr int usedEdit(int q) {
        return q == 0 ? IDC_USED_GROUP0 : q == 1 ? IDC_USED_GROUP1 : q == 2 ? IDC_USED_GROUP2 : IDC_USED_GROUP3;
    }

    zuRSetupVKARecordParam1Dlg();

    // The opening page's setters, before DoModal.
    void setModel(int model) { m_model = model; }
    void setEntryKind(int kind) { m_kind = kind; }
    void setRecord(const BYTE* record) { m_record = record; }
    void setFirmwareVersion(const char* text) { m_firmwareType = TakeFirmwareText(text, m_firmwareText).f7Level; }
    // The working copy the dialog edits (308 bytes, or 160 for an intensive entry).
    void setEntry(BYTE* entry) { m_entry = entry; }
    void setRateListLength(int length) { m_rateItems = length; }
    void setDayAndHour(int day, int hour) {
        m_day = day;
        m_hour = hour;
    }

    // The packing check over the capacity groups: true when every camera's demand fits.
    bool setResolution();
    int bestRate(int resolution) const { return m_best[static_cast<std::size_t>(resolution)]; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool groupMode() const { return m_firmwareType == 0 || m_firmwareType == 1; }
    bool pal() const;
    int channels() const;
    std::size_t resolutionAt() const { return m_kind == intensive_entry ? 100 : 52; }
    std::size_t rateAt() const { return m_kind == intensive_entry ? 116 : 68; }
    std::size_t qualityAt() const { return m_kind == intensive_entry ? 132 : 84; }
    std::uint8_t resetRate() const { return m_kind == intensive_entry ? 0 : 6; }
    int selection(int id);
    void select(int id, int index);
    void load();
    void onChangeResolution(int c);
    void onChangeFrameRate(int c);
    void refresh();
    bool budget();
    void onGroupRate(int c);
    void onGroupHead(int q);

    const BYTE* m_record = nullptr;
    BYTE* m_entry = nullptr;
    int m_kind = normal_entry;
    int m_rateItems = 7;
    int m_model = 0;
    int m_day = 0, m_hour = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    int m_firmwareType = 0;
    int m_groupCount = -1;
    std::array<int, CAMERAS> m_rememberedRate{};
    std::array<int, CAMERAS> m_loadedChecks{}; // bit 0 sensor, 1 motion, 2 user: shown as loaded
    struct capacity_group {
        int kind = 3;
        int free = 0;
    };
    std::array<capacity_group, GROUPS> m_groups{};
    std::array<int, 3> m_best{};
};
