/*
 * Computes SHA-256 through Windows' bcrypt, with one provider shared by the process and one hash
 * handle owned by each object. The handle is made by the first Add, and copying an object
 * duplicates the running hash, so both can go on separately. A failure to open, create, duplicate
 * or finish is thrown as std::bad_alloc.
 */
#include "platform/Sha256.h"

#include <climits>
#include <new>

#include <windows.h>

#include <bcrypt.h>

namespace platform {

namespace {

// One provider for every hash of the process, opened on first use.
BCRYPT_ALG_HANDLE Algorithm() {
    // Initialised once, even when threads race here; a failed open is kept as null, so every later
    // call throws too.
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(
                ::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
            opened = nullptr;
        }
        return opened;
    }();
    if (algorithm == nullptr) {
        throw std::bad_alloc();
    }
    return algorithm;
}

constexpr ULONG kDigestBytes = 32;

} // namespace

// No handle until the first use: a hash made and never fed (a program's
// start makes some) loads no bcrypt.
struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCRYPT_HASH_HANDLE Get() {
        if (hash == nullptr &&
            !BCRYPT_SUCCESS(::BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, 0))) {
            hash = nullptr;
            throw std::bad_alloc();
        }
        return hash;
    }
    ~State() {
        if (hash != nullptr) {
            ::BCryptDestroyHash(hash);
        }
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

Sha256::Sha256(const Sha256& other) : m_state(std::make_unique<State>()) {
    if (other.m_state->hash != nullptr &&
        !BCRYPT_SUCCESS(
            ::BCryptDuplicateHash(other.m_state->hash, &m_state->hash, nullptr, 0, 0))) {
        // m_state is already built, so its destructor runs after the throw and must find no handle
        // to destroy.
        m_state->hash = nullptr;
        throw std::bad_alloc();
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        BCRYPT_HASH_HANDLE copy = nullptr;
        // Duplicated before the old handle is destroyed, so a throw leaves this object as it was.
        // An unfed other leaves copy null, which resets this one.
        if (other.m_state->hash != nullptr &&
            !BCRYPT_SUCCESS(::BCryptDuplicateHash(other.m_state->hash, &copy, nullptr, 0, 0))) {
            throw std::bad_alloc();
        }
        if (m_state->hash != nullptr) {
            ::BCryptDestroyHash(m_state->hash);
        }
        m_state->hash = copy;
    }
    return *this;
}

void Sha256::Add(const void* bytes, std::size_t n) {
    // BCryptHashData takes a 32-bit count and a pointer it does not write through.
    auto* at = static_cast<PUCHAR>(const_cast<void*>(bytes));
    BCRYPT_HASH_HANDLE hash = m_state->Get();
    while (n > 0) {
        // 5,000,000,000 bytes go in as 2,147,483,647 twice and then 705,032,706.
        const ULONG part = n > ULONG_MAX / 2 ? ULONG_MAX / 2 : static_cast<ULONG>(n);
        ::BCryptHashData(hash, at, part, 0);
        at += part;
        n -= part;
    }
}

std::string Sha256::HexDigest() const {
    // Finishing uses up a handle, so a copy is finished and this hash can still be fed. An unfed
    // one gives the digest of empty input.
    Sha256 copy(*this);
    UCHAR digest[kDigestBytes];
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(copy.m_state->Get(), digest, kDigestBytes, 0))) {
        throw std::bad_alloc();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (UCHAR byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

} // namespace platform
