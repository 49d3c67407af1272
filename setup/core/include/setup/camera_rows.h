#pragma once
// The four camera rows the VKD, VKB and ZEL camera pages share: title and covert flag, brightness,
// contrast, tint and colour, the PTZ address, protocol and baud rate, and the motion sensitivity, each
// bound to the same control ids; their loading from and saving to a family's camera blocks; and the
// Area button's capture and editor. The families differ in where the fields lie, in their protocol
// and baud lists and in what they check while the operator types.

#include "setup/edit_baseline.h"
#include "setup/motion_area_editor.h"
#include "setup/record_layout.h"
#include "setup/record_view.h"
#include "ui/afx.h"
#include "ui/dialog.h"

#include <cstddef>
#include <span>
#include <vector>

class zuDrawInterface;

// Where a family's record keeps its camera fields: every name is a block of the family's layout.
struct camera_fields {
    std::size_t recordSize;
    setup::layout_block cameras, title, tint, colour, contrast, brightness, covert, protocol, address,
        sensitivity, area;
    setup::layout_block ptz, baud;
    setup::layout_block protocolIds, protocolNames;
};

consteval camera_fields make_camera_fields(std::span<const setup::layout_block> t, std::size_t size) {
    using setup::block_named;
    return {size,
            block_named(t, "cameras"),
            block_named(t, "cameras.title"),
            block_named(t, "cameras.tint"),
            block_named(t, "cameras.colour"),
            block_named(t, "cameras.contrast"),
            block_named(t, "cameras.brightness"),
            block_named(t, "cameras.covert"),
            block_named(t, "cameras.protocol"),
            block_named(t, "cameras.address"),
            block_named(t, "cameras.sensitivity"),
            block_named(t, "cameras.area"),
            block_named(t, "ptz"),
            block_named(t, "ptz.baud"),
            block_named(t, "ptz_protocols.id"),
            block_named(t, "ptz_protocols.name")};
}

// A family's baud list: the rates shown ("<rate> bps") and the value table converting them.
struct baud_list {
    int kind;
    int (*toIndex)(int kind, int value);
    int (*toValue)(int kind, int index);
    int shown;
};

class camera_rows {
public:
    static constexpr int ROWS = 4;
    // Controls of row k: the id of row 0 plus k, except the baud lists.
    static constexpr int IDC_TITLE = 1200;
    static constexpr int IDC_COVERT = 1204;
    static constexpr int IDC_PROTOCOL = 1208;
    static constexpr int IDC_BRIGHTNESS = 1141;
    static constexpr int IDC_CONTRAST = 1145;
    static constexpr int IDC_COLOUR = 1149;
    static constexpr int IDC_TINT = 1153;
    static constexpr int IDC_ADDRESS = 1157;
    static constexpr int IDC_SENSITIVITY = 421;
    static constexpr int IDC_BAUD[ROWS] = {348, 1217, 1218, 1219};
    static constexpr int IDC_PROPERTY[ROWS] = {297, 298, 299, 260};
    static constexpr int IDC_AREA[ROWS] = {293, 294, 295, 296};
    static constexpr int TITLE_CHARS = 11;

    // How the protocol lists are read: VKD lists names up to the first empty one and selects the
    // first protocol for an id the table lacks; VKB and ZEL list up to the id -1 and show no selection.
    enum class protocol_rule { up_to_empty_name, up_to_end_id };
    // How a title reaches the record: as typed, or cleaned (ASCII letters, digits and spaces, upper
    // case).
    enum class title_rule { as_typed, cleaned };

    camera_rows(const camera_fields& fields, protocol_rule rule) : fields_(&fields), rule_(rule) {}
    void use(const camera_fields& fields) { fields_ = &fields; }
    const camera_fields& fields() const { return *fields_; }

    void exchange(CDataExchange* pDX);
    void fillCovert(CWnd* page) const;
    void fillBauds(CWnd* page, const baud_list& bauds);
    // The names of the record's protocol table (nothing without a record).
    void fillProtocols(CWnd* page, setup::record_view record);
    void fillSensitivity(CWnd* page) const;

    // Rows 0..3 from and to channels first..first + 3 (channels the record lacks are skipped). Only
    // what the operator changed since the rows were loaded or last saved is written, so a stored value
    // no control can show stays as it is; a list without a selection keeps its field; numbers are
    // clamped (the members too) before they are stored.
    void load(setup::record_view record, int first);
    void save(setup::record_view record, int first, title_rule titles);

    // The edit's own number clamped (colours 0..100, addresses 0..255); false for another control.
    bool clampEdit(int id);
    // An edit leaving the focus: the page's exchange, the edit's own number clamped, shown again;
    // `selfChange` is set meanwhile so the page's change checks do not judge its own texts.
    void clampLeaving(CWnd* page, int id, bool& selfChange);
    // Brightness, contrast, tint and colour edits (1141..1156) and the address edits (1157..1160).
    static bool isColourEdit(int id) { return id >= IDC_BRIGHTNESS && id < IDC_ADDRESS; }
    static bool isAddressEdit(int id) { return id >= IDC_ADDRESS && id < IDC_ADDRESS + ROWS; }
    // The row of a control of one of the per-row runs above, or -1.
    static int rowOf(int id, const int (&ids)[ROWS]);

    // Only ASCII letters, digits and spaces of the title, upper-cased.
    static CString cleanTitle(const CString& title);

    // The table's protocol index of an id (see protocol_rule), and the id at an index.
    int protocolIndexOf(setup::record_view record, int id) const;
    int protocolIdAt(setup::record_view record, int index) const;

    // The Area button of a channel: captures the channel's tile from the source (when there is one),
    // and with a record gives the editor the picture and the channel's cells, runs it and takes the
    // cells back on OK. `before` gives the editor its family's values; `openEditor`, when given, names
    // the editor while it runs. Answers whether the editor ended with OK and its cells were taken.
    template <class Editor, class Prepare>
    static bool editArea(zuDrawInterface* source, setup::record_view record, const camera_fields& fields,
                         int channel, Prepare before, CDialog** openEditor = nullptr) {
        const motion_picture picture = CaptureMotionPicture(source, channel);
        if (record.null() || channel < 0 || static_cast<std::size_t>(channel) >= fields.area.count)
            return false;
        auto cells = record.bytes(fields.area.element(static_cast<std::size_t>(channel)), fields.area.size);
        Editor editor;
        editor.setPicture(picture.pixels.data(), picture.info.data());
        if (cells.size() == editor.areaBytes())
            editor.setArea(cells.data());
        before(editor);
        if (openEditor != nullptr)
            *openEditor = &editor;
        const INT_PTR result = editor.DoModal();
        if (openEditor != nullptr)
            *openEditor = nullptr;
        if (result != IDOK || cells.size() != editor.areaBytes())
            return false;
        editor.getArea(cells.data());
        return true;
    }

    CString title[ROWS];
    int covert[ROWS] = {-1, -1, -1, -1};
    int protocol[ROWS] = {-1, -1, -1, -1};
    int baud[ROWS] = {-1, -1, -1, -1};
    int sensitivity[ROWS] = {-1, -1, -1, -1};
    int address[ROWS] = {};
    int brightness[ROWS] = {};
    int contrast[ROWS] = {};
    int tint[ROWS] = {};
    int colour[ROWS] = {};

private:
    // The number of protocol names the lists show for the record.
    int protocolsShown(setup::record_view record) const;

    // What one row showed at its last load or save, to tell the operator's changes.
    struct row_values {
        CString title;
        int covert = -1, protocol = -1, baud = -1, sensitivity = -1, address = 0, brightness = 0,
            contrast = 0, tint = 0, colour = 0;
    };
    row_values row(int k) const;
    setup::edit_baseline<row_values> shown_[ROWS];
    // The first channel the rows showed at that load or save.
    int shownFirst_ = -1;

    const camera_fields* fields_;
    protocol_rule rule_;
    baud_list bauds_{};
};

// The controls of the camera templates (VKD 340, VKB 246): the group radios and labels, the four
// groups of rows and their buttons. `titleGroup` is the caption of group box 587.
ui::dialog_template CameraPageTemplate(UINT id, short cx, short cy, const WCHAR* titleGroup);
