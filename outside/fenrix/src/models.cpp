// Model codes of the MPEG-4 recorders: channel count, model kind and family.
#include "fenrix.h"

namespace {

struct model_row {
    int first;
    int last;
    int channels;
    int kind;   // dvrToModel
    int family; // dvrCompareModel
};

// Kind and family are equal here: 2 ORB, 3 ZEL, 4 VKB, 5 VKA, 6 VKD, 7 and 8 QX (8 saves live video
// through the viewer's own writer).
constexpr model_row models[] = {
    {3, 3, 4, 3, 3},    {4, 4, 4, 2, 2},    {5, 5, 16, 4, 4},     {7, 8, 8, 4, 4},
    {9, 9, 16, 4, 4},   {10, 10, 16, 5, 5}, {11, 11, 8, 5, 5},    {13, 13, 4, 3, 3},    {14, 14, 4, 2, 2},
    {15, 15, 16, 4, 4}, {17, 18, 8, 4, 4},  {19, 19, 16, 4, 4},   {23, 23, 16, 6, 6},
    {25, 25, 8, 6, 6},  {27, 27, 4, 6, 6},  {122, 123, 8, 7, 7}, {132, 133, 16, 8, 8},
};

const model_row* find(int model) {
    for (const auto& row : models) {
        if (model >= row.first && model <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

FENRIX_API int dvrToChannel(int model) {
    const model_row* row = find(model);
    return row ? row->channels : 0;
}

FENRIX_API int dvrToModel(int model) {
    const model_row* row = find(model);
    return row ? row->kind : 0;
}

FENRIX_API int dvrCompareModel(int model, int family) {
    const model_row* row = find(model);
    return row != nullptr && row->family == family ? 1 : 0;
}
