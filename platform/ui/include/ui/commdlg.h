#pragma once
// Common dialogs: file open and save, folder browse.

#include "ui/gdi.h"
#include "ui/window.h"

#include <functional>
#include <string>
#include <vector>

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; // pairs of "name\0pattern\0", ended by an empty name
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_CREATEPROMPT = 0x2000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFO {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName; // MAX_PATH characters
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
constexpr UINT BIF_RETURNONLYFSDIRS = 0x1;
constexpr UINT BIF_EDITBOX = 0x10;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x40;
// The callback's notice before the browser shows, and the message it may send the browser then: the
// folder (wParam TRUE, lParam the path) the browser opens in.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONW;

// The chosen folder, freed with ILFree. The callback `lpfn`, when given, is called with
// BFFM_INITIALIZED and `lParam` before the browser shows.
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* bi);
BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
void ILFree(PIDLIST_ABSOLUTE pidl);

// Printing goes to PDF files: the print dialog chooses the file and returns a context writing it.
struct PRINTDLG {
    DWORD lStructSize;
    HWND hwndOwner;
    HANDLE hDevMode;
    HANDLE hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPrintHook;
    void* lpfnSetupHook;
    LPCWSTR lpPrintTemplateName;
    LPCWSTR lpSetupTemplateName;
    HANDLE hPrintTemplate;
    HANDLE hSetupTemplate;
    // This layer's own, since its pages go to files: the folder the file is first offered in.
    LPCWSTR lpstrInitialDir;
};
constexpr DWORD PD_ALLPAGES = 0x0;
constexpr DWORD PD_SELECTION = 0x1;
constexpr DWORD PD_PAGENUMS = 0x2;
constexpr DWORD PD_NOSELECTION = 0x4;
constexpr DWORD PD_NOPAGENUMS = 0x8;
constexpr DWORD PD_PRINTTOFILE = 0x20;
constexpr DWORD PD_RETURNDC = 0x100;
constexpr DWORD PD_RETURNDEFAULT = 0x400;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x100000;
BOOL PrintDlg(PRINTDLG* pd);

namespace ui {

// What a common dialog asks; the test driver's hook answers it instead of a person.
struct file_dialog_request {
    enum kind_t { open, save, folder, print } kind;
    HWND owner;
    std::u16string title;
    std::vector<std::pair<std::u16string, std::u16string>> filters; // (name, patterns)
    int filter_index;                                               // 0-based
    std::u16string initial_dir;
    std::u16string initial_file;
    std::u16string default_ext;
    DWORD flags;
};
// What a person chose: the path (empty for Cancel) and the type list's entry showing when they did
// (0-based; -1 leaves the one the dialog opened with).
struct file_dialog_answer {
    file_dialog_answer(std::u16string chosen = {}, int filter = -1)
        : path(std::move(chosen)), filter_index(filter) {}
    file_dialog_answer(const char16_t* chosen, int filter = -1) : path(chosen), filter_index(filter) {}
    std::u16string path;
    int filter_index;
};
using file_dialog_hook = std::function<file_dialog_answer(const file_dialog_request&)>;
void set_file_dialog_hook(file_dialog_hook hook);

} // namespace ui
