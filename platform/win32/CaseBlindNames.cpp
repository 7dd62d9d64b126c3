#include "platform/CaseBlindNames.h"

#include "platform/Path.h"

namespace platform {

// Windows finds a name in whatever case it was created with, and one name in
// two cases is one file.
std::string PathIgnoringCase(const std::string& folder, const std::string& name) {
    return JoinPath(folder, name);
}

std::vector<std::string> NamesDifferingOnlyInCase(const std::string&,
                                                  const std::vector<std::string>&) {
    return {};
}

} // namespace platform
