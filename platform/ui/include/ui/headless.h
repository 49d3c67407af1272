#pragma once
// Running without a person at the screen: the offscreen platform, message boxes answered and told on
// standard error, and the runtime folder Qt asks for.

#include "ui/dialog.h"

#include <string>

#pragma GCC visibility push(default)

namespace ui {

// True when windows are drawn without a display (Qt's offscreen or minimal platform).
bool headless();

// The answer a headless run gives a message box of `type`: its default button, except that a box
// asking to retry is cancelled, so nothing is retried without end.
int headless_answer(UINT type);

// One line of standard error for an answered box: `PROGRAM: "TEXT" [KIND] -> ANSWER`, the kind being
// the box's icon (error, question, warning, information, none).
std::string answered_box_line(const std::string& program, const std::u16string& text, UINT type, int answer);

// Answers every message box of the process with headless_answer and prints its line, so whoever
// reads the output knows what the program asked and what it was told.
void answer_message_boxes_on_stderr(const std::string& program);

// Sets XDG_RUNTIME_DIR, when it is not set, to the private folder Qt would fall back to
// (/tmp/runtime-USER id), so Qt has no cause to warn about it. Call before QApplication is made.
void ensure_runtime_folder();

} // namespace ui

#pragma GCC visibility pop
