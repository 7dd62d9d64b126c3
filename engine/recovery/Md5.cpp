/*
 * Feeds bytes to a libcrypto digest context, which each object holds from constructor to
 * destructor, and reads digests out of it.
 */
#include "engine/recovery/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace recovery {

struct Md5::State {
    EVP_MD_CTX* context = nullptr;
};

Md5::Md5() : m_state(std::make_unique<State>()) {
    m_state->context = EVP_MD_CTX_new();
    if (m_state->context == nullptr || EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("the system's MD5 (libcrypto) could not be set up");
}

// Defined here, where State is a complete type, as the unique_ptr needs to delete it.
Md5::~Md5() {
    EVP_MD_CTX_free(m_state->context);
}

void Md5::Add(const void* bytes, std::size_t n) {
    if (n != 0)
        EVP_DigestUpdate(m_state->context, bytes, n);
}

void Md5::AddZeros(std::uint64_t n) {
    static const std::uint8_t zeros[4096] = {};
    // 10000 zeros go in as 4096, 4096 and 1808.
    while (n != 0) {
        const std::size_t part = n < sizeof zeros ? static_cast<std::size_t>(n) : sizeof zeros;
        Add(zeros, part);
        n -= part;
    }
}

Md5::Digest Md5::Finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
    // A finished context takes no more bytes until it is set up again.
    EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr);
    return digest;
}

Md5::Digest Md5::DigestWithZeros(std::uint64_t n) const {
    // Finishing ends a context, so the zeros and the finish go to a copy and this object can go on
    // adding.
    Md5 copy;
    if (EVP_MD_CTX_copy_ex(copy.m_state->context, m_state->context) != 1)
        throw std::runtime_error("the system's MD5 (libcrypto) could not copy its state");
    copy.AddZeros(n);
    return copy.Finish();
}

Md5::Digest Md5::Of(const void* bytes, std::size_t n) {
    Md5 md5;
    md5.Add(bytes, n);
    return md5.Finish();
}

} // namespace recovery
