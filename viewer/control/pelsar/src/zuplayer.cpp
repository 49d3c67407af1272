/*
 * Implements a dispatch object without members: looking up a name or invoking an id ends in an
 * error code. Identity, connection points, class info and persistence come from the base through
 * the table.
 */
#include "zuplayer.h"

#include "module.h"

namespace pelsar {

// The first three ids share one cast, so they yield the same pointer.
const com::interface_entry<zuplayer> zuplayer::interfaces[8] = {
    {&IID_IUnknown, com::as<zuplayer, IDispatch>},
    {&IID_IDispatch, com::as<zuplayer, IDispatch>},
    {&IID_Izuplayer, com::as<zuplayer, IDispatch>},
    {&IID_IConnectionPointContainer, com::as<zuplayer, IConnectionPointContainer>},
    {&IID_IProvideClassInfo, com::as<zuplayer, IProvideClassInfo2>},
    {&IID_IProvideClassInfo2, com::as<zuplayer, IProvideClassInfo2>},
    {&IID_IPersist, com::as<zuplayer, IPersistStreamInit>},
    {&IID_IPersistStreamInit, com::as<zuplayer, IPersistStreamInit>},
};

zuplayer::zuplayer() : object(module_lock()) {}

HRESULT zuplayer::create(REFIID riid, void** object) {
    return hand_out(new zuplayer, riid, object);
}

HRESULT zuplayer::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID*) {
    // With no names asked for, nothing is unknown.
    return count ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT zuplayer::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    // The result is emptied even on failure, so the caller can clear it.
    if (result)
        VariantInit(result);
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace pelsar
