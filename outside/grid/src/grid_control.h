#pragma once
// The grid control: its dispatch surface over the model, its events, and its Qt view.

#include "grid_model.h"

#include "com/control_keys.h"
#include "com/object.h"

#include <QPointer>

#include <map>

class QTableWidget;

namespace grid {

class grid_table;

class grid_control final
    : public com::object<grid_control, com::no_type_info<IDispatch>, com::event_source<DIID_grid_events>,
                         IControlWidget, IControlKeys> {
public:
    static HRESULT create(const CLSID& clsid, REFIID riid, void** object);
    static const com::interface_entry<grid_control> interfaces[5];

    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
    HRESULT CreateControlWidget(void* parent_widget, void** widget) override;
    // The keys a person uses in the cells (arrows, Tab, Return, and Escape while a cell is edited)
    // are the grid's, not its dialog's.
    HRESULT GetDlgCode(WPARAM key, LRESULT* code) override;

    grid_model& model() { return model_; }
    // The view tells of a person's actions through these.
    void fire(DISPID id, std::initializer_list<LONG> args_in_order);
    // A person's edit: its own event, then event 4 (column, row) when the cell's value changed.
    void fire_then_changed(bool changed, DISPID id, std::initializer_list<LONG> args_in_order, LONG c, LONG r);
    void refresh_view();
    // One cell's view after a change to that cell only.
    void refresh_cell(LONG c, LONG r);

private:
    grid_control();
    ~grid_control() override;
    void final_release() override;
    static const com::dispatch_table<grid_control>& members();
    void show_cell(QTableWidget* table, LONG c, LONG r);

    grid_model model_;
    LONG redraw_ = 1, int157_ = 0, int489_ = 0;
    bool bool64_ = false;
    bool headers_ = true;
    std::map<LONG, LONG> widths_; // column widths a page set, in pixels
    QPointer<grid_table> view_;
};

com::module_lock& module_lock();

} // namespace grid
