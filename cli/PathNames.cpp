#include "cli/PathNames.h"

#include "platform/Path.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace cli {

std::string StemOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && path.back() == platform::kPathSeparator;
}

std::string WithoutTrailingSeparators(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == platform::kPathSeparator) {
        trimmed.pop_back();
    }
    return trimmed;
}

std::string FolderProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? "does not exist" : std::strerror(errno);
    }
    return S_ISDIR(st.st_mode) ? std::string() : "is not a folder";
}

std::string Printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

} // namespace cli
