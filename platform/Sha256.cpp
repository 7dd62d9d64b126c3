#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace platform {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    if (m_state->context == nullptr ||
        EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() = default;

Sha256::Sha256(const Sha256& other) : m_state(std::make_unique<State>()) {
    if (m_state->context == nullptr ||
        EVP_MD_CTX_copy_ex(m_state->context, other.m_state->context) != 1) {
        throw std::bad_alloc();
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other && EVP_MD_CTX_copy_ex(m_state->context, other.m_state->context) != 1) {
        throw std::bad_alloc();
    }
    return *this;
}

void Sha256::Add(const void* bytes, std::size_t n) {
    EVP_DigestUpdate(m_state->context, bytes, n);
}

std::string Sha256::HexDigest() const {
    Sha256 copy(*this);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(copy.m_state->context, digest, &length);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace platform
