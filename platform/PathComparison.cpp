// What both systems share of the path rules: when two paths may name one file.
#include "platform/Path.h"

namespace platform {

bool MightBeSameFile(const std::string& a, const std::string& b) {
    if (IsSameFile(a, b)) {
        return true;
    }
    if (!SameNameIgnoringCase(FileNameOf(a), FileNameOf(b))) {
        return false;
    }
    const std::string folderA = FolderOf(a);
    const std::string folderB = FolderOf(b);
    return folderA == folderB || IsSameFile(folderA, folderB);
}

} // namespace platform
