#pragma once
// The grid control: its dispatch surface over the model, its events, and its Qt view.

#include "grid_model.h"

#include "com/server.h"

#include <QPointer>

class QTableWidget;

namespace grid {

class grid_view;

class grid_control final : public IDispatch, public IConnectionPointContainer, public IControlWidget {
public:
    static HRESULT create(const CLSID& clsid, REFIID riid, void** object);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;

    HRESULT EnumConnectionPoints(void** enumerator) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT CreateControlWidget(void* parent_widget, void** widget) override;

    grid_model& model() { return model_; }
    // The view tells of a person's actions through these.
    void fire(DISPID id, std::initializer_list<LONG> args_in_order);
    void refresh_view();

private:
    grid_control();
    ~grid_control();
    HRESULT property(DISPID id, WORD flags, com::dispatch_args& args, VARIANT* result, UINT* arg_err);
    HRESULT method(DISPID id, com::dispatch_args& args, VARIANT* result, UINT* arg_err);

    ULONG refs_ = 1;
    com::connection_point events_{static_cast<IDispatch&>(*this),
                                  static_cast<IConnectionPointContainer&>(*this), DIID_grid_events};
    grid_model model_;
    LONG redraw_ = 1, int157_ = 0, int489_ = 0;
    bool bool64_ = false;
    QPointer<QTableWidget> view_;
};

com::module_lock& module_lock();

} // namespace grid
