#include "platform/CaseBlindNames.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>
#include <time.h>

namespace platform {

namespace {

std::string Folded(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// The last folder listed, by folded name: an unpack looks up every piece of
// an archive of thousands, most of them missing from a folder of thousands
// more, and reads the folder again only when it has changed. A folder's times
// are kept in coarse ticks, so a change in the tick of the listing could go
// unseen: a folder changed less than two seconds before it was listed is read
// again each time.
struct Listing {
    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};
    bool settled = false; // unchanged for two seconds when it was listed
    std::unordered_map<std::string, std::string> firstByFolded; // the first in byte order
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

const Listing* ListingOf(const std::string& folder) {
    thread_local Listing last;
    thread_local bool filled = false;
    // JoinPath("", name) names name in the root.
    const std::string listed = folder.empty() ? "/" : folder;
    struct stat info {};
    if (::stat(listed.c_str(), &info) != 0) {
        return nullptr;
    }
    if (filled && last.settled && last.folder == listed && last.device == info.st_dev &&
        last.inode == info.st_ino && SameTime(last.changed, info.st_ctim) &&
        SameTime(last.modified, info.st_mtim)) {
        return &last;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = std::max(info.st_ctim.tv_sec, info.st_mtim.tv_sec) + 2 <= now.tv_sec;
    last = Listing{listed, info.st_dev, info.st_ino, info.st_ctim, info.st_mtim, settled, {}};
    for (const std::string& entry : NamesInFolder(listed)) {
        auto [at, added] = last.firstByFolded.emplace(Folded(entry), entry);
        if (!added && entry < at->second) {
            at->second = entry;
        }
    }
    filled = true;
    return &last;
}

} // namespace

std::string PathIgnoringCase(const std::string& folder, const std::string& name) {
    const std::string exact = JoinPath(folder, name);
    if (KindOfEntry(exact) != EntryKind::Missing) {
        return exact;
    }
    const Listing* listing = ListingOf(folder);
    if (listing == nullptr) {
        return exact;
    }
    const auto found = listing->firstByFolded.find(Folded(name));
    return found == listing->firstByFolded.end() ? exact : JoinPath(folder, found->second);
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
