/*
 * Takes paths and names apart as plain text and asks the platform layer about folders, roots and
 * separators; the functions share no state and the strings they return are new ones.
 */
#include "cli/PathNames.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>

namespace cli {

std::string StemOf(const std::string& name) {
    auto dot = name.rfind('.');
    // "a.tar.gz" gives "a.tar"; ".rc" comes back whole, since cutting there would leave an empty
    // stem.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsDirectory(const std::string& path) {
    return platform::IsFolder(path);
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && platform::IsSeparator(path.back());
}

std::string WithoutTrailingSeparators(const std::string& path) {
    std::string trimmed = path;
    // At least 1, so that a path of separators alone never shrinks to nothing: with a root of 1,
    // "/a//" becomes "/a".
    const std::string::size_type root =
        std::max<std::string::size_type>(platform::RootLength(path), 1);
    while (trimmed.size() > root && platform::IsSeparator(trimmed.back())) {
        trimmed.pop_back();
    }
    return trimmed;
}

std::string FolderProblem(const std::string& path) {
    std::string reason;
    switch (platform::LookUpFolder(path, &reason)) {
    case platform::FolderLookup::Folder:
        return {};
    case platform::FolderLookup::NotAFolder:
        return "is not a folder";
    case platform::FolderLookup::Missing:
        return "does not exist";
    case platform::FolderLookup::Unreadable:
        break;
    }
    return reason;
}

std::string Printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass
        // as below 0x20 and UTF-8 letters would turn into '?'.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

} // namespace cli
