#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace platform {

// The library is set up by the first hash that takes a byte or gives a
// digest, not by every object made: a program that holds hashes it may never
// use (the window's engine, before any run) starts without it.
struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }

    static std::unique_ptr<State> Started() {
        auto state = std::make_unique<State>();
        if (state->context == nullptr ||
            EVP_DigestInit_ex(state->context, EVP_sha256(), nullptr) != 1) {
            throw std::bad_alloc();
        }
        return state;
    }
    static std::unique_ptr<State> CopyOf(const State& other) {
        auto state = std::make_unique<State>();
        if (state->context == nullptr || EVP_MD_CTX_copy_ex(state->context, other.context) != 1) {
            throw std::bad_alloc();
        }
        return state;
    }
};

Sha256::Sha256() = default;

Sha256::~Sha256() = default;

Sha256::Sha256(const Sha256& other) {
    if (other.m_state) {
        m_state = State::CopyOf(*other.m_state);
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this == &other) {
        return *this;
    }
    if (!other.m_state) {
        m_state.reset(); // nothing added: as new
    } else if (!m_state) {
        m_state = State::CopyOf(*other.m_state);
    } else if (EVP_MD_CTX_copy_ex(m_state->context, other.m_state->context) != 1) {
        throw std::bad_alloc();
    }
    return *this;
}

void Sha256::Add(const void* bytes, std::size_t n) {
    if (!m_state) {
        m_state = State::Started();
    }
    EVP_DigestUpdate(m_state->context, bytes, n);
}

std::string Sha256::HexDigest() const {
    const std::unique_ptr<State> copy = m_state ? State::CopyOf(*m_state) : State::Started();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(copy->context, digest, &length);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace platform
