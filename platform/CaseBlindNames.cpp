#include "platform/CaseBlindNames.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace platform {

namespace {

std::string Folded(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace

std::string PathIgnoringCase(const std::string& folder, const std::string& name) {
    const std::string exact = JoinPath(folder, name);
    if (KindOfEntry(exact) != EntryKind::Missing) {
        return exact;
    }
    std::vector<std::string> entries = NamesInFolder(folder);
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
        if (SameNameIgnoringCase(entry, name)) {
            return JoinPath(folder, entry);
        }
    }
    return exact;
}

std::vector<std::string> NamesDifferingOnlyInCase(const std::string& folder,
                                                  const std::vector<std::string>& names) {
    const std::unordered_set<std::string> exact(names.begin(), names.end());
    std::unordered_set<std::string> folded;
    for (const std::string& name : names) {
        folded.insert(Folded(name));
    }
    std::vector<std::string> twins;
    for (const std::string& entry : NamesInFolder(folder)) {
        if (exact.count(entry) == 0 && folded.count(Folded(entry)) != 0) {
            twins.push_back(entry);
        }
    }
    std::sort(twins.begin(), twins.end());
    return twins;
}

} // namespace platform
