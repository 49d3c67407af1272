#include "ostrel_app.h"

#include "display_setup.h"
#include "ostrel_panel.h"
#include "ostrel_settings.h"

#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/headless.h"
#include "ui/quit.h"
#include "watermark_check.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

ostrel_app::ostrel_app(std::string program_folder, std::u16string file)
    : m_folder(std::move(program_folder)), m_file(strip_quotes(file)) {}

std::u16string ostrel_app::strip_quotes(const std::u16string& text) {
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.substr(1, text.size() - 2);
    return text;
}

BOOL ostrel_app::InitInstance() {
    ostrel_settings& program = ostrel_program();
    program.load(m_folder); // without a language file every text is empty
    if (m_check_watermark && !m_screenshot.empty())
        program.watermark_switch = 1;

    ostrel_panel window;
    window.set_folder(m_folder);
    window.set_command_line(m_file);
    m_pMainWnd = &window;

    int ticket = 0;
    if (m_screenshot.empty() && ui::headless())
        ui::answer_message_boxes_on_stderr("Ostrel"); // nobody sees the boxes
    if (!m_screenshot.empty()) {
        // The test mode: the open flow's dialogs take their default buttons, and the window is
        // grabbed once the file has played for a while.
        ui::answer_message_boxes_on_stderr("Ostrel");
        ticket = ui::add_dialog_watcher([](HWND dlg, UINT template_id) {
            if (template_id == IDD_DISPLAY_SETUP)
                ::PostMessage(dlg, WM_COMMAND, IDOK, 0);
        });
        QTimer* grab = new QTimer(qApp);
        grab->setSingleShot(true);
        // A busy machine may not have shown the first picture when the delay ends: wait for it, for
        // a while, so the picture shows what was played.
        auto waits_left = std::make_shared<int>(100);
        QObject::connect(grab, &QTimer::timeout, [this, &window, grab, waits_left] {
            if (!window.GetSafeHwnd())
                return;
            if (!ui::modal_stack().empty() && ui::modal_stack().back() != window.m_hWnd) {
                grab->start(100); // a dialog of the open flow still runs
                return;
            }
            if (window.opened_once() && window.controller().frames_shown() == 0 && --*waits_left > 0) {
                grab->start(100);
                return;
            }
            if (QWidget* v = ui::view_of(window.m_hWnd))
                v->grab().save(QString::fromStdString(m_screenshot), "PNG");
            ::PostMessage(window.m_hWnd, WM_COMMAND, 1011, 0);
        });
        grab->start(m_after_ms);
    }

    // SIGTERM, SIGINT and SIGHUP close the player as its Close does, from whatever runs over it.
    const ui::quit_on_signals quit_by_signal([&window] {
        if (window.GetSafeHwnd())
            window.close_player();
    });
    window.DoModal();
    if (window.skin_damaged())
        m_exit_code = 1;
    else if (quit_by_signal.signalled())
        m_exit_code = 0;
    else if (!m_file.empty() && !window.opened_once())
        m_exit_code = 1;
    else if (window.watermark_result() == watermark_result_altered)
        m_exit_code = watermark_altered;
    else if (window.watermark_result() == watermark_result_unreadable)
        m_exit_code = watermark_uncheckable;
    else if (window.watermark_result() == watermark_result_incomplete)
        m_exit_code = watermark_incomplete;
    else
        m_exit_code = 0;
    if (ticket)
        ui::remove_dialog_watcher(ticket);
    ui::set_message_box_hook(nullptr);
    m_pMainWnd = nullptr;
    return FALSE;
}
