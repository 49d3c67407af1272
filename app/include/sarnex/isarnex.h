/*
 * An abstract interface that covers properties in get/put pairs, starting, stopping and placing
 * the control, and recorder entries that are added, looked up, removed or connected. An entry is
 * named either by its item id or by its full connection data, which is why several methods come in
 * two forms.
 */
#pragma once
// The application control's dual interface, slots after IDispatch's in the interface's order.
// sErrMsg points at a dvrERROR code; a null pointer is never written.

#include "com/interfaces.h"

namespace app {

// Declaration order is the binary contract: a compiled caller jumps by slot, so a method inserted
// or moved here sends it into the wrong function.
struct Isarnex : IDispatch {
    virtual HRESULT get_dvrDocking(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_dvrDocking(VARIANT_BOOL value) = 0;
    virtual HRESULT get_dvrApplySuit(BSTR* value) = 0;
    virtual HRESULT put_dvrApplySuit(BSTR value) = 0;
    virtual HRESULT get_dvrApplyOstrel(BSTR* value) = 0;
    virtual HRESULT put_dvrApplyOstrel(BSTR value) = 0;
    virtual HRESULT dvrStart(LONG* sErrMsg) = 0;
    virtual HRESULT dvrStop(LONG* sErrMsg) = 0;
    // VARIANT_BOOL is -1 for true and 0 for false; compare with VARIANT_FALSE rather than with 1.
    virtual HRESULT dvrIsStart(VARIANT_BOOL* is_start, LONG* sErrMsg) = 0;
    virtual HRESULT dvrResize(LONG x, LONG y, LONG width, LONG height) = 0;
    virtual HRESULT dvrWebStart() = 0;
    virtual HRESULT dvrWebStop() = 0;
    virtual HRESULT dvrWebMove() = 0;
    virtual HRESULT dvrWebConnect(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                  USHORT nMaxChannel) = 0;
    virtual HRESULT dvrAddLocalSetup(BSTR sItemID, BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                     USHORT nMaxChannel) = 0;
    virtual HRESULT dvrExistLocalSetup(BSTR sItemID, VARIANT_BOOL* pIsExist) = 0;
    virtual HRESULT dvrExistLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                        USHORT nMaxChannel, VARIANT_BOOL* pIsExist) = 0;
    virtual HRESULT dvrRemoveLocalSetup(BSTR sItemID) = 0;
    virtual HRESULT dvrRemoveLocalSetups(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                         USHORT nMaxChannel) = 0;
    virtual HRESULT dvrRemoveAll() = 0;
    virtual HRESULT dvrConnect(BSTR sItemID) = 0;
    virtual HRESULT dvrConnects(BSTR sDomainIP, USHORT nPort, BSTR sID, BSTR sPassword,
                                USHORT nMaxChannel) = 0;
    // Despite the get_ prefix the four positions are inputs, passed by value.
    virtual HRESULT get_dvrContainerPos(INT left, INT right, INT top, INT bottom) = 0;

protected:
    // Not virtual, so it takes no vtable slot, and protected, so outside code cannot delete
    // through this pointer and has to use Release.
    ~Isarnex() = default;
};

} // namespace app
