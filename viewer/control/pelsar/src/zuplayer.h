/*
 * Declares a control that has identity and persistence but answers no dispatch call. Hosts create
 * it like the viewer control, through create, and the lock its constructor passes to the base
 * keeps the module loaded while it lives.
 */
#pragma once
// The empty player control: no members, no events; it persists only its extent.

#include "pelsar/ids.h"

#include "com/object.h"

namespace pelsar {

class zuplayer final
    : public com::object<zuplayer, com::no_type_info<IDispatch>, com::event_source<DIID__IzuplayerEvents>,
                         com::class_info<DIID__IzuplayerEvents>, com::persist_extent<CLSID_zuplayer>> {
public:
    static HRESULT create(REFIID riid, void** object);
    static const com::interface_entry<zuplayer> interfaces[8];

    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;

private:
    // Private, so creation goes through create.
    zuplayer();
    ~zuplayer() override = default;
};

} // namespace pelsar
