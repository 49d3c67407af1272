/*
 * Turns a show call into a modal family dialog that edits the caller's record in place. Each
 * public worker packs its arguments into show_args and names a hand function; the shared chooser
 * checks the application state, asks Setup Select where a family has two dialogs, and runs the
 * chosen one. ShowSetupOfRecorder wraps the same workers in an SDK fetch and store, taking buffer
 * size, record offset and worker from one table row per family. The application object's
 * currentDialog ties it together: it is set around each DoModal so that another call can find and
 * close the dialog.
 */
#include "setup_module/setup_dispatch.h"

#include "fenrix.h"
#include "morvex.h"
#include "qx/zuRSetupQXRecordMainDlg.h"
#include "qx/zuRSetupQXSystemMainDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup_module/zuRSetupSelectDlg.h"
#include "ui/dialog.h"
#include "vka/zuRSetupVKAMainDlg.h"
#include "vka/zuRSetupVKARecordMainDlg.h"
#include "vkb/zuRSetupVKBMainDlg.h"
#include "vkd/zuRSetupVKDMainDlg.h"
#include "zel_orb/zuRSetupZELMainDlg.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

namespace {

// The block constants are byte offsets from the start of the record, not from the start of the SDK
// buffer. For VKA and QX the two coincide, because their head is 0.
constexpr std::size_t QX_RECORD_BLOCK = 33256;
constexpr std::size_t QX_CAMERA_BLOCK = 5336;
constexpr std::size_t VKA_RECORD_BLOCK = 50184;
constexpr std::size_t VKA_RECORD_RIGHT = 972582;
constexpr int TEXT_NO_RECORD_RIGHT = 20131;

// Runs a dialog modally as the one getWnd answers and stpClose ends; cleared on every way out.
INT_PTR RunAsCurrent(CDialog& dlg) {
    // Holds a single dialog and does not restore an earlier one, so calls must follow each other
    // and not nest. Setup Select has returned before the family dialog starts.
    CzuRemoteSetupApp& app = theSetupApp();
    app.currentDialog = &dlg;
    const INT_PTR r = dlg.DoModal();
    app.currentDialog = nullptr;
    return r;
}

// Only IDOK counts as accepted; closing the window or any other result is a cancel, which keeps
// ShowSetupOfRecorder from storing.
int ResultOf(INT_PTR r) {
    return r == IDOK ? STP_OK : STP_CANCEL;
}

// What a show call was given.
struct show_args {
    BYTE* record;
    int model;
    int version;
    const char* fwText;
    INT_PTR pictureSource;
};

// Hands a family dialog what it needs, in the order it expects; false refuses to show it.
template <class Dialog> using hand_fn = bool (*)(Dialog&, const show_args&);

// The hand function runs before DoModal, so the dialog already has its record and model when it
// initialises. A refusal ends here as STP_CANCEL without any window of that dialog.
template <class Dialog> int RunFamilyDialog(const show_args& a, hand_fn<Dialog> hand) {
    Dialog dlg;
    if (!hand(dlg, a))
        return STP_CANCEL;
    return ResultOf(RunAsCurrent(dlg));
}

// A family whose show call opens one dialog without Setup Select.
struct no_record_dialog {};

enum class choice { none, system, record };

// Setup Select; `none` when it was cancelled, closed or ended without a choice.
choice ChooseSetup() {
    zuRSetupSelectDlg select;
    if (RunAsCurrent(select) != IDOK)
        return choice::none;
    // IDOK alone is not enough: the default OK handling of CDialog also ends with it, for instance
    // on Enter, with neither flag set. That case falls through to none.
    return select.systemChosen() ? choice::system : select.recordChosen() ? choice::record : choice::none;
}

// The one chooser behind every show call: nothing before stpOpen or without a record; a family with a
// record dialog asks Setup Select which of its two dialogs to open.
template <class SystemDialog, class RecordDialog = no_record_dialog>
int ShowRemoteSetup(const show_args& a, hand_fn<SystemDialog> handSystem,
                    [[maybe_unused]] hand_fn<RecordDialog> handRecord = nullptr) {
    // Checked before the record, so a null record before opening answers STP_NOT_OPENED and not
    // STP_CANCEL.
    if (!theSetupApp().opened)
        return STP_NOT_OPENED;
    if (a.record == nullptr)
        return STP_CANCEL;
    // Has to be decided at compile time: the other branch would create a RunFamilyDialog for
    // no_record_dialog, which is no CDialog and would not compile.
    if constexpr (std::is_same_v<RecordDialog, no_record_dialog>) {
        return RunFamilyDialog(a, handSystem);
    } else {
        switch (ChooseSetup()) {
            case choice::system:
                return RunFamilyDialog(a, handSystem);
            case choice::record:
                return RunFamilyDialog(a, handRecord);
            // Differs from cancelling the family dialog: that answers STP_CANCEL, whereas leaving
            // Setup Select goes on to STP_OK below.
            case choice::none:
                break;
        }
        // Nothing chosen: the record is as it came, so the caller may store it.
        return STP_OK;
    }
}

// The VKD, ZEL and VKB dialogs are handed the same things in the same order, the record by `SetRecord`.
template <class Dialog, void (Dialog::*SetRecord)(BYTE*)> bool HandRemote(Dialog& d, const show_args& a) {
    // The record setter is a template parameter because the VKB dialog has two of them,
    // setRecord16 and setRecord8, while the rest of the sequence is the same.
    const CzuRemoteSetupApp& app = theSetupApp();
    d.setModel(a.model);
    d.setVersion(a.version);
    d.setNotifyWnd(app.notifyWindow);
    d.setPictureSource(a.pictureSource);
    (d.*SetRecord)(a.record);
    d.setFirmwareText(a.fwText);
    return true;
}

bool HandQXSystem(zuRSetupQXSystemMainDlg& d, const show_args& a) {
    d.setNotifyWindow(theSetupApp().notifyWindow);
    d.setPictureSource(a.pictureSource);
    d.setRecord(a.record);
    d.setFirmwareVersion(a.fwText);
    d.setModel(a.model);
    return true;
}

bool HandQXRecord(zuRSetupQXRecordMainDlg& d, const show_args& a) {
    d.setNotifyWindow(theSetupApp().notifyWindow);
    d.setPictureSource(a.pictureSource);
    // Three pointers into one record: the block at 33256, the block at 5336 and the start. The
    // dialog works in the caller's memory, so the record must outlive it.
    d.setRecord(a.record + QX_RECORD_BLOCK, a.record + QX_CAMERA_BLOCK, a.record);
    d.setModel(a.model);
    return true;
}

bool HandVKASystem(zuRSetupVKAMainDlg& d, const show_args& a) {
    d.setNotifyWindow(theSetupApp().notifyWindow);
    d.setPictureSource(a.pictureSource);
    d.setRecord(a.record);
    d.setFirmwareVersion(a.fwText);
    d.setModel(a.model);
    d.setVersion(a.version);
    return true;
}

// Only with the record right: without it a warning, and the record dialog is not shown.
bool HandVKARecord(zuRSetupVKARecordMainDlg& d, const show_args& a) {
    CzuRemoteSetupApp& app = theSetupApp();
    // The flag is indexed from the start of the record, not from the block handed over below.
    // Returning false makes the show call answer STP_CANCEL, so nothing is stored.
    if (a.record[VKA_RECORD_RIGHT] == 0) {
        ::MessageBox(nullptr, app.GetText(TEXT_NO_RECORD_RIGHT), app.GetText(lang::warning_caption_id),
                     MB_OK | MB_ICONWARNING);
        return false;
    }
    d.setNotifyWindow(app.notifyWindow);
    d.setPictureSource(a.pictureSource);
    d.setFirmwareVersion(a.fwText);
    d.setRecord(a.record + VKA_RECORD_BLOCK);
    d.setModel(a.model);
    d.setVersion(a.version);
    return true;
}

// The SDK's fetch and store of each family; the VKA and QX calls take a reserved 0 first.
int GetVKA16(int handle, void* buffer, const char* password) {
    return dvrGetSetupVKA16Ex(handle, 0, buffer, password);
}
int SetVKA16(int handle, void* buffer, const char* password) {
    return dvrSetSetupVKA16Ex(handle, 0, buffer, password);
}
int GetQX(int handle, void* buffer, const char* password) {
    return dvrGetSetupQX(handle, 0, buffer, password);
}
int SetQX(int handle, void* buffer, const char* password) {
    return dvrSetSetupQX(handle, 0, buffer, password);
}

// Brings all families to one signature, so that SDK functions without the reserved argument can be
// listed directly and the others through the small wrappers above.
struct family_calls {
    setup_family family;
    int (*get)(int, void*, const char*);
    int (*set)(int, void*, const char*);
};
// A new setup_family value needs a row here; without one, fetch and store both answer
// FENRIX_ERR_FAILED.
const family_calls FAMILY_CALLS[] = {
    {setup_family::zel4, &dvrGetSetupZEL4, &dvrSetSetupZEL4},
    {setup_family::vkb16, &dvrGetSetupVKB16, &dvrSetSetupVKB16},
    {setup_family::vkb8, &dvrGetSetupVKB8, &dvrSetSetupVKB8},
    {setup_family::vka16, &GetVKA16, &SetVKA16},
    {setup_family::vkd, &dvrGetSetupVKD, &dvrSetSetupVKD},
    {setup_family::qx, &GetQX, &SetQX},
};

const family_calls* CallsOf(setup_family family) {
    for (const family_calls& c : FAMILY_CALLS)
        if (c.family == family)
            return &c;
    return nullptr;
}

int OutsideGetSetup(setup_family family, int handle, void* buffer, const char* password) {
    const family_calls* c = CallsOf(family);
    return c != nullptr ? c->get(handle, buffer, password) : FENRIX_ERR_FAILED;
}

int OutsideSetSetup(setup_family family, int handle, void* buffer, const char* password) {
    const family_calls* c = CallsOf(family);
    return c != nullptr ? c->set(handle, buffer, password) : FENRIX_ERR_FAILED;
}

// Ties the models of a family to their buffer and show worker, so fetch, display and store cannot
// pick different families.
struct model_row {
    std::array<int, 4> models; // unused places hold -1
    setup_buffer_layout layout;
    int (*show)(BYTE*, int, int, const char*, INT_PTR);
};

// A model may stand in one row only, since the search takes the first match. Model 17, for
// example, leads to the vkb8 buffer and ShowSetupVKB8.
const model_row MODEL_ROWS[] = {
    {{3, 13, -1, -1}, {setup_family::zel4, FENRIX_SETUP_ZEL4, STP_SDK_HEAD}, &ShowSetupZEL4},
    {{5, 9, 15, 19}, {setup_family::vkb16, FENRIX_SETUP_VKB16, STP_SDK_HEAD}, &ShowSetupVKB16},
    {{7, 8, 17, 18}, {setup_family::vkb8, FENRIX_SETUP_VKB8, STP_SDK_HEAD}, &ShowSetupVKB8},
    {{10, 11, -1, -1}, {setup_family::vka16, STP_RECORD_VKA, 0}, &ShowSetupVKA1648},
    {{23, 25, 27, -1}, {setup_family::vkd, FENRIX_SETUP_VKD, STP_SDK_HEAD}, &ShowSetupVKD},
    {{122, 123, 132, 133}, {setup_family::qx, STP_RECORD_QX, 0}, &ShowSetupQX},
};

const model_row* RowOf(int model) {
    for (const model_row& row : MODEL_ROWS)
        if (std::find(row.models.begin(), row.models.end(), model) != row.models.end())
            return &row;
    return nullptr;
}

// Guards the table above: size minus head must leave exactly the record the dialog edits. VKA and
// QX have no head, so there both sizes are equal.
static_assert(FENRIX_SETUP_ZEL4 == STP_RECORD_ZEL4 + STP_SDK_HEAD &&
              FENRIX_SETUP_VKB16 == STP_RECORD_VKB16 + STP_SDK_HEAD &&
              FENRIX_SETUP_VKB8 == STP_RECORD_VKB8 + STP_SDK_HEAD &&
              FENRIX_SETUP_VKD == STP_RECORD_VKD + STP_SDK_HEAD && FENRIX_SETUP_VKA16 == STP_RECORD_VKA &&
              FENRIX_SETUP_QX == STP_RECORD_QX);

} // namespace

int ShowSetupVKD(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {
    return ShowRemoteSetup<zuRSetupVKDMainDlg>(
        {record, model, version, fwText, pictureSource},
        &HandRemote<zuRSetupVKDMainDlg, &zuRSetupVKDMainDlg::setRecord>);
}

int ShowSetupZEL4(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {
    return ShowRemoteSetup<zuRSetupZELMainDlg>(
        {record, model, version, fwText, pictureSource},
        &HandRemote<zuRSetupZELMainDlg, &zuRSetupZELMainDlg::setRecord>);
}

// Shares the dialog class with ShowSetupVKB8; only the setter tells the dialog which record layout
// it gets.
int ShowSetupVKB16(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {
    return ShowRemoteSetup<zuRSetupVKBMainDlg>(
        {record, model, version, fwText, pictureSource},
        &HandRemote<zuRSetupVKBMainDlg, &zuRSetupVKBMainDlg::setRecord16>);
}

int ShowSetupVKB8(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {
    return ShowRemoteSetup<zuRSetupVKBMainDlg>(
        {record, model, version, fwText, pictureSource},
        &HandRemote<zuRSetupVKBMainDlg, &zuRSetupVKBMainDlg::setRecord8>);
}

// The QX setup version is not handed on.
int ShowSetupQX(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {
    return ShowRemoteSetup<zuRSetupQXSystemMainDlg, zuRSetupQXRecordMainDlg>(
        {record, model, version, fwText, pictureSource}, &HandQXSystem, &HandQXRecord);
}

int ShowSetupVKA1648(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {
    return ShowRemoteSetup<zuRSetupVKAMainDlg, zuRSetupVKARecordMainDlg>(
        {record, model, version, fwText, pictureSource}, &HandVKASystem, &HandVKARecord);
}

CWnd* CurrentDialog() {
    return theSetupApp().currentDialog;
}

void CloseCurrentDialog() {
    CWnd* current = theSetupApp().currentDialog;
    // The pointer is set before DoModal creates the window and may be seen before then, so the
    // handle is checked as well.
    if (current == nullptr || !::IsWindow(current->m_hWnd))
        return;
    // An editor or message box a page holds open ends first, so the dialog's own loop can end.
    EndModalsAbove(current);
    current->SendMessage(WM_CLOSE);
}

const setup_sdk& OutsideSetupSdk() {
    static const setup_sdk sdk{&dvrGetDvrVersion, &dvrGetFWVersion, &OutsideGetSetup, &OutsideSetSetup,
                               &dvrReleaseSetup};
    return sdk;
}

// `out` is written only on success; after false it still holds what the caller put there.
bool SetupBufferOf(int model, setup_buffer_layout& out) {
    const model_row* row = RowOf(model);
    if (row == nullptr)
        return false;
    out = row->layout;
    return true;
}

int ShowSetupOfRecorder(const setup_sdk& sdk, int handle, const char* password, INT_PTR pictureSource) {
    // Model 7 is in the vkb8 row, so that family applies if the version call answers 0 without
    // writing a model.
    int model = 7;
    int version = 0;
    char fwText[STP_FIRMWARE_TEXT] = {};
    int r = sdk.getDvrVersion(handle, &model, &version);
    if (r != 0)
        return r;
    // Keeps the low 16 bits: 0x00020105 is handed on as 0x0105.
    const int version16 = version & 0xFFFF;
    // For a model with a row this result is overwritten by the fetch, so a failed firmware text
    // does not stop the setup. For any other model it is the final answer.
    r = sdk.getFWVersion(handle, fwText);
    if (const model_row* row = RowOf(model)) {
        // Sized for head and record together; the dialog gets the address past the head, while
        // fetch and store use the start, so the head goes back as it was fetched.
        std::vector<BYTE> buffer(row->layout.size);
        r = sdk.getSetup(row->layout.family, handle, buffer.data(), password);
        // The order matters: a failed fetch must not reach the dialog. A cancelled dialog leaves r
        // at 0, so the caller cannot tell cancel from a successful store.
        if (r == 0 &&
            row->show(buffer.data() + row->layout.head, model, version16, fwText, pictureSource) == STP_OK)
            r = sdk.setSetup(row->layout.family, handle, buffer.data(), password);
    }
    // Comes after the store, the last call that works on the fetched setup, and does not change
    // the result.
    sdk.releaseSetup(handle);
    return r;
}
