// Model codes of the MPEG-4 recorders: channel count, model kind and family, from the protocol's
// table of the recorders it speaks with.
#include "fenrix.h"

#include "fenrix/wire.h"

FENRIX_API int dvrToChannel(int model) {
    const auto m = fenrix_wire::find_model(model);
    return m ? m->channels : 0;
}

FENRIX_API int dvrToModel(int model) {
    const auto m = fenrix_wire::find_model(model);
    return m ? m->kind : 0;
}

FENRIX_API int dvrCompareModel(int model, int family) {
    // Kind and family are equal here.
    const auto m = fenrix_wire::find_model(model);
    return m && m->kind == family ? 1 : 0;
}
