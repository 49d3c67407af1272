#pragma once
// The setup library's application object: the state the exports set and every setup dialog reads
// (company code, language table, the dialog shown now).

#include "lang/language_table.h"
#include "lang/text_format.h"
#include "ui/afx.h"

#include <string>

class CzuRemoteSetupApp : public CWinApp {
public:
    CzuRemoteSetupApp();
    ~CzuRemoteSetupApp() override;

    // The folder, below the language folder, of the setup library's own language files.
    static constexpr const char* own_language_subfolder = "setup";
    // Fills `table` from the language file of `languageCode` (0: the system language, English when
    // the chosen file is missing) in `folder`'s setup subfolder, then in `folder` for the ids still
    // missing; false when no file was read. The company code is not used.
    static bool LoadLanguageTable(const std::u16string& folder, int companyCode, int languageCode,
                                  lang::language_table& table);
    // What stpOpen does: forgets the dialog shown, keeps the caller's window, codes and folder, marks
    // the library opened, registers the window class of the grid the pages' templates place, and
    // loads the texts; answers whether a language file was read.
    bool Open(const std::u16string& languageFolder, int company, int language, HWND notify);
    // Keeps the code and reloads the texts from the folder given to Open.
    bool SetLanguageCode(int language);

    // The text of an id; an id the table lacks gives "" and is entered with that text.
    CString GetText(int id);
    // A language text used as a format: one integer is substituted, any other '%' shows as it stands.
    CString FormatText(int id, int value);
    // The same with one text substituted.
    CString FormatText(int id, const char16_t* value);

    bool opened = false;
    int companyCode = 0;
    int languageCode = 2;
    int protocolVersion = 0;
    HWND notifyWindow = nullptr;
    CWnd* currentDialog = nullptr;
    lang::language_table texts{lang::language_table::miss::insert_empty};
    std::u16string folder;
};

// The one instance of the library.
CzuRemoteSetupApp& theSetupApp();
