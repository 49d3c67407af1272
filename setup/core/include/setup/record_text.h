#pragma once
// Texts in a record's fixed 8-bit fields: read no further than the field, written cut to leave room
// for the terminating zero, never in the middle of a character.

#include "ui/afx.h"

#include <cstddef>
#include <string>

// The field's text up to its first zero or its end.
CString ReadRecordText(const char* field, std::size_t size);
// The 8-bit form of a text, as the fields hold it.
std::string RecordTextBytes(const CString& text);
// At most size - 1 bytes of the text, the rest of the field zero.
void WriteRecordText(char* field, std::size_t size, const CString& text);
// As WriteRecordText, unless the text is still `shown`, what the field read as: a text nobody edited
// keeps its bytes, also in an 8-bit code other than UTF-8.
void WriteRecordTextIfEdited(char* field, std::size_t size, const CString& text, const CString& shown);
// At most `size` bytes of the text: a text that fills the field has no terminating zero.
void WriteRecordTextFilling(char* field, std::size_t size, const CString& text);
// How many of the text's characters a field of `size` bytes holds whole.
std::size_t RecordTextFit(const CString& text, std::size_t size);
