#pragma once
// What several of the main dialog's command files share: the texts shown for a recorder's refusal
// codes and the setup library's open dialog.

#include "win/windef.h"

#include <string>

namespace maindlg {

// The text id for a refusal code that playback, archive download and remote setup explain the same
// way (1014, 1018 and 1034 to 1038); 0 for any other code.
UINT recorder_error_text(int code);

// A text of the language table; edition 71 shows its own product name in the texts that name ours.
std::u16string edition_text(UINT text_id, WORD company_code);

// Whether a typed name can become an AVI file name in the save folder: no separator, "..", or
// control character, and room for it in the recorder SDK's 256-byte field.
bool archive_file_name_usable(const std::u16string& name);

// The setup library's dialog shown now, null when none.
HWND open_setup_window();
// Ends the setup library's open dialog as cancelled, and any box it holds open over it.
void close_setup_window();

} // namespace maindlg
