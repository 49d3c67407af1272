/*
 * Answers channel-count and model questions about a product code from one constant table, which
 * the public functions search through a shared linear lookup. A code without a row gives 0 from
 * the channel and model getters, so 0 has to be read as unknown.
 */
#include "TIRVANLIB.h"

namespace {

struct product_row {
    int code;
    int channels;    // as tirvan_getChannel gives it
    int to_channels; // as tirvan_toChannel gives it
    int model;
};

// 181 and 191 are unknown to tirvan_getChannel but have 4 channels for tirvan_toChannel.
constexpr product_row products[] = {
    {141, 4, 4, 10},   {142, 8, 8, 10},   {143, 16, 16, 10}, {151, 4, 4, 11},   {152, 8, 8, 11},
    {153, 16, 16, 11}, {154, 16, 16, 11}, {155, 4, 4, 11},   {156, 8, 8, 11},   {162, 8, 8, 12},
    {163, 16, 16, 12}, {171, 4, 4, 13},   {172, 8, 8, 13},   {173, 16, 16, 13}, {181, 0, 4, 15},
    {182, 8, 8, 15},   {183, 16, 16, 15}, {191, 0, 4, 16},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Every caller has to handle nullptr.
const product_row* find_product(int code) {
    for (const auto& row : products) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

int tirvan_getChannel(int productCode) {
    const product_row* row = find_product(productCode);
    return row != nullptr ? row->channels : 0;
}

int tirvan_toChannel(ZRV_PRODUCT_CODE productCode) {
    const product_row* row = find_product(productCode);
    return row != nullptr ? row->to_channels : 0;
}

eZRV_MODEL tirvan_getModel(ZRV_PRODUCT_CODE productCode) {
    const product_row* row = find_product(productCode);
    return static_cast<eZRV_MODEL>(row != nullptr ? row->model : 0);
}

// An unknown code counts as model 0, so it matches no model taken from the table.
bool tirvan_compareModel(ZRV_PRODUCT_CODE productCode, eZRV_MODEL model) {
    return tirvan_getModel(productCode) == model;
}
