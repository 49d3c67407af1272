#pragma once
// The player program's application object: reads config.ini and the language file from the program
// folder, hands the command line to the main window and runs it modally; the program ends with it.
#include "ui/afx.h"

#include <string>

class ostrel_app : public CWinApp {
public:
    // `file` is the first argument of the command line, one pair of surrounding quotes stripped.
    ostrel_app(std::string program_folder, std::u16string file);
    BOOL InitInstance() override;

    // For the test mode: grab the main window to this PNG `after_ms` after the open flow, then end.
    void set_screenshot(std::string path, int after_ms) {
        m_screenshot = std::move(path);
        m_after_ms = after_ms;
    }
    // The test mode checks the watermark as [WATERMARK] WATERMARK_ENABLE=1 would.
    void check_watermark() { m_check_watermark = true; }
    // 0 when the command-line file opened (or none was given), else 1, as for a damaged skin; a file
    // that opened but whose watermark check ran and failed gives watermark_altered or
    // watermark_uncheckable.
    int exit_code() const { return m_exit_code; }
    static constexpr int watermark_altered = 2;
    static constexpr int watermark_uncheckable = 3;
    static constexpr int watermark_incomplete = 4;

    static std::u16string strip_quotes(const std::u16string& text);

private:
    std::string m_folder;
    std::u16string m_file;
    std::string m_screenshot;
    int m_after_ms = 3000;
    bool m_check_watermark = false;
    int m_exit_code = 1;
};
