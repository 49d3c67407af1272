#include "ostrel_panel.h"
#include "ostrel_panel_util.h"

#include "bitmap_helpers.h"

#include "ui/commdlg.h"

#include <cstring>

using namespace ostrel_panel_util;

bool ostrel_panel::capture_print_area(BITMAPINFO& info, std::vector<BYTE>& bits) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left - 20;
    const int height = client.bottom - client.top - 113;
    if (width <= 0 || height <= 0)
        return false;
    HDC dc = ::GetDC(m_hWnd);
    zuBitmap capture;
    const bool captured = capture.capture(dc, client.left + 10, client.top + 32, width, height);
    ::ReleaseDC(m_hWnd, dc);
    if (!captured)
        return false;
    BYTE header[44] = {};
    capture.get_info(header);
    info = BITMAPINFO{};
    std::memcpy(&info.bmiHeader, header, sizeof info.bmiHeader);
    if (info.bmiHeader.biBitCount != 24 && info.bmiHeader.biBitCount != 32)
        return false; // a palette picture would need its whole colour table
    // The buffer is sized from the capture. A 32-bit capture is handed out as 24-bit rows, so the
    // header says 24 bits: the printer must read the rows as they are.
    bits.assign(capture.bits_size(), 0);
    if (bits.empty() || !capture.get_bits(bits.data(), bits.size()))
        return false;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bits.size());
    return true;
}

bool ostrel_panel::print_picture(HDC printer, const BITMAPINFO& info, const BYTE* bits) {
    const int width = info.bmiHeader.biWidth;
    const int height = std::abs(info.bmiHeader.biHeight);
    if (printer == nullptr || bits == nullptr || width <= 0 || height <= 0)
        return false;
    DOCINFO doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = reinterpret_cast<LPCWSTR>(u"Durvel Print");
    if (StartDoc(printer, &doc) <= 0) {
        message_box(m_hWnd, 30124, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (StartPage(printer) <= 0) {
        AbortDoc(printer);
        return false;
    }
    // As wide as the page, below a 250-pixel margin, in the picture's own proportions.
    const int page_width = GetDeviceCaps(printer, HORZRES);
    const auto page_height =
        static_cast<int>(static_cast<std::int64_t>(height) * page_width / static_cast<std::int64_t>(width));
    if (GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT) {
        HBITMAP picture = CreateDIBitmap(printer, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
        HDC memory = picture != nullptr ? CreateCompatibleDC(printer) : nullptr;
        if (memory != nullptr) {
            HGDIOBJ old = SelectObject(memory, picture);
            StretchBlt(printer, 0, 250, page_width, page_height, memory, 0, 0, width, height, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        if (picture != nullptr)
            DeleteObject(picture);
    } else {
        // A printer that cannot copy bitmaps still takes the bits stretched straight onto its page.
        StretchDIBits(printer, 0, 250, page_width, page_height, 0, 0, width, height, bits, &info,
                      DIB_RGB_COLORS, SRCCOPY);
    }
    EndPage(printer);
    EndDoc(printer);
    return true;
}

void ostrel_panel::on_print() {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    if (!capture_print_area(info, bits))
        return;
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = m_hWnd;
    pd.Flags =
        PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    if (!PrintDlg(&pd) || pd.hDC == nullptr)
        return;
    print_picture(pd.hDC, info, bits.data());
    DeleteDC(pd.hDC);
}
