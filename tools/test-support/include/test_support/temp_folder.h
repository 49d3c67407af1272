#pragma once
// A private folder for one test under the system's temporary folder, removed with everything in
// it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class temp_folder {
public:
    // The folder's name starts with `prefix`; path() is empty when it could not be made.
    explicit temp_folder(std::string_view prefix = "durvel");
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::filesystem::path fs_path() const { return path_; }
    // The path of an entry in the folder.
    std::string operator/(std::string_view name) const;

    // Writes a file of the folder with exactly `content`; reads one back whole ("" if missing).
    void put(std::string_view name, std::string_view content) const;
    std::string contents(std::string_view name) const;

private:
    std::string path_;
};

} // namespace test_support
