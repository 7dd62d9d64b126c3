#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace testing_support {

// The separator the tests write into paths: the system's own.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Paths in the tests are UTF-8, as in the program; std::filesystem takes and
// gives them so on every system (its plain string() is the ANSI code page on
// Windows).
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes away. On Windows its path is a Windows one
// (Z:\...\vesk-test-Ab3xYz under Wine).
class TempDir {
public:
    TempDir() {
#ifdef _WIN32
        static const char kChars[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            std::string name = "vesk-test-";
            for (int i = 0; i < 6; ++i) {
                name += kChars[random() % (sizeof kChars - 1)];
            }
            const std::filesystem::path made = std::filesystem::temp_directory_path() / name;
            std::error_code error;
            if (std::filesystem::create_directory(made, error)) {
                m_path = Utf8Of(made);
            }
        }
        if (m_path.empty()) {
            throw std::runtime_error("cannot make a temporary directory");
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        m_path = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(PathOf(m_path), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const {
        return m_path;
    }
    // The path of name inside; a '/' in name is written as the system's separator.
    std::string operator/(const std::string& name) const {
        std::string path = m_path + kSeparator + name;
        std::replace(path.begin() + static_cast<std::ptrdiff_t>(m_path.size()), path.end(), '/',
                     kSeparator);
        return path;
    }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// n bytes that differ from piece to piece and from one offset to the next.
inline std::string PatternBytes(std::size_t n, unsigned seed = 1) {
    std::string bytes(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

} // namespace testing_support
