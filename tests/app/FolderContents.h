#pragma once

#include "TempDir.h"

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

// What a folder holds as a user would look at it: each file's bytes, where
// each link points, and which entries are folders or FIFOs. A temporary left
// behind shows as one more entry.
using FolderContents = std::map<std::string, std::string>;

inline FolderContents Contents(const std::string& folder) {
    FolderContents contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const auto status = entry.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            contents[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (std::filesystem::is_directory(status)) {
            contents[name] = "a folder";
        } else if (std::filesystem::is_fifo(status)) {
            contents[name] = "a FIFO";
        } else {
            contents[name] = ReadBytes(entry.path().string());
        }
    }
    return contents;
}

} // namespace testing_support
