#pragma once

// A LIKE matcher written to be obviously right rather than fast, for the
// differential harness: the pattern becomes a list of items, and the match
// is plain recursion that lets each '*' try every length. Only the table of
// answers already known to fail keeps it from taking exponential time.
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

#include "store/engine/jetutf8.h"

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

inline std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();)
        out.push_back(db::utf8::decode(utf8, i));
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

class Matcher {
public:
    Matcher(const std::vector<Item>& items, std::vector<char32_t> text)
        : m_items(items), m_text(std::move(text)), m_failed((items.size() + 1) * (m_text.size() + 1), false) {
    }

    bool match(std::size_t pi = 0, std::size_t ti = 0) {
        if (m_failed[pi * (m_text.size() + 1) + ti])
            return false;
        bool ok = false;
        if (pi == m_items.size())
            ok = ti == m_text.size();
        else if (m_items[pi].kind == Item::Kind::Star)
            for (std::size_t k = ti; k <= m_text.size() && !ok; ++k)
                ok = match(pi + 1, k);
        else
            ok = ti < m_text.size() && takes(m_items[pi], m_text[ti]) && match(pi + 1, ti + 1);
        if (!ok)
            m_failed[pi * (m_text.size() + 1) + ti] = true;
        return ok;
    }

private:
    const std::vector<Item>& m_items;
    std::vector<char32_t> m_text;
    std::vector<bool> m_failed;
};

// nullopt for an invalid pattern, else whether text matches.
inline std::optional<bool> like(std::string_view pattern, std::string_view text) {
    const std::optional<std::vector<Item>> items = parse(pattern);
    if (!items)
        return std::nullopt;
    return Matcher(*items, codePoints(text)).match();
}

} // namespace tolva::fuzz::reference
