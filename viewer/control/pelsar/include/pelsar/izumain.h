/*
 * Declares the interface through which a container drives the viewer, either by direct slot calls
 * or by name through IDispatch. Property pairs come first and the operations follow; zumain
 * implements them and passes most operations to its main dialog. The HRESULT speaks for the call
 * itself, while the outcome of an operation travels in sErrMsg, so S_OK alone does not mean that
 * the operation worked. Callers bind to slot positions, so members must not be reordered, inserted
 * or removed.
 */
#pragma once
// The viewer control's dual interface: the time_slots after IDispatch's, in the interface's order.
// sErrMsg is a pointer to a dvrERROR code; any pointer may be null and is then not written.

#include "com/interfaces.h"

namespace pelsar {

struct Izumain : IDispatch {
    // While the control is started, zumain answers with the division the wall shows, so the value
    // read may differ from the one last put.
    virtual HRESULT get_dvrSCREEN(LONG* value) = 0;
    virtual HRESULT put_dvrSCREEN(LONG value) = 0;
    virtual HRESULT get_dvrSIZE(LONG* value) = 0;
    virtual HRESULT put_dvrSIZE(LONG value) = 0;
    virtual HRESULT get_dvrBkImage(BSTR* value) = 0;
    virtual HRESULT put_dvrBkImage(BSTR value) = 0;
    virtual HRESULT get_dvrCAMERA(LONG* value) = 0;
    virtual HRESULT put_dvrCAMERA(LONG value) = 0;
    virtual HRESULT get_dvrSpeek(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrSpeek(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dvrMike(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrMike(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dvrConnected(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrConnected(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dvrSwitch(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrSwitch(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dvrFull(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrFull(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dvrFocus(SHORT* value) = 0;
    virtual HRESULT put_dvrFocus(SHORT value) = 0;
    // In zumain this getter has a side effect: on a started control it runs the Local Setup login
    // and answers 1 or 0, not the stored zoom.
    virtual HRESULT get_dvrZoom(SHORT* value) = 0;
    virtual HRESULT put_dvrZoom(SHORT value) = 0;
    virtual HRESULT get_dvrSpeed(SHORT* value) = 0;
    virtual HRESULT put_dvrSpeed(SHORT value) = 0;
    virtual HRESULT get_dvrPLAYMODE(LONG* value) = 0;
    virtual HRESULT put_dvrPLAYMODE(LONG value) = 0;
    virtual HRESULT get_dvrSEARCH(LONG* value) = 0;
    virtual HRESULT put_dvrSEARCH(LONG value) = 0;
    virtual HRESULT get_dvrAlarm(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrAlarm(VARIANT_BOOL value) = 0;

    // In zumain neither dvrStart nor dvrStop writes sErrMsg; dvrIsStart tells which state the
    // control is in.
    virtual HRESULT dvrStart(LONG* sErrMsg) = 0;
    virtual HRESULT dvrStop(LONG* sErrMsg) = 0;
    // The flag comes back as 1 when started, not as VARIANT_TRUE (-1), so compare it with zero or
    // 1.
    virtual HRESULT dvrIsStart(VARIANT_BOOL* is_start, LONG* sErrMsg) = 0;
    virtual HRESULT dvrPtzCtrl(LONG Command, ULONG dwParam1, ULONG dwParam2, LONG* sErrMsg) = 0;
    virtual HRESULT dvrSeek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                            LONG* sErrMsg) = 0;
    // The port and channel count are unsigned here but travel as VT_I2 through IDispatch, where
    // port 40000 appears as -25536 and is cast back.
    virtual HRESULT dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                     USHORT nMaxChannel, LONG* sErrMsg) = 0;
    virtual HRESULT dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist, LONG* sErrMsg) = 0;
    virtual HRESULT dvrExistLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                        USHORT nMaxChannel, VARIANT_BOOL* pIsExist, LONG* sErrMsg) = 0;
    virtual HRESULT dvrRemoveLocalSetup(BSTR sItemID, LONG* sErrMsg) = 0;
    virtual HRESULT dvrRemoveLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                         USHORT nMaxChannel, LONG* sErrMsg) = 0;
    virtual HRESULT dvrRemoveAll(LONG* sErrMsg) = 0;
    // nindex is read as well as written: its incoming value is the starting value handed to the
    // dialog.
    virtual HRESULT dvrGetIndex(BSTR sItemID, SHORT* nindex, LONG* sErrMsg) = 0;
    virtual HRESULT dvrGetIndexs(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel,
                                 SHORT* nindex, LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowRemote(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowClient(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowEvent(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowColor(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowBackup(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowLog(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowRecord(LONG* sErrMsg) = 0;
    virtual HRESULT dvrGetGroupSize(SHORT* size, LONG* sErrMsg) = 0;
    // pName is set when the code is dvrERROR_NO and otherwise keeps its old value, so initialise
    // it to null before the call.
    virtual HRESULT dvrGetGroupName(SHORT index, BSTR* pName, LONG* sErrMsg) = 0;
    virtual HRESULT dvrConnection(SHORT index, LONG* sErrMsg) = 0;
    virtual HRESULT dvrIsConnect(VARIANT_BOOL* is_connect, LONG* sErrMsg) = 0;
    virtual HRESULT dvrLiveStart(LONG* sErrMsg) = 0;
    virtual HRESULT dvrLiveStop(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowConnectionStatus(LONG* sErrMsg) = 0;
    virtual HRESULT dvrSearchStart(LONG* sErrMsg) = 0;
    virtual HRESULT dvrSearchStop(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowPrint(LONG* sErrMsg) = 0;
    virtual HRESULT dvrDisconnect(LONG* sErrMsg) = 0;
    virtual HRESULT dvrShowSnapshot(LONG* sErrMsg) = 0;
    virtual HRESULT dvrGetGroupNames(SHORT index, BYTE* pName, LONG* sErrMsg) = 0;
    virtual HRESULT dvrContainerMoving() = 0;
    // Writes at most the size dvrGetRecInfoSize reports (channels x time_slots) into pRecInfo.
    virtual HRESULT dvrGetRecInfo(BYTE* pRecInfo, LONG date, LONG* sErrMsg) = 0;
    virtual HRESULT dvrScreenShift(LONG* sErrMsg) = 0;
    // The time is written only together with dvrERROR_NO; check the code before using it.
    virtual HRESULT dvrGetSelectDvrCurrentTime(ULONG* dwCurTime, LONG* sErrMsg) = 0;
    virtual HRESULT dvrResize(LONG x, LONG y, LONG width, LONG height) = 0;
    // On failure both values are set to -1 and sErrMsg gets the code; on success zumain leaves
    // sErrMsg as the caller had it.
    virtual HRESULT dvrGetTimezone(LONG* dwTimezone, LONG* dwDst, LONG* sErrMsg) = 0;
    virtual HRESULT dvrGetRecInfoSize(LONG* recived_channel, LONG* recived_time, LONG* sErrMsg) = 0;
    // Works on a stopped control: the values are kept and handed to the dialog by the next
    // dvrStart.
    virtual HRESULT dvrSetWebConnectInfo(BSTR ipdomain, USHORT port, BSTR id, BSTR pw, USHORT maxch) = 0;
    virtual HRESULT dvrShowFWUpgrade(LONG* sErrMsg) = 0;

protected:
    // Protected and non-virtual, so a client cannot delete through the interface pointer and must
    // end its use with Release.
    ~Izumain() = default;
};

} // namespace pelsar
