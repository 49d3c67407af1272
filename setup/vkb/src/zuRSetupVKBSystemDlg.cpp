/*
 * Hosts the shared system page for a VKB record: takeValues stores the settings and one buffer,
 * and OnInitDialog passes them to m_system before initialising it.
 */
#include "vkb/zuRSetupVKBSystemDlg.h"

#include "vkb/vkb_record.h"

namespace {

const ui::dialog_template_registration system_template{SystemPageTemplate(IDD_VKB_SYSTEM, system_family::vkb)};

} // namespace

void zuRSetupVKBSystemDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setOwner(values.mainDialog);
    if (values.record != nullptr)
        setRecord16(values.record);
    else
        setRecord8(values.record8);
}

BOOL zuRSetupVKBSystemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const vkb_layout& layout = m_record16 != nullptr ? VKB16 : VKB8;
    // The buffer is chosen by the same test as the layout, so that bytes, size and offsets belong
    // together.
    m_system.setRecord(m_record16 != nullptr ? m_record16 : m_record8, layout.size, layout.system);
    m_system.setValues(m_model, m_version, m_flags, m_owner, m_firmwareText);
    m_system.initialise(nullptr);
    return TRUE;
}
