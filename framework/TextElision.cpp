/*
 * Finds by binary search how many characters of a text can stay around an ellipsis within a width.
 * Byte offsets of the character starts keep each cut on a UTF-8 boundary.
 */
#include "framework/TextElision.h"

#include <cstddef>
#include <vector>

namespace {

const std::string kEllipsis = "\xE2\x80\xA6"; // U+2026

// Where each character of a UTF-8 text starts, and its end.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character: "aé" is three bytes and gives 0, 1 and
        // the end, 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace

std::string CTextElision::ElideMiddle(const std::string& text, int width, const Measure& measure) {
    if (text.empty() || measure(text) <= width) {
        return text;
    }
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t count = starts.size() - 1;
    // Keeping 5 characters takes 3 from the front and 2 from the back.
    const auto shortened = [&](std::size_t kept) {
        const std::size_t back = kept / 2;
        const std::size_t front = kept - back;
        return text.substr(0, starts[front]) + kEllipsis + text.substr(starts[count - back]);
    };
    // The most characters kept that still fit; fewer kept is never wider.
    std::size_t low = 0;
    // The whole text is already known not to fit, so at least one character goes.
    std::size_t high = count - 1;
    while (low < high) {
        // Rounded up so that the range shrinks: with low 0 and high 1, rounding down would give 0
        // and loop forever.
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(shortened(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return shortened(low);
}
