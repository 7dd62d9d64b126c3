#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace recovery {

// An MD5 over bytes given in any number of parts, from the system's library
// (OpenSSL's libcrypto). PAR 2.0 names every file, packet and slice by one.
class Md5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Add(const void* bytes, std::size_t n);
    // Adds n zero bytes.
    void AddZeros(std::uint64_t n);
    // The digest of what was added; the object starts again empty after.
    Digest Finish();
    // The digest of what was added followed by n zero bytes, the object left
    // as it was (a slice's digest from its file's, whose padding it adds).
    Digest DigestWithZeros(std::uint64_t n) const;

    static Digest Of(const void* bytes, std::size_t n);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace recovery
