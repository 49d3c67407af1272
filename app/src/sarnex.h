#pragma once
// The application control: the skin path and the backup player's command lines, the panel proxy
// while started, the control window's private messages turned into events for the host, and the
// hosting browser's Quit in web mode.

#include "sarnex/ids.h"
#include "sarnex/isarnex.h"
#include "sarnex/panel_proxy.h"

#include "com/object.h"
#include "com/ole.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace app {

class sarnex final
    : public com::object<sarnex, com::no_type_info<Isarnex>, com::event_source<DIID__IsarnexEvents>,
                         com::class_info<DIID__IsarnexEvents>, com::persist_extent<CLSID_sarnex>,
                         IControlWidget, IObjectSafety, IObjectWithSite, IOleInPlaceActiveObject> {
public:
    static HRESULT create(REFIID riid, void** object);
    static const com::interface_entry<sarnex> interfaces[12];

    // IDispatch
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;

    // Isarnex
    HRESULT get_dvrDocking(VARIANT_BOOL* value) override;
    HRESULT put_dvrDocking(VARIANT_BOOL value) override;
    HRESULT get_dvrApplySuit(BSTR* value) override;
    HRESULT put_dvrApplySuit(BSTR value) override;
    HRESULT get_dvrApplyOstrel(BSTR* value) override;
    HRESULT put_dvrApplyOstrel(BSTR value) override;
    HRESULT dvrStart(LONG* sErrMsg) override;
    HRESULT dvrStop(LONG* sErrMsg) override;
    HRESULT dvrIsStart(VARIANT_BOOL* is_start, LONG* sErrMsg) override;
    HRESULT dvrResize(LONG x, LONG y, LONG width, LONG height) override;
    HRESULT dvrWebStart() override;
    HRESULT dvrWebStop() override;
    HRESULT dvrWebMove() override;
    HRESULT dvrWebConnect(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                          USHORT nMaxChannel) override;
    HRESULT dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                             USHORT nMaxChannel) override;
    HRESULT dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist) override;
    HRESULT dvrExistLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel,
                                VARIANT_BOOL* pIsExist) override;
    HRESULT dvrRemoveLocalSetup(BSTR sItemID) override;
    HRESULT dvrRemoveLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                 USHORT nMaxChannel) override;
    HRESULT dvrRemoveAll() override;
    HRESULT dvrConnect(BSTR sItemID) override;
    HRESULT dvrConnects(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword, USHORT nMaxChannel) override;
    HRESULT get_dvrContainerPos(INT left, INT right, INT top, INT bottom) override;

    // IControlWidget: the control window inside the host's view.
    HRESULT CreateControlWidget(void* parent_widget, void** widget) override;

    // IObjectSafety: the control is not safe for scripting or for initialisation from data.
    HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

    // IObjectWithSite: the host's client site.
    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(REFIID riid, void** site) override;

    // IOleInPlaceActiveObject: mouse moves reach the shown panels' tooltips; nothing is taken.
    HRESULT TranslateAccelerator(MSG* msg) override;

    // The control's own tooltip, made when the control is activated in its host.
    HWND tooltip() const { return tooltip_; }

    // The control window as a child of `parent` filling w x h; made once.
    HWND create_window(HWND parent, int width, int height);
    HWND window() const { return window_; }
    // The proxy while started (borrowed).
    panel_proxy_interface* proxy() const { return proxy_.get(); }
    bool started() const { return started_ != 0; }

    // Fires an event with its arguments in declaration order.
    HRESULT fire(DISPID id, std::initializer_list<LONG> args = {});
    // The control window's procedure.
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

private:
    sarnex();
    ~sarnex() override;
    void final_release() override;
    HRESULT load_more(IStream* stream) override;
    HRESULT save_more(IStream* stream) override;
    ULONGLONG more_size() override;

    // The web starts: a proxy with web-mode panels, hooked on `hooked`, loading the skin.
    void web_start(bool hook_control_window);
    void quit_hosting_browser();
    void paint();
    void create_tooltip();
    void relay_to_tooltip(UINT message, WPARAM wparam, LPARAM lparam);

    SHORT started_ = 0;
    std::unique_ptr<panel_proxy_interface> proxy_;
    std::u16string skin_path_ = u".\\durv.skn";
    std::u16string mpeg4_player_ = u"%s\\Ostrel.exe";
    std::u16string h264_player_ = u"%s\\OstrelH264.exe";
    std::string module_folder_;
    IOleClientSite* site_ = nullptr; // a reference while set
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    QPointer<QWidget> view_;
};

} // namespace app
