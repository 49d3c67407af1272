/*
 * Lets the dialogs work with a zuDVRAgent through the dvr_connection interface. State, model and
 * time calls go straight to the agent. The four log calls do more: the agent hands back a raw
 * page, which take() turns into a log_block, so the dialogs need not know how a page is freed.
 */
#pragma once
// The viewer dialogs' view of a real recorder agent.

#include "agent/zuDVRAgent.h"
#include "dialogs_records/viewer_links.h"

class agent_connection : public dvr_connection {
public:
    explicit agent_connection(zuDVRAgent& agent) : m_agent(agent) {}

    bool inUse() const override { return m_agent.inUse(); }
    int state() const override { return m_agent.state(); }
    int getLastError() const override { return m_agent.getLastError(); }
    bool networkLogForm() const override { return m_agent.supports(recorder_feature::network_log_form); }
    bool wholeArchiveStream() const override {
        return m_agent.supports(recorder_feature::whole_archive_stream);
    }
    int getModel() const override { return m_agent.getModel(); }
    int getVersion() const override { return m_agent.getVersion(); }
    const _DVR_INFO& dvrInfo() const override { return m_agent.dvrInfo(); }
    std::uint32_t notifyKey() const override { return static_cast<std::uint32_t>(m_agent.eventKey()); }
    zuXTime& time() override { return m_agent.time(); }
    int getCurrentTime(std::int32_t* seconds) override { return m_agent.getCurrentTime(seconds); }
    int getChannelCount() override { return m_agent.getChannelCount(); }
    int toChannel(int model) override { return m_agent.toChannel(model); }
    int toModel(int model) override { return m_agent.toModel(model); }
    int upgradeFirmware() override { return m_agent.upgradeFirmware(); }

    // The return value is the agent's own code. The block is written only when a page came back,
    // so a caller that reuses one must not take its old contents for a new page.
    int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, log_block* block) override;
    int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                 log_block* block) override;
    int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                    int flags, const void* filter, log_block* block) override;
    int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                      int flags, const void* filter, int channelMask, log_block* block) override;

private:
    // Wraps a fetched page with the deleter of the SDK that allocated it.
    int take(int code, void* page, log_block* block) const;

    // Held by reference and not owned: the agent must outlive this object.
    zuDVRAgent& m_agent;
};
