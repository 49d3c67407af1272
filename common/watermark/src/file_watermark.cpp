/*
 * Hands the path to md5::sign_file and passes on its result.
 */
#include "watermark/file_watermark.h"

#include "md5/file_signature.h"

bool file_watermark::append(const char* path) {
    return md5::sign_file(path);
}
