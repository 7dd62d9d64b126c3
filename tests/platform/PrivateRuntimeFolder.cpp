// Compiled into every test program of the file layer and the engine: the
// locks that keep two runs off one archive go into a runtime folder of the
// program's own, never into the user's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() {
        std::error_code error;
#ifdef _WIN32
        const auto id = std::to_string(::_getpid());
#else
        const auto id = std::to_string(::getpid());
#endif
        m_folder = std::filesystem::temp_directory_path(error) / ("vesk-test-runtime-" + id);
        std::filesystem::remove_all(m_folder, error);
        if (!std::filesystem::create_directory(m_folder, error)) {
            m_folder.clear();
            return;
        }
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
#ifdef _WIN32
        ::_putenv_s("LOCALAPPDATA", m_folder.string().c_str());
#else
        ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
#endif
    }
    ~PrivateRuntimeFolder() {
        if (!m_folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::filesystem::path m_folder;
};

const PrivateRuntimeFolder g_runtimeFolder;

} // namespace
