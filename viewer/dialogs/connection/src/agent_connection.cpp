/*
 * Fetches log pages from the agent: each call receives the page in a local pointer and passes it
 * with the result code through take(), the one place where a page gets its owner.
 */
#include "dialogs_connection/agent_connection.h"

int agent_connection::take(int code, void* page, log_block* block) const {
    // The page decides, not the code: a page that comes with an error code is still wrapped, and
    // without a page *block keeps what it had.
    if (page)
        *block = log_block(page, m_agent.logPageFree());
    return code;
}

int agent_connection::getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, log_block* block) {
    // Starts as null so that a call in which the agent sets no page makes take() leave the block
    // alone.
    void* page = nullptr;
    const int code = m_agent.getLog(from, to, flags, order, &page);
    return take(code, page, block);
}

int agent_connection::getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                               log_block* block) {
    void* page = nullptr;
    const int code = m_agent.getLogEx(from, to, flags, channelMask, order, &page);
    return take(code, page, block);
}

int agent_connection::getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                                  int maxCount, int flags, const void* filter, log_block* block) {
    void* page = nullptr;
    const int code = m_agent.getLogVKA16(from, to, order, r1, r2, r3, maxCount, flags, filter, &page);
    return take(code, page, block);
}

int agent_connection::getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                                    int maxCount, int flags, const void* filter, int channelMask,
                                    log_block* block) {
    void* page = nullptr;
    const int code =
        m_agent.getLogVKA16Ex(from, to, order, r1, r2, r3, maxCount, flags, filter, channelMask, &page);
    return take(code, page, block);
}
