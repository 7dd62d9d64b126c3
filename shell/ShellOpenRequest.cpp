/*
 * Packs a path into a length-prefixed byte string and unpacks it again. A receiver calls Size on
 * what has arrived until it names a total, gathers that many bytes and passes exactly those to
 * Decode, which checks the path again because the bytes come from another process.
 */
#include "shell/ShellOpenRequest.h"

#include <cstdint>

bool CShellOpenRequest::IsAbsolute(std::string_view path) {
#ifdef _WIN32
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' &&
            (path[2] == '\\' || path[2] == '/')) ||
           (path.size() >= 3 && path[0] == '\\' && path[1] == '\\');
#else
    return path.starts_with('/');
#endif
}

std::optional<std::string> CShellOpenRequest::Encode(std::string_view path) {
    if (!IsAbsolute(path) || path.size() > kMaxPathBytes ||
        path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto length = static_cast<std::uint32_t>(path.size());
    std::string request;
    // Highest byte first: a path of 300 bytes gives 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) {
        request += static_cast<char>((length >> shift) & 0xFF);
    }
    request += path;
    return request;
}

std::optional<std::size_t> CShellOpenRequest::Size(std::string_view buffer) {
    if (buffer.size() < kLengthBytes) {
        return 0;
    }
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        // Where char is signed, a byte from 0x80 up would without the cast turn negative and set
        // all higher bits.
        length = (length << 8) | static_cast<unsigned char>(buffer[i]);
    }
    if (length == 0 || length > kMaxPathBytes) {
        return std::nullopt;
    }
    return kLengthBytes + length;
}

std::optional<std::string> CShellOpenRequest::Decode(std::string_view request) {
    const std::optional<std::size_t> size = Size(request);
    // An empty request has Size 0, equal to its own length; without the zero test substr would
    // start past its end and throw.
    if (!size || *size == 0 || *size != request.size()) {
        return std::nullopt;
    }
    const std::string_view path = request.substr(kLengthBytes);
    if (!IsAbsolute(path) || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(path);
}
