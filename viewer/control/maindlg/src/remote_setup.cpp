// The remote-setup command: an MPEG-4 recorder's setup record fetched with the operator's password,
// edited by the setup library's family dialogs and written back on OK; an H.264 recorder's own setup
// page opened in the desktop's browser. Also the firmware-upgrade requests of the setup dialogs.
#include "maindlg/setup_commands.h"

#include "maindlg/zumain_dlg.h"

#include "command_support.h"

#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_firmware/firmware_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "lang/text_format.h"
#include "morvex.h"
#include "viewer_settings/module_settings.h"
#include "win/process.h"
#include "win/strconv.h"
#include "ui/window.h"
#include "win/trace.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace maindlg {

namespace {

using pelsar::dvr_result;

constexpr UINT text_setup_not_stored = 30190;
// The request went but no answer came: the recorder may have stored the settings or not.
constexpr UINT text_setup_store_unanswered = 30192;
constexpr UINT text_waiting_setup = 30199;
constexpr UINT text_waiting_setup_store = 30206;
constexpr UINT text_silent_setup = 30205;
constexpr UINT text_setup_lost = 30207;
constexpr UINT text_setup_page_not_opened = 30208;
constexpr UINT text_upgrade_complete = 30094;
constexpr UINT text_upgrade_not_complete = 30111;
constexpr UINT text_upgrade_lost = 30283;
constexpr UINT text_upgrade_complete_lost = 30284;

// Which column of the fetch-error table a family's messages come from.
enum class error_texts { vka_qx, vkd, vkb_orb };

// The refusal codes every family explains, whichever column.
UINT fetch_error_text(int code, error_texts column) {
    if (code == 1006)
        return 20248;
    if (code == 1014 || code == 1018 || code == 1034)
        return recorder_error_text(code);
    switch (column) {
        case error_texts::vka_qx:
            return code == 1 ? 30112 : 30113;
        case error_texts::vkd:
            return code >= 1035 && code <= 1038 ? recorder_error_text(code) : 0;
        case error_texts::vkb_orb:
            return 0;
    }
    return 0;
}

using setup_show = int (*)(BYTE*, int, int, const char*, INT_PTR);
using agent_setup_call = int (zuDVRAgent::*)(void*, const char*);

} // namespace

// One family of setup records: how big the record is, how it travels and how it is shown.
struct setup_family {
    std::size_t size;
    agent_setup_call get;
    agent_setup_call set; // null: the record is only fetched
    setup_show show;      // null: there is no setup dialog for the family
    std::size_t offset;   // where the part the library edits starts
    error_texts errors;
};

namespace {

constexpr std::size_t head = STP_SDK_HEAD;

// The families by their operations' names.
const setup_family remote_setup_ORB4{2596, &zuDVRAgent::getSetupORB4, nullptr, nullptr,
                                     0,    error_texts::vkb_orb};
const setup_family remote_setup_VKB0412{STP_RECORD_ZEL4 + head,
                                        &zuDVRAgent::getSetupZEL4,
                                        &zuDVRAgent::setSetupZEL4,
                                        &stpShowSetupVKB0412,
                                        head,
                                        error_texts::vkb_orb};
const setup_family remote_setup_VKB0812{STP_RECORD_VKB8 + head,
                                        &zuDVRAgent::getSetupVKB8,
                                        &zuDVRAgent::setSetupVKB8,
                                        &stpShowSetupVKB0812,
                                        head,
                                        error_texts::vkb_orb};
const setup_family remote_setup_VKB1612{STP_RECORD_VKB16 + head,
                                        &zuDVRAgent::getSetupVKB16,
                                        &zuDVRAgent::setSetupVKB16,
                                        &stpShowSetupVKB1612,
                                        head,
                                        error_texts::vkb_orb};
const setup_family remote_setup_VKA1648{STP_RECORD_VKA,
                                        &zuDVRAgent::getSetupVKA16Ex,
                                        &zuDVRAgent::setSetupVKA16Ex,
                                        &stpShowSetupVKA1648,
                                        0,
                                        error_texts::vka_qx};
const setup_family remote_setup_VKD{STP_RECORD_VKD + head,
                                    &zuDVRAgent::getSetupVKD,
                                    &zuDVRAgent::setSetupVKD,
                                    &stpShowSetupVKD,
                                    head,
                                    error_texts::vkd};
const setup_family remote_setup_QX{
    STP_RECORD_QX, &zuDVRAgent::getSetupQX, &zuDVRAgent::setSetupQX, &stpShowSetupQX, 0, error_texts::vka_qx};

// The family of an MPEG-4 recorder's model: first by channel count and kind, then by family, which
// decides when both apply; null for a model without setup.
const setup_family* family_of(zuDVRAgent& a) {
    const int model = a.getModel();
    const int channels = a.toChannel(model);
    const int kind = a.toModel(model);
    const setup_family* f = nullptr;
    if (channels == 4 && kind == 2)
        f = &remote_setup_ORB4;
    else if (channels == 4 && (kind == 3 || kind == 4))
        f = &remote_setup_VKB0412;
    else if (channels == 8 && (kind == 3 || kind == 4))
        f = &remote_setup_VKB0812;
    else if (channels == 16 && (kind == 3 || kind == 4))
        f = &remote_setup_VKB1612;
    if (a.compareModel(model, 5))
        f = &remote_setup_VKA1648;
    else if (a.compareModel(model, 6))
        f = &remote_setup_VKD;
    else if (a.compareModel(model, 7) || a.compareModel(model, 8))
        f = &remote_setup_QX;
    return f;
}

} // namespace

// --- The command ----------------------------------------------------------------------------------

dvr_result setup_commands::show_remote_setup() {
    if (!d_.connected_)
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    int chosen = -1;
    if (d_.connected_count() < 2) {
        chosen = d_.first_connected();
        if (chosen < 0)
            return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    } else {
        zuSelectDvrDlg list;
        list.setMainDialog(&d_);
        list.setGroup(d_.group());
        list.setCompanyCode(d_.module_.company_code);
        if (list.DoModal() != IDOK)
            return dvr_result(pelsar::dvrERROR_NO);
        chosen = list.getSelection();
    }
    if (!d_.connected_agent(chosen))
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    if (d_.action_running())
        return dvr_result(pelsar::dvrERROR_CANCEL);
    d_.last_setup_dvr_ = chosen;
    d_.setup_dvr_ = chosen;
    setup_lost_ = false;
    open_remote_setup(chosen);
    d_.setup_dvr_ = -1;
    // The recorder went while its setup dialog was open: the dialog closed as cancelled.
    if (setup_lost_) {
        setup_lost_ = false;
        const _DVR_INFO& d = d_.pool_.agent(chosen).dvrInfo();
        d_.message_text(lang::format_text(viewer::language_text(text_setup_lost), {d.name, d.host}));
    }
    return dvr_result(pelsar::dvrERROR_NO);
}

setup_commands::right setup_commands::setup_right(int i) {
    // The right is the recorder's to tell, after its clock, which tells whether it answers at all.
    zuDVRAgent& a = d_.pool_.agent(i);
    if (d_.silent(i))
        return right::unanswered;
    int clock = 0;
    bool granted = false;
    if (!d_.ask_recorders(d_.waiting_text(text_waiting_setup, i), i, [&] {
            std::int32_t now = 0;
            clock = a.getCurrentTime(&now);
            if (clock == 0)
                granted = a.granted(agent_right::setup);
        }))
        return right::unanswered; // given up (told), or nothing asked
    if (clock != 0) {
        d_.recorder_silent(i, text_silent_setup);
        return right::unanswered;
    }
    if (!granted) {
        d_.message(20131);
        return right::refused;
    }
    return right::granted;
}

void setup_commands::open_remote_setup(int i) {
    zuDVRAgent& a = d_.pool_.agent(i);
    if (!a.supports(recorder_feature::setup_records)) {
        if (setup_right(i) != right::granted)
            return;
        const std::string url = recorder_setup_url(a.dvrInfo().host, a.dvrInfo().port);
        if (url.empty() || !win::shell_open(url)) {
            win::trace("zumain_dlg: the setup page of recorder %d cannot be opened", i);
            // The operator can still open it by hand.
            const std::u16string address =
                url.empty() ? a.dvrInfo().host + u":" + win::utf8_to_u16(std::to_string(a.dvrInfo().port))
                            : win::utf8_to_u16(url);
            d_.message_text(lang::format_text(viewer::language_text(text_setup_page_not_opened),
                                              {a.dvrInfo().name, address}));
        }
        return;
    }
    if (const setup_family* f = family_of(a))
        remote_setup_family(i, *f);
}

bool setup_commands::ask_setup_password(int i, std::string& password) {
    // A person who left while the recorder was asked is asked nothing more.
    if (ui::leave_kept())
        return false;
    const _DVR_INFO& entry = d_.pool_.agent(i).dvrInfo();
    zuCheckAuthorityDlg authority(nullptr);
    authority.setDvrNames(CString(entry.name), CString(entry.user_id));
    authority.setCompanyCode(d_.module_.company_code);
    if (authority.DoModal() != IDOK)
        return false;
    password = win::u16_to_utf8(authority.getPassword().str());
    return true;
}

int setup_commands::fetch_setup_record(int i, const setup_family& f, const std::string& password,
                                       std::vector<BYTE>& record) {
    record.assign(f.size, 0);
    int result = 1;
    if (d_.silent(i))
        return result;
    if (!d_.ask_recorders(d_.waiting_text(text_waiting_setup, i), i,
                          [&] { result = (d_.pool_.agent(i).*f.get)(record.data(), password.c_str()); }))
        return zuDVRAgent::ERR_LINK; // given up (told), or nothing asked
    if (dvr_connection::unanswered(result)) {
        // Named, and said that it did not answer, as for every action; then handled as lost.
        d_.recorder_silent(i, text_silent_setup);
    } else if (result != 0) {
        if (const UINT text = fetch_error_text(result, f.errors))
            d_.message_text(edition_text(text, d_.module_.company_code));
    }
    return result;
}

void setup_commands::remote_setup_family(int i, const setup_family& f) {
    zuDVRAgent& a = d_.pool_.agent(i);
    std::string password;
    if (!ask_setup_password(i, password))
        return;
    std::vector<BYTE> record;
    if (fetch_setup_record(i, f, password, record) != 0 || f.show == nullptr)
        return;

    char firmware[STP_FIRMWARE_TEXT] = {};
    if (!d_.ask_recorders(d_.waiting_text(text_waiting_setup, i), i, [&] { a.getFirmwareVersion(firmware); }))
        return;
    firmware[sizeof firmware - 1] = '\0';
    const auto* picture = static_cast<zuDrawInterface*>(d_.wall_ctl_.draw());
    const int answer = f.show(record.data() + f.offset, a.getModel(), a.getVersion(), firmware,
                              reinterpret_cast<INT_PTR>(picture));
    if (answer == STP_OK && a.isConnected()) {
        int stored = zuDVRAgent::ERR_LINK;
        d_.ask_recorders(d_.waiting_text(text_waiting_setup_store, i), i,
                         [&] { stored = (a.*f.set)(record.data(), password.c_str()); });
        // The operator believes what was confirmed is in force: a refusal is told.
        if (stored != 0) {
            const bool unanswered = dvr_connection::unanswered(stored);
            d_.message_text(lang::format_text(
                viewer::language_text(unanswered ? text_setup_store_unanswered : text_setup_not_stored),
                {a.dvrInfo().name, stored}));
        } else {
            // Every family's record holds the camera titles: a title renamed there shows on its tiles
            // at once.
            d_.ask_recorders(d_.waiting_text(text_waiting_setup_store, i), i, [&] { a.updateCameraInfo(); });
        }
    }
    if (a.isConnected() && !d_.silent(i))
        d_.ask_recorders(d_.waiting_text(text_waiting_setup_store, i), i, [&] { a.releaseSetup(); });
}

// --- The setup page of an H.264 recorder ------------------------------------------------------------

std::string recorder_setup_url(std::u16string_view host, int port) {
    if (host.empty() || host.size() > 253 || port < 1 || port > 65535)
        return {};
    // A host name, an IPv4 address or an IPv6 address: nothing else may reach the opener.
    const bool plain = std::all_of(host.begin(), host.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.' || c == u':';
    });
    if (!plain || host.front() == u'-' || host.front() == u'.')
        return {};
    const QString name = QString::fromUtf16(host.data(), static_cast<qsizetype>(host.size()));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(name, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QStringLiteral("/html/setup_cam_cam.htm"));
    url.setQuery(QStringLiteral("no_frame"));
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// --- Firmware upgrade command -----------------------------------------------------------------------------

dvr_result setup_commands::show_firmware_upgrade() {
    if (!d_.connected_)
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    // The recorder of the last remote setup; without one, the selected tile's recorder.
    int slot = d_.last_setup_dvr_;
    if (!d_.connected_agent(slot)) {
        const nZuLib::nZuDraw::tile_info* record = d_.wall_ctl_.selected_record();
        slot = record ? record->dvr_key : -1;
    }
    if (!d_.connected_agent(slot))
        return dvr_result(pelsar::dvrERROR_NOT_DVR_SELECT);
    if (!firmware_authority(slot))
        return dvr_result(pelsar::dvrERROR_CANCEL);
    firmware_upgrade(slot);
    return dvr_result(pelsar::dvrERROR_NO);
}

void setup_commands::firmware_upgrade(int slot) {
    zuDVRAgent& a = d_.pool_.agent(slot);
    const _DVR_INFO& entry = a.dvrInfo();
    CEthDownloaderDlg dlg(&d_.pool_.connection(slot), &d_);
    dlg.setAddress(win::u16_to_utf8(entry.host));
    dlg.setRecorderName(entry.name);
    if (const auto port = fw_upgrade_port(entry.port))
        dlg.setPort(*port);
    fw_transfer_settings transfer;
    transfer.allowance_s = d_.module_.upgrade_allowance_s;
    dlg.setSettings(transfer);
    // The image is read (and the address looked up) behind the wait box, as every action's questions
    // are; no recorder's session is asked there, so a wait given up holds none as lost. The recorder is
    // asked through its connection, which waits behind the box itself.
    dlg.setWait([this](const std::u16string& what, const std::function<void()>& work,
                       std::atomic<bool>& stop) { return d_.ask_recorders(what, -1, work, &stop); });
    // The recorder lost while it writes (its connection dropped, or held as lost) confirms nothing more.
    dlg.setLostCheck([this, slot] {
        using link = agent_pool::link;
        const link state = d_.pool_.state(slot);
        return !d_.connected_agent(slot) || state == link::held || state == link::reconnecting ||
               state == link::given_up;
    });
    upgrade_ = &dlg;
    dlg.DoModal();
    upgrade_ = nullptr;
    if (dlg.upgradeModeEntered()) {
        // The recorder restarts only once the operator has read how the upgrade ended: complete only
        // when the recorder confirmed the image, whatever ended the dialog. A recorder lost meanwhile is
        // not restarted from here, and the words say so.
        const bool confirmed = dlg.upgradeConfirmed();
        const std::u16string said =
            a.isConnected() && !d_.silent(slot)
                ? viewer::language_text(confirmed ? text_upgrade_complete : text_upgrade_not_complete)
                : lang::format_text(
                      viewer::language_text(confirmed ? text_upgrade_complete_lost : text_upgrade_lost),
                      {entry.name, entry.host});
        d_.MessageBox(CString(said), CString(viewer::language_text(10058)), MB_OK | MB_ICONWARNING);
        if (a.isConnected() && !d_.silent(slot))
            d_.ask_recorders(d_.waiting_text(text_waiting_setup_store, slot), slot, [&] { a.reboot(); });
    }
}

bool setup_commands::upgrade_running() const {
    return upgrade_ && upgrade_->upgradeRunning();
}

void setup_commands::tell_upgrade_of_loss() {
    if (upgrade_)
        upgrade_->checkRecorder();
}

// --- Firmware upgrade --------------------------------------------------------------------------------

bool setup_commands::firmware_authority(int i) {
    zuDVRAgent& a = d_.pool_.agent(i);
    // An H.264 recorder tells the right, on the action's worker as every question.
    if (!a.supports(recorder_feature::setup_records))
        return setup_right(i) == right::granted;
    // The recorder itself judges the password, as it does before a setup.
    const setup_family* f = family_of(a);
    if (f == nullptr) {
        d_.message(20131);
        return false;
    }
    std::string password;
    std::vector<BYTE> record;
    if (!ask_setup_password(i, password) || fetch_setup_record(i, *f, password, record) != 0)
        return false;
    if (f->set != nullptr && a.isConnected() && !d_.silent(i))
        d_.ask_recorders(d_.waiting_text(text_waiting_setup, i), i, [&] { a.releaseSetup(); });
    return !ui::leave_kept();
}

// --- Firmware-upgrade requests of the setup dialogs ---------------------------------------------------

void setup_commands::firmware_request() {
    // The operator's authority was asked when the setup opened.
    if (d_.connected_agent(d_.last_setup_dvr_))
        firmware_upgrade(d_.last_setup_dvr_);
}

} // namespace maindlg
