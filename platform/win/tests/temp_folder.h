/*
 * Ties a uniquely named directory to an object's lifetime; copying is disabled so that two objects
 * never delete the same folder.
 */
#pragma once
// A private folder for one test, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

class temp_folder {
public:
    temp_folder() {
        // mkdtemp fills in the X characters in place, so it needs a writable string. If it fails,
        // m_path stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "durvel-win-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
    }
    ~temp_folder() {
        // With an error_code a failed removal is not thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
