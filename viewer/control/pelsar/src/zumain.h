/*
 * Scripts and hosts reach the control by dispatch id through Invoke, and the main dialog reports
 * back through the zumain_control overrides, which become events for the connected sinks. Property
 * puts are stored in the fields below and handed to the dialog when dvrStart runs; on a started
 * control they go to the dialog as well. The started_ flag decides which of the two states holds,
 * and getMainDialog answers by it. Failures inside a method are reported in sErrMsg while the
 * HRESULT stays S_OK, so a caller has to read both.
 */
#pragma once
// The viewer control: stored properties, the dispatch tables, events and persistence. All work
// on recorders happens in the main dialog that dvrStart creates.

#include "pelsar/ids.h"
#include "pelsar/izumain.h"
#include "pelsar/zumain_dialog.h"

#include "com/object.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace pelsar {

// com::object supplies the COM side from its template arguments, among them the event interface
// and the class id for persistence. zumain_control is the narrow view of this class that the
// dialog holds to raise events.
class zumain final
    : public com::object<zumain, com::no_type_info<Izumain>, com::event_source<DIID__IzumainEvents>,
                         com::class_info<DIID__IzumainEvents>, com::persist_extent<CLSID_zumain>,
                         IControlWidget>,
      public zumain_control {
public:
    // Constructor and destructor are private, so outside code obtains a control through here and
    // gives it up with Release.
    static HRESULT create(REFIID riid, void** object);
    // The bound has to match the definition or it does not compile. Fewer initialisers than nine
    // would compile and leave zeroed entries at the end.
    static const com::interface_entry<zumain> interfaces[9];

    // IDispatch
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // A property get is tested before a method call, so a caller that sets both flags on a
    // property id still gets the value. On a type mismatch arg_err receives the index in the
    // reversed argument array: the first of two arguments is 1.
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;

    // Izumain
    HRESULT get_dvrSCREEN(LONG* value) override;
    // Before dvrStart a put changes just the stored value; at the start it is sent on as the
    // dialog's screen division.
    HRESULT put_dvrSCREEN(LONG value) override;
    HRESULT get_dvrSIZE(LONG* value) override;
    HRESULT put_dvrSIZE(LONG value) override;
    HRESULT get_dvrBkImage(BSTR* value) override;
    HRESULT put_dvrBkImage(BSTR value) override;
    HRESULT get_dvrCAMERA(LONG* value) override;
    HRESULT put_dvrCAMERA(LONG value) override;
    HRESULT get_dvrSpeek(VARIANT_BOOL* value) override;
    HRESULT put_dvrSpeek(VARIANT_BOOL value) override;
    HRESULT get_dvrMike(VARIANT_BOOL* value) override;
    HRESULT put_dvrMike(VARIANT_BOOL value) override;
    HRESULT get_dvrConnected(VARIANT_BOOL* value) override;
    HRESULT put_dvrConnected(VARIANT_BOOL value) override;
    HRESULT get_dvrSwitch(VARIANT_BOOL* value) override;
    HRESULT put_dvrSwitch(VARIANT_BOOL value) override;
    HRESULT get_dvrFull(VARIANT_BOOL* value) override;
    HRESULT put_dvrFull(VARIANT_BOOL value) override;
    HRESULT get_dvrFocus(SHORT* value) override;
    HRESULT put_dvrFocus(SHORT value) override;
    HRESULT get_dvrZoom(SHORT* value) override;
    HRESULT put_dvrZoom(SHORT value) override;
    HRESULT get_dvrSpeed(SHORT* value) override;
    HRESULT put_dvrSpeed(SHORT value) override;
    HRESULT get_dvrPLAYMODE(LONG* value) override;
    HRESULT put_dvrPLAYMODE(LONG value) override;
    HRESULT get_dvrSEARCH(LONG* value) override;
    HRESULT put_dvrSEARCH(LONG value) override;
    // After a put on a started control the dialog's answer replaces the stored value, so a refused
    // put of true reads back as 0.
    HRESULT get_dvrAlarm(VARIANT_BOOL* value) override;
    HRESULT put_dvrAlarm(VARIANT_BOOL value) override;
    // A successful start leaves sErrMsg as it was, and a start on a started control neither builds
    // a second dialog nor fires again.
    HRESULT dvrStart(LONG* sErrMsg) override;
    // Destroys the dialog and fires the stop event once; a repeated stop fires nothing.
    HRESULT dvrStop(LONG* sErrMsg) override;
    // Works on a stopped control too. It writes 1 for started, not the usual VARIANT_TRUE of -1,
    // so callers should test for nonzero.
    HRESULT dvrIsStart(VARIANT_BOOL* is_start, LONG* sErrMsg) override;
    // The two parameters are unsigned, so a script's -1 arrives as 4294967295.
    HRESULT dvrPtzCtrl(LONG Command, ULONG dwParam1, ULONG dwParam2, LONG* sErrMsg) override;
    HRESULT dvrSeek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                    LONG* sErrMsg) override;
    HRESULT dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                             USHORT nMaxChannel, LONG* sErrMsg) override;
    HRESULT dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist, LONG* sErrMsg) override;
    HRESULT dvrExistLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel,
                                VARIANT_BOOL* pIsExist, LONG* sErrMsg) override;
    HRESULT dvrRemoveLocalSetup(BSTR sItemID, LONG* sErrMsg) override;
    HRESULT dvrRemoveLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel,
                                 LONG* sErrMsg) override;
    HRESULT dvrRemoveAll(LONG* sErrMsg) override;
    HRESULT dvrGetIndex(BSTR sItemID, SHORT* nindex, LONG* sErrMsg) override;
    HRESULT dvrGetIndexs(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel,
                         SHORT* nindex, LONG* sErrMsg) override;
    HRESULT dvrShowRemote(LONG* sErrMsg) override;
    HRESULT dvrShowClient(LONG* sErrMsg) override;
    HRESULT dvrShowEvent(LONG* sErrMsg) override;
    HRESULT dvrShowColor(LONG* sErrMsg) override;
    HRESULT dvrShowBackup(LONG* sErrMsg) override;
    HRESULT dvrShowLog(LONG* sErrMsg) override;
    HRESULT dvrShowRecord(LONG* sErrMsg) override;
    HRESULT dvrGetGroupSize(SHORT* size, LONG* sErrMsg) override;
    HRESULT dvrGetGroupName(SHORT index, BSTR* pName, LONG* sErrMsg) override;
    HRESULT dvrConnection(SHORT index, LONG* sErrMsg) override;
    HRESULT dvrIsConnect(VARIANT_BOOL* is_connect, LONG* sErrMsg) override;
    HRESULT dvrLiveStart(LONG* sErrMsg) override;
    HRESULT dvrLiveStop(LONG* sErrMsg) override;
    HRESULT dvrShowConnectionStatus(LONG* sErrMsg) override;
    HRESULT dvrSearchStart(LONG* sErrMsg) override;
    HRESULT dvrSearchStop(LONG* sErrMsg) override;
    HRESULT dvrShowPrint(LONG* sErrMsg) override;
    HRESULT dvrDisconnect(LONG* sErrMsg) override;
    HRESULT dvrShowSnapshot(LONG* sErrMsg) override;
    HRESULT dvrGetGroupNames(SHORT index, BYTE* pName, LONG* sErrMsg) override;
    HRESULT dvrContainerMoving() override;
    // The pointer carries no length: the buffer must hold the product of the two numbers from
    // dvrGetRecInfoSize, for example 4 * 96 = 384 bytes.
    HRESULT dvrGetRecInfo(BYTE* pRecInfo, LONG date, LONG* sErrMsg) override;
    HRESULT dvrScreenShift(LONG* sErrMsg) override;
    HRESULT dvrGetSelectDvrCurrentTime(ULONG* dwCurTime, LONG* sErrMsg) override;
    // There is no sErrMsg here, and before the start the call does nothing and returns S_OK. The
    // dialog is given the size with origin 0,0, whatever x and y are.
    HRESULT dvrResize(LONG x, LONG y, LONG width, LONG height) override;
    // On failure the outputs become -1 and sErrMsg gets the code; on success sErrMsg is not
    // touched. A null output pointer is skipped.
    HRESULT dvrGetTimezone(LONG* dwTimezone, LONG* dwDst, LONG* sErrMsg) override;
    HRESULT dvrGetRecInfoSize(LONG* recived_channel, LONG* recived_time, LONG* sErrMsg) override;
    // Kept until the next dvrStart; a running dialog is not told.
    HRESULT dvrSetWebConnectInfo(BSTR ipdomain, USHORT port, BSTR id, BSTR pw, USHORT maxch) override;
    HRESULT dvrShowFWUpgrade(LONG* sErrMsg) override;

    // The VARIANT form of dvrGetRecInfo: a byte array of exactly the reported size.
    HRESULT get_rec_info_array(VARIANT* out, LONG date, LONG* sErrMsg);

    // IControlWidget: the control's own view.
    HRESULT CreateControlWidget(void* parent_widget, void** widget) override;

    // zumain_control
    // The control's window, made on first need: the main dialog's parent. Inside a host's view it
    // fills that view.
    HWND getWindow() override;
    HRESULT fire_dvrOnMouse(LONG msg, LONG wparam, LONG lparam) override;
    HRESULT fire_dvrOnMoveTlCursor(LONG wparam, LONG lparam) override;
    HRESULT fire_dvrOnPlayTime(LONG wparam, LONG lparam) override;
    HRESULT fire_dvrOnGroupDisconnect(ULONG group) override;
    HRESULT fire_dvrOnSearchStop() override;
    // The sizes travel as VT_I4, so 0xFFFFFFFF reaches a sink as -1.
    HRESULT fire_dvrOnHddSizeEvent(ULONG use_size, ULONG total_size) override;
    HRESULT fire_dvrOnBackwardEnable(BYTE enable) override;
    HRESULT fire_dvrOnTimezoneChanged() override;
    HRESULT fire_dvrOnAlarmPopup() override;
    HRESULT fire_dvrOnEvent(LONG msg, LONG wparam, LONG lparam) override;
    HRESULT fire_dvrOnLogViewerEnable(LONG enable, LONG l1, LONG l2) override;
    // enable is sent as a single byte: 0x101 arrives as 1, while l1 and l2 stay VT_I4.
    HRESULT fire_dvrOnAutoSequenceStop(LONG enable, LONG l1, LONG l2) override;
    void onDisplayMouse(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Raises an event with the position as given, -1 included.
    void onTileSelected(LONG position) override;

    // The main dialog while started, else null.
    zumain_dialog* getMainDialog() const { return started_ ? dialog_.get() : nullptr; }

private:
    zumain();
    ~zumain() override;
    void final_release() override;
    // Must read in the order save_more writes. After the 8-byte extent the stream holds fourteen
    // typed values, and the alarm is not among them.
    HRESULT load_more(IStream* stream) override;
    HRESULT save_more(IStream* stream) override;
    ULONGLONG more_size() override;

    // Writes 4099 (when given) and answers true when not started.
    bool not_started(LONG* sErrMsg) const;
    // Arguments are listed in declared order, whereas DISPPARAMS holds them last first.
    HRESULT fire(DISPID id, std::initializer_list<VARIANT> args_in_order);

    // These initial values are also what an untouched control saves, so changing one changes fresh
    // streams.
    LONG screen_ = dvrSCREEN_16;
    LONG size_ = dvrSIZE_FREE;
    LONG camera_ = 0;
    // Wide enough for VARIANT_BOOL, where true is stored as -1.
    SHORT speak_ = 0, mike_ = 0, connected_ = 0, switch_ = 0, full_ = 0, alarm_ = 0;
    SHORT focus_ = 0, zoom_ = 0;
    SHORT speed_ = 1;
    LONG play_mode_ = dvrPLAYMODE_LIVE;
    LONG search_ = dvrSEARCH_FORWARD;
    // getMainDialog goes by this flag and not by dialog_, so a dialog that exists while it is 0 is
    // not handed out.
    BYTE started_ = 0;
    std::unique_ptr<zumain_dialog> dialog_;
    viewer::web_connect_info web_;
    BYTE web_info_set_ = 0;
    std::u16string background_image_;
    float placement_[4] = {0, 0, 0, 0};
    std::string folder_;
    // Does not own the widget; QPointer turns null by itself if Qt deletes the view along with its
    // parent.
    QPointer<QWidget> view_;
    HWND window_ = nullptr;
};

} // namespace pelsar
