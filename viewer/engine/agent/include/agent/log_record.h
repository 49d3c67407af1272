#pragma once
// H.264 log units in the common 104-byte log record of MPEG-4 recorders.

#include "TIRVANLIB.h"
#include "fenrix.h"

dvr_log_record make_log_record(const _sZRV_LOG_UNIT& unit);
