#include "grid_control.h"

#include "win/strconv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace grid {

namespace {

QString qt_text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string own_text(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// A small grid shows all its cells: where rows or columns at their usual size would need scrolling
// but fit at the size of a line of text, they share the room. Sections never grow past their usual
// size this way.
void fit_sections(QTableWidget* table) {
    const int frame = 2 * table->frameWidth();
    const int width = table->width() - frame - table->verticalHeader()->width();
    const int height = table->height() - frame - table->horizontalHeader()->height();
    const QFontMetrics metrics = table->fontMetrics();
    struct axis {
        QHeaderView* header;
        int count;
        int room;
        int compact;
    };
    for (const axis& a : {axis{table->horizontalHeader(), table->columnCount(), width,
                               metrics.horizontalAdvance(QStringLiteral("000")) + 6},
                          axis{table->verticalHeader(), table->rowCount(), height, metrics.height() + 2}}) {
        const bool squeeze =
            a.count > 0 && a.count * a.header->defaultSectionSize() > a.room && a.count * a.compact <= a.room;
        if (squeeze)
            a.header->setMinimumSectionSize(a.compact);
        a.header->setSectionResizeMode(squeeze ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
}

class fit_on_resize final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Resize)
            if (auto* table = qobject_cast<QTableWidget*>(obj))
                fit_sections(table);
        return false;
    }
};

// A drop-down that tells the grid before its list opens.
class combo_cell final : public QComboBox {
public:
    combo_cell(grid_control& owner, LONG c, LONG r, QWidget* parent)
        : QComboBox(parent), owner_(owner), c_(c), r_(r) {}
    void showPopup() override {
        owner_.fire(event_combo_drop_down, {c_, r_});
        QComboBox::showPopup();
    }

private:
    grid_control& owner_;
    LONG c_, r_;
};

struct name_entry {
    const char16_t* name;
    DISPID id;
};
constexpr name_entry names[] = {
    {u"Col", prop_col},
    {u"Row", prop_row},
    {u"Text", prop_text},
    {u"MaxCols", prop_max_cols},
    {u"MaxRows", prop_max_rows},
    {u"CellKind", prop_cell_kind},
    {u"GetInteger", method_get_integer},
    {u"SetInteger", method_set_integer},
};

} // namespace

grid_control::grid_control() {
    module_lock().lock();
}

grid_control::~grid_control() {
    delete view_.data(); // the view is ours even while a host holds it
    module_lock().unlock();
}

HRESULT grid_control::create(const CLSID&, REFIID riid, void** object) {
    auto* control = new grid_control;
    const HRESULT hr = control->QueryInterface(riid, object);
    control->Release();
    return hr;
}

HRESULT grid_control::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch)
        *object = static_cast<IDispatch*>(this);
    else if (riid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IControlWidget)
        *object = static_cast<IControlWidget*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG grid_control::Release() {
    const ULONG left = --refs_;
    if (left == 0) {
        events_.disconnect_all();
        delete this; // the last reference ends the object, as COM hands it out
    }
    return left;
}

HRESULT grid_control::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT grid_control::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return index == 0 ? E_NOTIMPL : DISP_E_BADINDEX;
}

HRESULT grid_control::GetIDsOfNames(REFIID, LPOLESTR* requested, UINT count, LCID, DISPID* ids) {
    if (count && (!requested || !ids))
        return E_POINTER;
    for (UINT i = 0; i < count; ++i) {
        const std::u16string_view wanted = requested[i] ? std::u16string_view(requested[i]) : u"";
        const auto it = std::find_if(std::begin(names), std::end(names), [&](const name_entry& e) {
            const std::u16string_view n = e.name;
            return n.size() == wanted.size() &&
                   std::equal(n.begin(), n.end(), wanted.begin(), [](char16_t a, char16_t b) {
                       auto low = [](char16_t x) {
                           return x >= u'A' && x <= u'Z' ? char16_t(x - u'A' + u'a') : x;
                       };
                       return low(a) == low(b);
                   });
        });
        if (it == std::end(names))
            return DISP_E_UNKNOWNNAME;
        ids[i] = it->id;
    }
    return S_OK;
}

HRESULT grid_control::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, UINT* arg_err) {
    if (!params)
        return E_INVALIDARG;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;
    if (result)
        VariantInit(result);
    return com::guarded([&] {
        com::dispatch_args args(*params);
        const bool is_method = id == method_get_integer || id == method_set_integer ||
                               id == method_delete_rows || id == method_row_added ||
                               id == method_selection_block || id == method_select_block ||
                               id == method_refresh;
        const HRESULT hr =
            is_method ? method(id, args, result, arg_err) : property(id, flags, args, result, arg_err);
        if (SUCCEEDED(hr) && (flags & DISPATCH_PROPERTYPUT || is_method))
            refresh_view();
        return hr;
    });
}

HRESULT grid_control::property(DISPID id, WORD flags, com::dispatch_args& args, VARIANT* result,
                               UINT* arg_err) {
    if (flags & DISPATCH_PROPERTYGET) {
        if (args.count() != 0)
            return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        switch (id) {
            case prop_col:
                v.lVal = model_.col;
                break;
            case prop_row:
                v.lVal = model_.row;
                break;
            case prop_max_cols:
                v.lVal = model_.max_cols;
                break;
            case prop_max_rows:
                v.lVal = model_.max_rows;
                break;
            case prop_redraw:
                v.lVal = redraw_;
                break;
            case prop_int157:
                v.lVal = int157_;
                break;
            case prop_int489:
                v.lVal = int489_;
                break;
            case prop_first_text_col:
                v.lVal = 1;
                break;
            case prop_bool64:
                v = com::make_bool(bool64_);
                break;
            case prop_cell_state: {
                const cell* c = model_.find(model_.col, model_.row);
                v = com::make_i2(static_cast<SHORT>(c && c->kind == kind_combo ? c->state : -1));
                break;
            }
            case prop_text:
                v = com::make_bstr(model_.text(model_.col, model_.row));
                break;
            case prop_cell_kind: {
                const cell* c = model_.find(model_.col, model_.row);
                v.lVal = c ? c->kind : kind_text;
                break;
            }
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
        if (result)
            *result = v;
        else
            VariantClear(&v);
        return S_OK;
    }
    if (!(flags & DISPATCH_PROPERTYPUT))
        return DISP_E_MEMBERNOTFOUND;
    if (args.count() != 1)
        return DISP_E_BADPARAMCOUNT;
    VARIANT* a = nullptr;
    const bool is_text = id == prop_text || id == prop_button_text || id == prop_combo_string;
    const bool is_bool = id == prop_bool64;
    HRESULT hr = args.get(0, is_text ? VT_BSTR : is_bool ? VT_BOOL : VT_I4, &a, arg_err);
    if (FAILED(hr))
        return hr;
    switch (id) {
        case prop_col:
            model_.col = a->lVal;
            return S_OK;
        case prop_row:
            model_.row = a->lVal;
            return S_OK;
        case prop_max_cols:
            model_.max_cols = std::clamp<LONG>(a->lVal, 0, 1000);
            return S_OK;
        case prop_max_rows:
            model_.max_rows = std::clamp<LONG>(a->lVal, 0, 100000);
            return S_OK;
        case prop_redraw:
            redraw_ = a->lVal;
            return S_OK;
        case prop_int157:
            int157_ = a->lVal;
            return S_OK;
        case prop_int489:
            int489_ = a->lVal;
            return S_OK;
        case prop_cell_short275:
            model_.active();
            return S_OK;
        case prop_bool64:
            bool64_ = a->boolVal != 0;
            return S_OK;
        case prop_combo_index:
            model_.combo_position = static_cast<SHORT>(a->lVal);
            return S_OK;
        case prop_combo_string:
            model_.insert_combo_text(std::u16string(com::bstr_view(a->bstrVal)));
            return S_OK;
        case prop_button_text:
            if (cell* c = model_.active())
                c->button_text = std::u16string(com::bstr_view(a->bstrVal));
            return S_OK;
        case prop_cell_state:
            if (cell* c = model_.active(); c && c->kind == kind_combo)
                model_.set_integer(model_.col, model_.row, a->lVal);
            return S_OK;
        case prop_text:
            model_.set_text(model_.col, model_.row, std::u16string(com::bstr_view(a->bstrVal)));
            return S_OK;
        case prop_cell_kind:
            if (a->lVal < kind_text || a->lVal > kind_combo)
                return E_INVALIDARG;
            model_.set_kind(static_cast<cell_kind>(a->lVal));
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT grid_control::method(DISPID id, com::dispatch_args& args, VARIANT* result, UINT* arg_err) {
    std::vector<LONG> ints;
    const UINT int_count = id == method_selection_block ? 1 : id == method_get_integer ? 2 : args.count();
    const UINT expected = id == method_get_integer || id == method_set_integer ? 3
                          : id == method_delete_rows || id == method_row_added ? 2
                          : id == method_selection_block                       ? 5
                          : id == method_select_block                          ? 4
                                                                               : 0;
    if (args.count() != expected)
        return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < int_count; ++i) {
        VARIANT* a = nullptr;
        const HRESULT hr = args.get(i, VT_I4, &a, arg_err);
        if (FAILED(hr))
            return hr;
        ints.push_back(a->lVal);
    }
    // An out value: a VARIANT reference is typed VT_I4; a long reference is written through.
    auto out = [&](UINT param, LONG value) -> HRESULT {
        VARIANT& raw = args.raw(param);
        if (raw.vt == (VT_BYREF | VT_VARIANT) && raw.pvarVal) {
            VariantClear(raw.pvarVal);
            *raw.pvarVal = com::make_i4(value);
        } else if (raw.vt == (VT_BYREF | VT_I4) && raw.plVal) {
            *raw.plVal = value;
        } else {
            if (arg_err)
                *arg_err = args.array_index(param);
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    };
    switch (id) {
        case method_set_integer: {
            const bool ok = model_.set_integer(ints[0], ints[1], ints[2]);
            if (result)
                *result = com::make_bool(ok);
            return S_OK;
        }
        case method_get_integer: {
            LONG value = 0;
            const bool ok = model_.get_integer(ints[0], ints[1], value);
            if (ok) {
                const HRESULT hr = out(2, value);
                if (FAILED(hr))
                    return hr;
            }
            if (result)
                *result = com::make_bool(ok);
            return S_OK;
        }
        case method_delete_rows:
            model_.delete_rows(ints[0], ints[1]);
            return S_OK;
        case method_row_added:
            return S_OK;
        case method_selection_block:
            for (UINT i = 0; i < 4; ++i) {
                const HRESULT hr = out(1 + i, ints[0] == 0 ? model_.sel[i] : 0);
                if (FAILED(hr))
                    return hr;
            }
            return S_OK;
        case method_select_block: {
            const bool clear = std::all_of(ints.begin(), ints.end(), [](LONG v) { return v == -1; }) ||
                               std::all_of(ints.begin(), ints.end(), [](LONG v) { return v == 0; });
            for (int i = 0; i < 4; ++i)
                model_.sel[i] = clear ? 0 : ints[static_cast<std::size_t>(i)];
            return S_OK;
        }
        case method_refresh:
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT grid_control::EnumConnectionPoints(void** enumerator) {
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}

HRESULT grid_control::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    // Containers may ask for the events as plain IDispatch.
    return events_.find(riid == IID_IDispatch ? DIID_grid_events : riid, point);
}

void grid_control::fire(DISPID id, std::initializer_list<LONG> args_in_order) {
    std::vector<VARIANT> args;
    for (LONG v : args_in_order)
        args.push_back(com::make_i4(v));
    std::reverse(args.begin(), args.end());
    AddRef(); // a sink may release the host while it handles the event
    events_.fire(id, args.data(), static_cast<UINT>(args.size()));
    Release();
}

HRESULT grid_control::CreateControlWidget(void* parent_widget, void** widget) {
    if (!widget)
        return E_POINTER;
    *widget = nullptr;
    return com::guarded([&] {
        if (view_)
            return E_UNEXPECTED;
        auto* table =
            new QTableWidget(static_cast<QWidget*>(parent_widget)); // owned by its Qt parent, or by us
        view_ = table;
        table->installEventFilter(new fit_on_resize(table));
        QObject::connect(table, &QTableWidget::cellClicked, table, [this](int r, int c) {
            fire(event_click, {c + 1, r + 1});
        });
        QObject::connect(table, &QTableWidget::itemChanged, table, [this](QTableWidgetItem* item) {
            const LONG c = item->column() + 1, r = item->row() + 1;
            cell* target = model_.at(c, r);
            if (!target)
                return;
            if (target->kind == kind_check) {
                target->checked = item->checkState() == Qt::Checked;
                fire(event_button_clicked, {c, r, target->checked ? 1 : 0});
            } else {
                target->text = own_text(item->text());
                fire(event_change, {c, r});
            }
        });
        refresh_view();
        *widget = table;
        return S_OK;
    });
}

void grid_control::refresh_view() {
    QTableWidget* table = view_.data();
    if (!table)
        return;
    const QSignalBlocker block(table);
    table->clear();
    table->setColumnCount(model_.max_cols);
    table->setRowCount(model_.max_rows);
    for (LONG c = 1; c <= model_.max_cols; ++c)
        table->setHorizontalHeaderItem(c - 1, new QTableWidgetItem(qt_text(model_.text(c, 0))));
    for (LONG r = 1; r <= model_.max_rows; ++r) {
        const std::u16string head = model_.text(0, r);
        table->setVerticalHeaderItem(r - 1,
                                     new QTableWidgetItem(head.empty() ? QString::number(r) : qt_text(head)));
        for (LONG c = 1; c <= model_.max_cols; ++c) {
            const cell* source = model_.find(c, r);
            const cell_kind kind = source ? source->kind : kind_text;
            if (kind == kind_button) {
                auto* button = new QPushButton(qt_text(source->button_text));
                QObject::connect(button, &QPushButton::clicked, button, [this, c, r] {
                    fire(event_button_clicked, {c, r, 1});
                });
                table->setCellWidget(r - 1, c - 1, button);
            } else if (kind == kind_combo) {
                auto* combo = new combo_cell(*this, c, r, nullptr);
                for (const auto& item : source->items)
                    combo->addItem(qt_text(item));
                combo->setCurrentIndex(source->state);
                QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                                 [this, c, r](int index) {
                                     if (cell* target = model_.at(c, r))
                                         target->state = index;
                                     fire(event_combo_sel_change, {c, r});
                                 });
                table->setCellWidget(r - 1, c - 1, combo);
            } else {
                auto* item = new QTableWidgetItem(qt_text(model_.text(c, r)));
                if (kind == kind_check) {
                    item->setText(QString());
                    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                    item->setCheckState(source && source->checked ? Qt::Checked : Qt::Unchecked);
                }
                table->setItem(r - 1, c - 1, item);
            }
        }
    }
    fit_sections(table);
}

} // namespace grid
