#pragma once
// The viewer control in the screen panel, called member by member by DISPID. Without a control
// (not registered, or it could not be made) every call does nothing, reads as 0 and reports 4098.

#include "ui/afx/wnd.h"

#include "com/interfaces.h"
#include "com/invoke_helper.h"

#include <cstddef>
#include <string>

namespace app {

class vkasvc : public CWnd {
public:
    static constexpr LONG not_started = 4098;

    // The control's dispatch interface (borrowed); null when there is none.
    IDispatch* dispatch() const;
    bool exists() const { return dispatch() != nullptr; }

    LONG get_dvrSCREEN();
    void put_dvrSCREEN(LONG value);
    LONG get_dvrCAMERA();
    void put_dvrCAMERA(LONG value);
    void put_dvrSpeek(BOOL value);
    BOOL get_dvrMike();
    void put_dvrMike(BOOL value);
    void put_dvrSwitch(BOOL value);
    void put_dvrFull(BOOL value);
    SHORT get_dvrZoom();
    void put_dvrSpeed(SHORT value);
    LONG get_dvrPLAYMODE();
    void put_dvrPLAYMODE(LONG value);
    void put_dvrSEARCH(LONG value);
    void put_dvrAlarm(BOOL value);

    void dvrStart(LONG* err);
    void dvrStop(LONG* err);
    void dvrIsStart(VARIANT_BOOL* started, LONG* err);
    void dvrPtzCtrl(LONG command, ULONG param1, ULONG param2, LONG* err);
    void dvrSeek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second, LONG* err);
    void dvrAddLocalSetup(LPCWSTR item_id, LPCWSTR address, USHORT port, LPCWSTR user_id, LPCWSTR password,
                          USHORT channels, LONG* err);
    void dvrGetIndex(LPCWSTR item_id, SHORT* index, LONG* err);
    void dvrGetIndexs(LPCWSTR address, USHORT port, LPCWSTR user_id, LPCWSTR password, USHORT channels,
                      SHORT* index, LONG* err);
    void dvrShowRemote(LONG* err);
    void dvrShowEvent(LONG* err);
    void dvrShowBackup(LONG* err);
    void dvrShowClient(LONG* err);
    void dvrShowLog(LONG* err);
    void dvrShowRecord(LONG* err);
    void dvrGetGroupSize(SHORT* size, LONG* err);
    // The name of a group; empty when there is none.
    std::u16string dvrGetGroupName(SHORT index, LONG* err);
    void dvrConnection(SHORT index, LONG* err);
    void dvrIsConnect(VARIANT_BOOL* connected, LONG* err);
    void dvrLiveStart(LONG* err);
    void dvrLiveStop(LONG* err);
    void dvrShowConnectionStatus(LONG* err);
    void dvrSearchStart(LONG* err);
    void dvrSearchStop(LONG* err);
    void dvrShowPrint(LONG* err);
    void dvrDisconnect(LONG* err);
    void dvrShowSnapshot(LONG* err);
    // The day's record map into `buffer`; never more than `size` bytes are written.
    void dvrGetRecInfo(BYTE* buffer, std::size_t size, LONG date, LONG* err);
    void dvrScreenShift(LONG* err);
    void dvrGetSelectDvrCurrentTime(ULONG* time, LONG* err);
    void dvrResize(LONG x, LONG y, LONG width, LONG height);
    void dvrGetTimezone(LONG* zone, LONG* daylight, LONG* err);
    void dvrGetRecInfoSize(LONG* channels, LONG* slots, LONG* err);
    void dvrSetWebConnectInfo(LPCWSTR address, USHORT port, LPCWSTR user_id, LPCWSTR password,
                              USHORT channels);
    void dvrShowFWUpgrade(LONG* err);

private:
    // One call; false (with 4098 in `err`) when there is no control.
    bool call(DISPID id, WORD flags, VARTYPE result_type, void* result, LONG* err, const char* types, ...);
    void method(DISPID id, LONG* err);
    // A property's value (0 without a control) and a property put of one argument of `type`.
    template <class T> T get(DISPID id, VARTYPE vt) {
        T v{};
        call(id, DISPATCH_PROPERTYGET, vt, &v, nullptr, VTS_NONE);
        return v;
    }
    template <class T> void put(DISPID id, const char* type, T value) {
        call(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, nullptr, type, value);
    }
};

} // namespace app
