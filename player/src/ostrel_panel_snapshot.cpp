/*
 * Asks for a file name, then captures the video picture and writes it there as an image.
 */
#include "ostrel_panel.h"
#include "ostrel_panel_util.h"

#include "bitmap_helpers.h"

#include "ui/commdlg.h"
#include "win/file.h"

using namespace ostrel_panel_util;

void ostrel_panel::on_screen_shot() {
    // The save dialog can change the process's current directory, so it is noted here and put back
    // at the end, after a cancel too.
    const std::string saved = current_folder();
    std::vector<WCHAR> file(4096, 0);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = u"BMP type(*.bmp)\0*.bmp\0JPEG type(*.jpg)\0*.jpg\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = u"bmp";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (GetSaveFileName(&ofn)) {
        // The buffer is sized by the back surface the video window reports.
        BITMAPINFO info{};
        std::vector<BYTE> bits;
        // Saving is tried only once the capture has succeeded; either failure gives the same
        // warning.
        if (!m_impl.capture_picture(info, bits) || !save_dib_as_image(&info, bits.data(), file.data()))
            message_box(m_hWnd, 30096, MB_OK | MB_ICONWARNING);
    }
    SetCurrentDirectory(saved.c_str());
}
