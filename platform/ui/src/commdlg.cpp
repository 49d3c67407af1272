/*
 * Answers the Win32 calls for choosing files, folders and a print target with Qt dialogs. An entry
 * point turns its caller's structure into a request, ask() gets an answer from the installed hook
 * or from a modal QFileDialog, and the result is written back into the caller's structure or
 * buffers. An empty path stands for cancelled all the way through. The hook and the list of
 * running dialogs are shared by the whole process, while the last error is kept per thread.
 */
#include "ui/commdlg.h"

#include "ui/dialog.h"
#include "ui/quit.h"
#include "common_views.h"
#include "view.h"

#include <QFileDialog>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <memory>

// Holds only the chosen path. SHBrowseForFolder allocates it, SHGetPathFromIDList reads it and
// ILFree deletes it.
struct ITEMIDLIST {
    std::u16string path;
};

namespace {

ui::file_dialog_hook g_hook;
// Set to a nonzero value only when the caller's buffer is too small, so a zero after FALSE does
// not tell a cancel from a refused argument.
thread_local DWORD t_last_error = 0;
std::vector<QFileDialog*> g_running_dialogs; // UI thread only

// Reads pairs of zero-terminated strings up to an empty one: "Bitmaps\0*.bmp\0\0" gives one pair,
// ("Bitmaps", "*.bmp"). A null pointer gives an empty list.
std::vector<std::pair<std::u16string, std::u16string>> parse_filter(LPCWSTR f) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    while (f && *f) {
        std::u16string name(f);
        f += name.size() + 1;
        // A name with no pattern after it ends the list and is dropped; stepping further would
        // read past the closing zero.
        if (!*f)
            break;
        std::u16string pattern(f);
        f += pattern.size() + 1;
        out.push_back({name, pattern});
    }
    return out;
}

// Builds Qt's form of the list: ("Images", "*.bmp;*.dib") becomes "Images (*.bmp *.dib)", and the
// entries are joined with ";;".
QString qt_filters(const std::vector<std::pair<std::u16string, std::u16string>>& filters) {
    QStringList parts;
    for (const auto& [name, pattern] : filters)
        parts << ui::detail::to_qt(name) + QStringLiteral(" (") +
                     ui::detail::to_qt(pattern).replace(u';', u' ') + u')';
    return parts.join(QStringLiteral(";;"));
}

// The hook's answer, or what a person chose in the shown dialog.
ui::file_dialog_answer ask(const ui::file_dialog_request& req) {
    // The hook comes before anything that touches Qt, so an answered request builds no widget.
    if (g_hook)
        return g_hook(req);
    if (ui::quit_requested())
        return {};
    ui::attach_ui_thread();
    std::unique_ptr<QFileDialog> dialog = ui::detail::make_file_dialog(req);
    // exec() runs a nested event loop, so end_file_dialogs can be reached while this dialog is up.
    // The raw pointer is listed only for that time and must be gone before the unique_ptr deletes
    // the dialog.
    g_running_dialogs.push_back(dialog.get());
    const int answer = dialog->exec();
    std::erase(g_running_dialogs, dialog.get());
    if (answer != QDialog::Accepted)
        return {};
    return ui::detail::chosen_in(*dialog);
}

// The extension a filter's first pattern names ("*.bmp" gives "bmp"); empty for a wider pattern.
std::u16string filter_extension(const std::u16string& patterns) {
    // Only the part before the first semicolon counts: "*.jpg;*.jpeg" gives "jpg". "*.*" gives
    // nothing, because a wildcard after the dot names no single extension.
    const std::u16string first = patterns.substr(0, patterns.find(u';'));
    if (first.size() < 3 || first.compare(0, 2, u"*.") != 0 ||
        first.find_first_of(u"*?", 2) != std::u16string::npos)
        return {};
    return first.substr(2);
}

// Shared body of the open and save calls. The checks run in a fixed order: complete the name, test
// that it exists or may be replaced, test that it fits, and only then write the path to the
// caller's buffer.
BOOL run_file_dialog(OPENFILENAME* ofn, bool save) {
    t_last_error = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    ui::file_dialog_request req{};
    req.kind = save ? ui::file_dialog_request::save : ui::file_dialog_request::open;
    req.owner = ofn->hwndOwner;
    req.title = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
    req.filters = parse_filter(ofn->lpstrFilter);
    // The caller counts filters from 1 and the request from 0, so 2 becomes 1 here and goes back
    // as 2 below. Zero selects the first filter.
    req.filter_index = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
    req.initial_dir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"";
    // The search stops at nMaxFile, so a buffer without a terminator is not read past its end.
    req.initial_file =
        std::u16string(ofn->lpstrFile, std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, u'\0'));
    req.default_ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : u"";
    req.flags = ofn->Flags;

    const ui::file_dialog_answer answer = ask(req);
    std::u16string chosen = answer.path;
    if (chosen.empty())
        return FALSE;
    // An answer may carry an index outside the list, such as the -1 chosen_in gives for an unknown
    // filter; the requested filter then stands.
    const int filter = answer.filter_index >= 0 && answer.filter_index < static_cast<int>(req.filters.size())
                           ? answer.filter_index
                           : req.filter_index;
    if (!req.filters.empty())
        ofn->nFilterIndex = static_cast<DWORD>(filter + 1);
    std::filesystem::path p(chosen);
    if (save && !req.default_ext.empty() && !p.has_extension()) {
        // A name typed without an extension takes the chosen type's, as the system's dialog gives it,
        // else the first three letters of the default.
        std::u16string extension;
        // The fallback index came from the caller unchecked, so it is tested again before it is
        // used on the list.
        if (filter >= 0 && filter < static_cast<int>(req.filters.size()))
            extension = filter_extension(req.filters[static_cast<std::size_t>(filter)].second);
        if (extension.empty())
            extension = req.default_ext.substr(0, 3);
        // With the filter "*.bmp", "plan" becomes "plan.bmp". With "*.*" and the default "html" it
        // becomes "plan.htm".
        chosen += u"." + extension;
    }
    if (!save && (req.flags & OFN_FILEMUSTEXIST) && !QFileInfo::exists(ui::detail::to_qt(chosen)))
        return FALSE;
    // Asked after the extension is added, so that the question and the test concern the name that
    // will really be returned.
    if (save && (req.flags & OFN_OVERWRITEPROMPT) && QFileInfo::exists(ui::detail::to_qt(chosen))) {
        std::u16string q = chosen + u" already exists.\nDo you want to replace it?";
        if (MessageBox(req.owner, q.c_str(), req.title.empty() ? u"Save As" : req.title.c_str(),
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
    }
    // The caller's buffer holds nMaxFile characters; a longer name is refused, not cut.
    if (chosen.size() + 1 > ofn->nMaxFile) {
        t_last_error = FNERR_BUFFERTOOSMALL;
        // The size includes the terminator: a path of 300 characters reports 301. A one-character
        // buffer has no room for size and zero, so it stays untouched.
        if (ofn->nMaxFile >= 2) {
            // Windows puts the needed size in the first two characters.
            auto need = static_cast<WORD>(std::min<size_t>(chosen.size() + 1, 0xFFFF));
            ofn->lpstrFile[0] = static_cast<WCHAR>(need);
            ofn->lpstrFile[1] = 0;
        }
        return FALSE;
    }
    std::copy(chosen.begin(), chosen.end(), ofn->lpstrFile);
    ofn->lpstrFile[chosen.size()] = 0;
    size_t slash = chosen.find_last_of(u"/\\");
    size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = chosen.find_last_of(u'.');
    // Both offsets index the returned path: for "C:/a/b.txt" they are 5 and 7. Without a dot in
    // the file name the extension offset points at the terminator; a dot in a folder name does not
    // count.
    ofn->nFileOffset = static_cast<WORD>(std::min<size_t>(name, 0xFFFF));
    ofn->nFileExtension = static_cast<WORD>(
        (dot == std::u16string::npos || dot < name) ? chosen.size() : std::min<size_t>(dot + 1, 0xFFFF));
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::u16string title = chosen.substr(name);
        // Unlike the full path, the title is cut to fit, with one place kept for the terminator.
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy_n(title.begin(), n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

// The browser as its callback sees it before it shows: a window that takes the folder to open in.
LRESULT folder_browser_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // A nonzero wp says that lp is a path string; with zero it would be an item list, which is
    // left to the default handling.
    if (msg == BFFM_SETSELECTIONW && wp && lp) {
        if (auto* folder = reinterpret_cast<std::u16string*>(GetWindowLongPtr(h, GWLP_USERDATA)))
            *folder = reinterpret_cast<LPCWSTR>(lp);
        return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// The folder the callback of `bi` chooses to open in, empty when it chooses none.
std::u16string initial_folder_of(const BROWSEINFO& bi) {
    // The static initialiser registers the class once, at the first browse that has a callback;
    // later calls reuse its result.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = folder_browser_proc;
        wc.lpszClassName = u"durvel_folder_browser";
        return RegisterClass(&wc) != 0;
    }();
    std::u16string folder;
    if (!registered)
        return folder;
    HWND browser = CreateWindowEx(0, u"durvel_folder_browser", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    if (!browser)
        return folder;
    // Must be set before the callback runs, since the callback sends its selection from inside
    // that call. The pointer is to a local string, so the window is destroyed before the function
    // returns.
    SetWindowLongPtr(browser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&folder));
    bi.lpfn(browser, BFFM_INITIALIZED, 0, bi.lParam);
    DestroyWindow(browser);
    return folder;
}

} // namespace

namespace ui {
namespace detail {
void end_file_dialogs() {
    // Works on a copy, because the list changes as dialogs finish. The newest is rejected first,
    // as nested exec() loops can only return from the inside out.
    const std::vector<QFileDialog*> running = g_running_dialogs;
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        (*it)->reject();
}
} // namespace detail

void set_file_dialog_hook(file_dialog_hook hook) {
    g_hook = std::move(hook);
}

file_dialog_answer detail::chosen_in(const QFileDialog& dialog) {
    if (dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().first().toStdU16String(),
            static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()))};
}

std::unique_ptr<QFileDialog> detail::make_file_dialog(const file_dialog_request& req) {
    auto dialog = std::make_unique<QFileDialog>(ui::view_of(req.owner), ui::detail::to_qt(req.title));
    switch (req.kind) {
        // Folder requests return early: filters, a file name and the overwrite setting have no
        // part in them.
        case file_dialog_request::folder:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            if (!req.initial_dir.empty())
                dialog->setDirectory(ui::detail::to_qt(req.initial_dir));
            return dialog;
        case file_dialog_request::open:
            dialog->setFileMode(QFileDialog::ExistingFile);
            break;
        case file_dialog_request::save:
        case file_dialog_request::print:
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            break;
    }
    // The overwrite question is asked by the caller, the way the program's own prompts are.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    QString dir = ui::detail::to_qt(req.initial_dir);
    if (!dir.isEmpty())
        dialog->setDirectory(dir);
    if (!req.initial_file.empty())
        dialog->selectFile(ui::detail::to_qt(req.initial_file));
    const QString filters = qt_filters(req.filters);
    if (!filters.isEmpty()) {
        const QStringList list = filters.split(QStringLiteral(";;"));
        dialog->setNameFilters(list);
        if (req.filter_index >= 0 && req.filter_index < list.size())
            dialog->selectNameFilter(list[req.filter_index]);
    }
    return dialog;
}
} // namespace ui

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return run_file_dialog(ofn, false);
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return run_file_dialog(ofn, true);
}
DWORD CommDlgExtendedError() {
    return t_last_error;
}

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* bi) {
    if (!bi)
        return nullptr;
    ui::file_dialog_request req{};
    req.kind = ui::file_dialog_request::folder;
    req.owner = bi->hwndOwner;
    req.title = bi->lpszTitle ? bi->lpszTitle : u"";
    req.flags = bi->ulFlags;
    // Without a callback there is no starting folder, and make_file_dialog leaves the directory as
    // Qt sets it.
    if (bi->lpfn)
        req.initial_dir = initial_folder_of(*bi);
    const std::u16string chosen = ask(req).path;
    if (chosen.empty())
        return nullptr;
    if (bi->pszDisplayName) {
        std::u16string name = std::filesystem::path(chosen).filename().u16string();
        // The display name is cut to MAX_PATH - 1 characters plus the terminator; the full path
        // survives in the returned item.
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::copy_n(name.begin(), n, bi->pszDisplayName);
        bi->pszDisplayName[n] = 0;
    }
    auto id = std::make_unique<ITEMIDLIST>();
    id->path = chosen;
    return id.release(); // handed to the caller, who frees it with ILFree
}

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    if (!pidl || !pszPath)
        return FALSE;
    // The buffer is MAX_PATH characters; a longer path is refused.
    if (pidl->path.size() + 1 > MAX_PATH) {
        pszPath[0] = 0;
        return FALSE;
    }
    std::copy(pidl->path.begin(), pidl->path.end(), pszPath);
    pszPath[pidl->path.size()] = 0;
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE pidl) {
    // Takes ownership back and deletes at the end of the scope; null is accepted and does nothing.
    std::unique_ptr<ITEMIDLIST> gone(pidl);
}

// Printing goes to a PDF file whose name is asked for like a save. A device context is created
// only when PD_RETURNDC is set.
BOOL PrintDlg(PRINTDLG* pd) {
    t_last_error = 0;
    if (!pd)
        return FALSE;
    ui::file_dialog_request req{};
    req.kind = ui::file_dialog_request::print;
    req.owner = pd->hwndOwner;
    req.title = u"Print";
    req.filters = {{u"PDF", u"*.pdf"}};
    req.default_ext = u"pdf";
    req.flags = pd->Flags;
    req.initial_dir = pd->lpstrInitialDir ? pd->lpstrInitialDir : u"";
    std::u16string chosen = ask(req).path;
    if (chosen.empty())
        return FALSE;
    if (!std::filesystem::path(chosen).has_extension())
        chosen += u".pdf";
    pd->nCopies = 1;
    if (pd->Flags & PD_RETURNDC)
        pd->hDC = ui::gdi::create_pdf_dc(chosen);
    return TRUE;
}
