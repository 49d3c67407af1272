#pragma once
// Appends the watermark to a closed AVI file: the 64-byte trailer with the file's digest, the same
// the network library's backup writer appends, so the backup player can check either file.

class file_watermark {
public:
    // True when the whole trailer was written; false when the file cannot be read or updated.
    bool append(const char* path);
};
