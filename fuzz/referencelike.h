#pragma once

// A LIKE matcher written to be obviously right rather than fast, for the
// differential harness: the pattern becomes a list of items, and the match
// is the textbook table of "items i.. match text j..", filled from the end,
// one row per item: O(items * characters) time whatever the stars. It reads
// UTF-8 with a decoder of its own, so a fault in the engine's decoder shows
// as a difference instead of being shared.
//
// The rules it states:
// - characters are UTF-8 code points; a byte that starts no well-formed
//   sequence is a character of its own (utf8::decode);
// - letters compare by Unicode case folding, except that a non-ASCII letter
//   never folds onto an ASCII one (the Kelvin sign stays itself);
// - '*' any run, '?' any one character, '#' one ASCII digit;
// - '[...]' one character of the set, '[!...]' one not in it, '[]' nothing;
//   'a-z' inside is a range when a member follows the '-', and takes a
//   character whose own, folded or upper-case form lies in it; a range that
//   runs backwards, or a '[' never closed, makes the pattern invalid.

#include <QChar>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva::fuzz::reference {

inline char32_t keepOffAscii(char32_t original, char32_t mapped) {
    return original >= 0x80 && mapped < 0x80 ? original : mapped;
}

inline char32_t fold(char32_t c) {
    if (c > 0x10FFFF)
        return c;
    return keepOffAscii(c, QChar::toCaseFolded(c));
}

inline char32_t upper(char32_t c) {
    if (c > 0x10FFFF)
        return c;
    return keepOffAscii(c, QChar::toUpper(c));
}

struct Item {
    enum class Kind { Star, One, Digit, Letter, Set } kind = Kind::Letter;
    char32_t letter = 0;
    bool negated = false;
    std::vector<char32_t> members;                     // single members of a set
    std::vector<std::pair<char32_t, char32_t>> ranges; // ranges of a set
};

// The Unicode table of well-formed sequences: for each lead byte, how many
// bytes follow and the range the first of them must lie in (the others lie
// in 80..BF). That range is what rules out overlong forms, surrogates and
// code points beyond U+10FFFF.
struct LeadByte {
    int following = -1; // -1: no sequence starts with this byte
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

inline LeadByte leadByte(unsigned char b) {
    if (b <= 0x7F)
        return {0, 0, 0};
    if (b >= 0xC2 && b <= 0xDF)
        return {1};
    if (b == 0xE0)
        return {2, 0xA0, 0xBF};
    if (b == 0xED)
        return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {2};
    if (b == 0xF0)
        return {3, 0x90, 0xBF};
    if (b == 0xF4)
        return {3, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3)
        return {3};
    return {};
}

inline constexpr char32_t kStrayByte = 0x110000;

inline std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const LeadByte lead = leadByte(byte(i));
        bool wellFormed = lead.following >= 0 && utf8.size() - i > std::size_t(lead.following);
        for (int k = 1; wellFormed && k <= lead.following; ++k) {
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            wellFormed = byte(i + std::size_t(k)) >= low && byte(i + std::size_t(k)) <= high;
        }
        if (!wellFormed) {
            out.push_back(kStrayByte + byte(i));
            ++i;
            continue;
        }
        static constexpr unsigned char kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
        char32_t c = byte(i) & kLeadBits[lead.following];
        for (int k = 1; k <= lead.following; ++k)
            c = (c << 6) | (byte(i + std::size_t(k)) & 0x3F);
        out.push_back(c);
        i += std::size_t(lead.following) + 1;
    }
    return out;
}

// nullopt for an invalid pattern.
inline std::optional<std::vector<Item>> parse(std::string_view pattern) {
    const std::vector<char32_t> p = codePoints(pattern);
    std::vector<Item> items;
    for (std::size_t i = 0; i < p.size(); ++i) {
        Item item;
        if (p[i] == '*') {
            item.kind = Item::Kind::Star;
        } else if (p[i] == '?') {
            item.kind = Item::Kind::One;
        } else if (p[i] == '#') {
            item.kind = Item::Kind::Digit;
        } else if (p[i] == '[') {
            std::size_t close = i + 1;
            while (close < p.size() && p[close] != ']')
                ++close;
            if (close == p.size())
                return std::nullopt;
            std::vector<char32_t> inside(p.begin() + std::ptrdiff_t(i) + 1,
                                         p.begin() + std::ptrdiff_t(close));
            i = close;
            if (inside.empty())
                continue;
            item.kind = Item::Kind::Set;
            std::size_t k = 0;
            if (inside[0] == '!') {
                item.negated = true;
                k = 1;
            }
            for (; k < inside.size(); ++k) {
                if (k + 2 < inside.size() && inside[k + 1] == '-') {
                    if (inside[k + 2] < inside[k])
                        return std::nullopt;
                    item.ranges.emplace_back(inside[k], inside[k + 2]);
                    k += 2;
                } else {
                    item.members.push_back(inside[k]);
                }
            }
        } else {
            item.letter = p[i];
        }
        items.push_back(item);
    }
    return items;
}

inline bool takes(const Item& item, char32_t c) {
    switch (item.kind) {
    case Item::Kind::One:
        return true;
    case Item::Kind::Digit:
        return c >= '0' && c <= '9';
    case Item::Kind::Letter:
        return fold(c) == fold(item.letter);
    case Item::Kind::Set: {
        bool in = false;
        for (char32_t m : item.members)
            in = in || fold(c) == fold(m);
        for (auto [low, high] : item.ranges)
            for (char32_t form : {c, fold(c), upper(c)})
                in = in || (form >= low && form <= high);
        return in != item.negated;
    }
    case Item::Kind::Star:
        break;
    }
    return false;
}

// later[j]: items i+1.. match text j..; filled for item i into now, from
// the last item back to the first.
inline bool matches(const std::vector<Item>& items, const std::vector<char32_t>& text) {
    const std::size_t n = text.size();
    std::vector<bool> later(n + 1, false);
    later[n] = true; // no items match the empty rest only
    std::vector<bool> now(n + 1);
    for (std::size_t i = items.size(); i-- > 0;) {
        const Item& item = items[i];
        if (item.kind == Item::Kind::Star) {
            now[n] = later[n];
            for (std::size_t j = n; j-- > 0;)
                now[j] = later[j] || now[j + 1]; // the star takes nothing, or text[j] and more
        } else {
            now[n] = false;
            for (std::size_t j = 0; j < n; ++j)
                now[j] = later[j + 1] && takes(item, text[j]);
        }
        std::swap(now, later);
    }
    return later[0];
}

// nullopt for an invalid pattern, else whether text matches.
inline std::optional<bool> like(std::string_view pattern, std::string_view text) {
    const std::optional<std::vector<Item>> items = parse(pattern);
    if (!items)
        return std::nullopt;
    return matches(*items, codePoints(text));
}

} // namespace tolva::fuzz::reference
