#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// A SHA-256 over bytes given in any number of parts, from the system's
// library (OpenSSL's libcrypto on Linux, CNG's bcrypt on Windows, with the
// processor's SHA instructions where they have them). Copying takes the state
// as it is, so a caller can keep it at a point and go back to it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);

    void Add(const void* bytes, std::size_t n);
    // The digest of what was added so far, as 64 lower-case hexadecimal
    // digits; adding may go on after.
    std::string HexDigest() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
