/*
 * Stands in for an event receiver, so that a test can check afterwards which DISPIDs arrived, in
 * what order and with what arguments. Invoke turns each argument block back into parameter order,
 * appends it to calls and then answers the HRESULT chosen at construction. The reference count is
 * only a number to inspect: Release deletes nothing at zero, so whoever created the sink owns it.
 */
#pragma once
// For tests: a dispatch sink that records every call it gets.
#include "com/server.h"

#include <vector>

struct recorded_call {
    DISPID id;
    WORD flags;
    std::vector<VARTYPE> types; // in parameter order
    std::vector<LONG> values;   // each argument as a long, in parameter order
};

class recording_sink final : public IDispatch {
public:
    explicit recording_sink(HRESULT answer = S_OK) : answer_(answer) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        recorded_call call{id, flags, {}, {}};
        // rgvarg holds the last parameter first, so counting down restores parameter order: with
        // cArgs 3 it visits 2, 1, 0, and with 0 it does nothing.
        for (UINT i = params->cArgs; i-- > 0;) {
            const VARIANT& a = params->rgvarg[i];
            call.types.push_back(a.vt);
            com::variant as_long;
            VariantChangeType(&as_long, &a, 0, VT_I4);
            call.values.push_back(as_long.lVal);
        }
        calls.push_back(call);
        return answer_;
    }
    std::vector<recorded_call> calls;
    ULONG refs = 1;

private:
    HRESULT answer_;
};
