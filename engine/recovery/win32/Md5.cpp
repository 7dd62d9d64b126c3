// MD5 from the system on Windows: CNG's bcrypt, as the SHA-256 is.
#include "engine/recovery/Md5.h"

#include <climits>
#include <stdexcept>

#include <windows.h>

#include <bcrypt.h>

namespace recovery {
namespace {

// One provider for every hash of the process, opened on first use.
BCRYPT_ALG_HANDLE Algorithm() {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(
                ::BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
            opened = nullptr;
        return opened;
    }();
    if (algorithm == nullptr)
        throw std::runtime_error("the system's MD5 (CNG) could not be set up");
    return algorithm;
}

BCRYPT_HASH_HANDLE NewHash() {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("the system's MD5 (CNG) could not be set up");
    return hash;
}

} // namespace

struct Md5::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr)
            ::BCryptDestroyHash(hash);
    }
};

Md5::Md5() : m_state(std::make_unique<State>()) {
    m_state->hash = NewHash();
}

Md5::~Md5() = default;

void Md5::Add(const void* bytes, std::size_t n) {
    // BCryptHashData takes a 32-bit count and a pointer it does not write through.
    auto* at = static_cast<PUCHAR>(const_cast<void*>(bytes));
    while (n > 0) {
        const ULONG part = n > ULONG_MAX / 2 ? ULONG_MAX / 2 : static_cast<ULONG>(n);
        ::BCryptHashData(m_state->hash, at, part, 0);
        at += part;
        n -= part;
    }
}

void Md5::AddZeros(std::uint64_t n) {
    static const std::uint8_t zeros[4096] = {};
    while (n != 0) {
        const std::size_t part = n < sizeof zeros ? static_cast<std::size_t>(n) : sizeof zeros;
        Add(zeros, part);
        n -= part;
    }
}

Md5::Digest Md5::Finish() {
    Digest digest{};
    ::BCryptFinishHash(m_state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    // A finished CNG hash takes no more data: start a new one.
    ::BCryptDestroyHash(m_state->hash);
    m_state->hash = nullptr;
    m_state->hash = NewHash();
    return digest;
}

Md5::Digest Md5::DigestWithZeros(std::uint64_t n) const {
    Md5 copy;
    ::BCryptDestroyHash(copy.m_state->hash);
    copy.m_state->hash = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptDuplicateHash(m_state->hash, &copy.m_state->hash, nullptr, 0, 0)))
        throw std::runtime_error("the system's MD5 (CNG) could not copy its state");
    copy.AddZeros(n);
    return copy.Finish();
}

Md5::Digest Md5::Of(const void* bytes, std::size_t n) {
    Md5 md5;
    md5.Add(bytes, n);
    return md5.Finish();
}

} // namespace recovery
