#pragma once

#include <cstddef>
#include <string_view>

namespace tolva::db::utf8 {

// Stands for one byte that does not start a well-formed UTF-8 sequence. It
// lies above every Unicode code point, so it equals no letter of a pattern
// and folds to nothing else; '?' still counts it as one character.
constexpr char32_t kInvalidBase = 0x110000;

// Decodes the code point at s[i] and moves i past it. A malformed sequence
// (bad continuation, overlong form, surrogate, beyond U+10FFFF, cut short)
// yields kInvalidBase + its first byte and moves i by one byte, so any bytes
// at all can be walked without reading past the end.
inline char32_t decode(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const std::size_t left = s.size() - i;
    auto cont = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]) ^ 0x80u; };
    char32_t c = 0;
    std::size_t len = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && cont(1) < 0x40) {
        c = (char32_t(b0 & 0x1F) << 6) | cont(1);
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && cont(1) < 0x40 && cont(2) < 0x40) {
        c = (char32_t(b0 & 0x0F) << 12) | (char32_t(cont(1)) << 6) | cont(2);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF))
            len = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && cont(1) < 0x40 && cont(2) < 0x40 && cont(3) < 0x40) {
        c = (char32_t(b0 & 0x07) << 18) | (char32_t(cont(1)) << 12) | (char32_t(cont(2)) << 6) | cont(3);
        if (c >= 0x10000 && c <= 0x10FFFF)
            len = 4;
    }
    if (len == 0) {
        ++i;
        return kInvalidBase + b0;
    }
    i += len;
    return c;
}

} // namespace tolva::db::utf8
