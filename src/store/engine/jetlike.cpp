#include "store/engine/jetlike.h"

#include "store/engine/jetutf8.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tolva::db {

namespace {

struct AsciiTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
    AsciiTables() {
        for (int c = 0; c < 256; ++c) {
            lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
    }
};
const AsciiTables kAscii;

// A non-ASCII code point keeps its own identity when Unicode would fold it
// onto ASCII (the Kelvin sign, the long s, the dotted capital I): ASCII text
// then compares exactly as SQLite's NOCASE does, which index ranges rely on.
char32_t guarded(char32_t original, char32_t mapped) {
    return mapped < 0x80 ? original : mapped;
}

// Two-byte UTF-8 covers Latin-1 and the Latin, Greek and Cyrillic blocks,
// where nearly all non-ASCII text of names lives: those folds are looked up.
struct TwoByteFolds {
    std::array<char32_t, 0x800> fold{};
    TwoByteFolds() {
        for (char32_t c = 0; c < 0x800; ++c)
            fold[c] = c < 0x80 ? kAscii.lower[c] : guarded(c, QChar::toCaseFolded(c));
    }
};
const TwoByteFolds kTwoByte;

char32_t upperCase(char32_t c) {
    if (c < 0x80)
        return kAscii.upper[c];
    if (c > 0x10FFFF)
        return c;
    return guarded(c, QChar::toUpper(c));
}

inline bool foldedEqualAscii(const unsigned char* text, const char* lowerLiteral, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        if (kAscii.lower[text[k]] != static_cast<unsigned char>(lowerLiteral[k]))
            return false;
    }
    return true;
}

// Case-folded search for an ASCII needle. Bytes of multi-byte characters are
// all >= 0x80 and so never equal a needle byte, which makes the byte-wise
// search exact on UTF-8. Candidates for the first byte are found eight bytes
// at a time; a letter is found in both cases at once, since b | 0x20 equals
// a lower-case letter exactly when b is that letter in either case.
bool containsAscii(std::string_view text, const std::string& needle) {
    const std::size_t n = needle.size();
    if (text.size() < n)
        return false;
    if (n == 0)
        return true;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t candidates = text.size() - n + 1; // positions where the needle fits
    const auto first = static_cast<unsigned char>(needle[0]);
    const bool letter = first >= 'a' && first <= 'z';
    const unsigned char caseBit = letter ? 0x20 : 0x00;
    const char* rest = needle.data() + 1;
    const std::size_t restLen = n - 1;

    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t firstBytes = kOnes * first;
    const std::uint64_t caseBits = kOnes * caseBit;
    std::size_t i = 0;
    for (; i + 8 <= candidates; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, t + i, sizeof word);
        const std::uint64_t diff = (word | caseBits) ^ firstBytes;
        std::uint64_t hits = (diff - kOnes) & ~diff & kHighs; // high bit set where a byte of diff is 0
        while (hits) {
            // The lowest flagged byte is always a true zero of diff; any
            // higher flag may be a borrow artefact, which the check rules out.
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(hits) >> 3);
            if ((t[at] | caseBit) == first && foldedEqualAscii(t + at + 1, rest, restLen))
                return true;
            hits &= hits - 1;
        }
    }
    for (; i < candidates; ++i) {
        if ((t[i] | caseBit) == first && foldedEqualAscii(t + i + 1, rest, restLen))
            return true;
    }
    return false;
}

bool isAsciiDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

char32_t foldCase(char32_t c) {
    if (c < 0x800)
        return kTwoByte.fold[c];
    if (c > 0x10FFFF)
        return c;
    return guarded(c, QChar::toCaseFolded(c));
}

struct JetPattern::Element {
    enum class Kind : unsigned char { Star, AnyChar, Digit, Literal, Set };
    Kind kind = Kind::Literal;
    bool negated = false; // Set: '[!...]'
    char32_t ch = 0;      // Literal: folded
    std::uint32_t setBegin = 0;
    std::uint32_t setEnd = 0;
};

struct JetPattern::SetItem {
    char32_t low = 0; // a single member is stored folded, with low == high
    char32_t high = 0;
    bool range = false; // a range keeps its bounds as written
};

// The elements between two stars (or an end of the pattern and a star).
struct JetPattern::Segment {
    std::uint32_t begin = 0; // element index
    std::uint32_t end = 0;
};

JetPattern::JetPattern() = default;
JetPattern::~JetPattern() = default;
JetPattern::JetPattern(const JetPattern&) = default;
JetPattern::JetPattern(JetPattern&&) noexcept = default;
JetPattern& JetPattern::operator=(const JetPattern&) = default;
JetPattern& JetPattern::operator=(JetPattern&&) noexcept = default;

std::optional<JetPattern> JetPattern::compile(std::string_view utf8Pattern, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<JetPattern> {
        if (error)
            *error = QStringLiteral("Invalid pattern string: ") + why;
        return std::nullopt;
    };
    JetPattern p;
    std::size_t i = 0;
    while (i < utf8Pattern.size()) {
        const char32_t c = utf8::decode(utf8Pattern, i);
        Element e;
        if (c == '*') {
            if (!p.m_elements.empty() && p.m_elements.back().kind == Element::Kind::Star)
                continue; // a run of stars is one star
            e.kind = Element::Kind::Star;
        } else if (c == '?') {
            e.kind = Element::Kind::AnyChar;
        } else if (c == '#') {
            e.kind = Element::Kind::Digit;
        } else if (c == '[') {
            std::vector<char32_t> members;
            bool closed = false;
            while (i < utf8Pattern.size()) {
                const char32_t m = utf8::decode(utf8Pattern, i);
                if (m == ']') {
                    closed = true;
                    break;
                }
                members.push_back(m);
            }
            if (!closed)
                return fail(QStringLiteral("'[' without a closing ']'"));
            if (members.empty())
                continue; // "[]" stands for the zero-length string
            e.kind = Element::Kind::Set;
            std::size_t k = 0;
            if (members[0] == '!') {
                e.negated = true;
                k = 1;
            }
            e.setBegin = static_cast<std::uint32_t>(p.m_setItems.size());
            for (; k < members.size(); ++k) {
                SetItem item;
                // A '-' first or last in the list stands for itself.
                if (k + 2 < members.size() && members[k + 1] == '-') {
                    item.low = members[k];
                    item.high = members[k + 2];
                    item.range = true;
                    if (item.high < item.low)
                        return fail(
                            QStringLiteral("the range '%1-%2' runs backwards")
                                .arg(QString::fromUcs4(&item.low, 1), QString::fromUcs4(&item.high, 1)));
                    k += 2;
                } else {
                    item.low = item.high = foldCase(members[k]);
                }
                p.m_setItems.push_back(item);
            }
            e.setEnd = static_cast<std::uint32_t>(p.m_setItems.size());
        } else {
            e.kind = Element::Kind::Literal;
            e.ch = foldCase(c);
        }
        p.m_elements.push_back(e);
    }

    const auto& el = p.m_elements;
    for (const Element& e : el) {
        if (e.kind != Element::Kind::Literal || e.ch == 0 || e.ch >= 0x80)
            break;
        p.m_asciiPrefix.push_back(static_cast<char>(e.ch));
    }

    // Recognise the shapes the program uses most: "*word*", "word*", "*word"
    // and a plain word, with an ASCII word.
    std::size_t first = 0;
    std::size_t last = el.size();
    const bool leadingStar = !el.empty() && el.front().kind == Element::Kind::Star;
    const bool trailingStar = el.size() > (leadingStar ? 1u : 0u) && el.back().kind == Element::Kind::Star;
    if (leadingStar)
        ++first;
    if (trailingStar)
        --last;
    p.m_plainWord = std::all_of(el.begin() + static_cast<std::ptrdiff_t>(first),
                                el.begin() + static_cast<std::ptrdiff_t>(std::max(first, last)),
                                [](const Element& e) { return e.kind == Element::Kind::Literal; });
    bool plainAscii = true;
    std::string literal;
    for (std::size_t k = first; k < last && plainAscii; ++k) {
        plainAscii = el[k].kind == Element::Kind::Literal && el[k].ch < 0x80;
        literal.push_back(static_cast<char>(el[k].ch));
    }
    if (plainAscii) {
        p.m_literal = std::move(literal);
        if (el.empty())
            p.m_shape = Shape::Empty;
        else if (leadingStar && first >= last)
            p.m_shape = Shape::AnyText;
        else if (leadingStar && trailingStar)
            p.m_shape = Shape::Contains;
        else if (leadingStar)
            p.m_shape = Shape::Suffix;
        else if (trailingStar)
            p.m_shape = Shape::Prefix;
        else
            p.m_shape = Shape::Exact;
    }
    // A long word is left to the general matcher, which reads the text
    // once; the byte search tries the whole word at each place its first
    // letter stands.
    constexpr std::size_t kLongestSearchedWord = 64;
    if (p.m_shape == Shape::Contains && p.m_literal.size() > kLongestSearchedWord)
        p.m_shape = Shape::General;
    if (p.m_shape == Shape::General)
        p.splitIntoSegments();
    return p;
}

std::optional<NocaseRange> nocaseRange(const QString& pattern) {
    const QByteArray utf8 = pattern.toUtf8();
    const std::optional<JetPattern> compiled =
        JetPattern::compile(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!compiled || compiled->asciiPrefix().empty())
        return std::nullopt;
    const QString low = QString::fromLatin1(compiled->asciiPrefix());
    char16_t next = low.back().unicode() + 1; // after DEL comes U+0080, above every ASCII text
    if (next >= u'A' && next <= u'Z')
        next = u'['; // after '@': no lower-cased text holds a capital
    return NocaseRange{low, low.chopped(1) + QChar(next)};
}

std::vector<std::string> JetPattern::asciiRuns() const {
    std::vector<std::string> runs;
    std::string run;
    for (const Element& e : m_elements) {
        if (e.kind == Element::Kind::Literal && e.ch != 0 && e.ch < 0x80) {
            run.push_back(static_cast<char>(e.ch));
            continue;
        }
        if (!run.empty())
            runs.push_back(std::move(run));
        run.clear();
    }
    if (!run.empty())
        runs.push_back(std::move(run));
    return runs;
}

bool JetPattern::matches(std::string_view text) const {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = m_literal.size();
    switch (m_shape) {
    case Shape::Empty:
        return text.empty();
    case Shape::AnyText:
        return true;
    case Shape::Exact:
        return text.size() == n && foldedEqualAscii(t, m_literal.data(), n);
    case Shape::Prefix:
        return text.size() >= n && foldedEqualAscii(t, m_literal.data(), n);
    case Shape::Suffix:
        // ASCII bytes never continue a multi-byte character, so a match of
        // the last n bytes is a match of the last n characters.
        return text.size() >= n && foldedEqualAscii(t + text.size() - n, m_literal.data(), n);
    case Shape::Contains:
        return containsAscii(text, m_literal);
    case Shape::General:
        break;
    }
    return matchesGeneral(text);
}

bool JetPattern::elementMatches(const Element& e, char32_t c) const {
    switch (e.kind) {
    case Element::Kind::AnyChar:
        return true;
    case Element::Kind::Digit:
        return isAsciiDigit(c);
    case Element::Kind::Literal:
        return foldCase(c) == e.ch;
    case Element::Kind::Set: {
        const char32_t folded = foldCase(c);
        bool inSet = false;
        for (std::uint32_t k = e.setBegin; k < e.setEnd && !inSet; ++k) {
            const SetItem& item = m_setItems[k];
            if (!item.range) {
                inSet = folded == item.low;
            } else {
                auto within = [&item](char32_t x) { return x >= item.low && x <= item.high; };
                inSet = within(c) || within(folded) || within(upperCase(c));
            }
        }
        return inSet != e.negated;
    }
    case Element::Kind::Star:
        break;
    }
    return false;
}

// The bit masks below hold one bit per element, 64 to a word.
namespace {
constexpr std::size_t kBits = 64;
std::size_t wordsFor(std::size_t bits) {
    return (bits + kBits - 1) / kBits;
}
// Bits [from, from + words * 64) of a mask of `total` words, as words.
void sliceBits(const std::uint64_t* mask, std::size_t total, std::size_t from, std::size_t words,
               std::uint64_t* out) {
    const std::size_t first = from / kBits;
    const unsigned shift = static_cast<unsigned>(from % kBits);
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t at = first + w;
        std::uint64_t word = at < total ? mask[at] >> shift : 0;
        if (shift != 0 && at + 1 < total)
            word |= mask[at + 1] << (kBits - shift);
        out[w] = word;
    }
}
} // namespace

// A text is matched segment by segment: the stars between them take any
// run, so each segment may be placed at its earliest place after the one
// before, and only the first (without a leading star) and the last
// (without a trailing star) are tied to an end of the text. A segment is
// found with the shift-and method, one bit per element, so the text is read
// once whatever the pattern: no backing up, no recursion.
void JetPattern::splitIntoSegments() {
    m_segments.clear();
    m_leadingStar = !m_elements.empty() && m_elements.front().kind == Element::Kind::Star;
    m_trailingStar = !m_elements.empty() && m_elements.back().kind == Element::Kind::Star;
    Segment run;
    for (std::size_t k = 0; k <= m_elements.size(); ++k) {
        if (k == m_elements.size() || m_elements[k].kind == Element::Kind::Star) {
            run.end = static_cast<std::uint32_t>(k);
            if (run.end > run.begin)
                m_segments.push_back(run);
            run.begin = static_cast<std::uint32_t>(k + 1);
        }
    }
    m_maskWords = wordsFor(m_elements.size());
    m_asciiMasks.assign(128 * m_maskWords, 0);
    m_anyMask.assign(m_maskWords, 0);
    m_wideLiterals.clear();
    m_sets.clear();
    for (std::size_t k = 0; k < m_elements.size(); ++k) {
        const Element& e = m_elements[k];
        const std::uint64_t bit = std::uint64_t(1) << (k % kBits);
        if (e.kind == Element::Kind::Star)
            continue;
        for (char32_t c = 0; c < 128; ++c) {
            if (elementMatches(e, c))
                m_asciiMasks[c * m_maskWords + k / kBits] |= bit;
        }
        // What takes a character beyond ASCII: '?' always, '#' never, a
        // letter beyond ASCII only its own folded form, a set on asking.
        if (e.kind == Element::Kind::AnyChar)
            m_anyMask[k / kBits] |= bit;
        else if (e.kind == Element::Kind::Literal && e.ch >= 0x80)
            m_wideLiterals.emplace_back(e.ch, static_cast<std::uint32_t>(k));
        else if (e.kind == Element::Kind::Set)
            m_sets.push_back(static_cast<std::uint32_t>(k));
    }
    std::sort(m_wideLiterals.begin(), m_wideLiterals.end());
}

// The elements of s that take c, as a mask of wordsFor(s's length) words.
void JetPattern::segmentMask(const Segment& s, char32_t c, std::uint64_t* out) const {
    const std::size_t words = wordsFor(s.end - s.begin);
    if (c < 0x80) {
        sliceBits(m_asciiMasks.data() + c * m_maskWords, m_maskWords, s.begin, words, out);
        return;
    }
    sliceBits(m_anyMask.data(), m_maskWords, s.begin, words, out);
    const auto set = [&](std::uint32_t element) {
        const std::size_t k = element - s.begin;
        out[k / kBits] |= std::uint64_t(1) << (k % kBits);
    };
    const char32_t folded = foldCase(c);
    for (auto it = std::lower_bound(m_wideLiterals.begin(), m_wideLiterals.end(), std::pair(folded, s.begin));
         it != m_wideLiterals.end() && it->first == folded && it->second < s.end; ++it)
        set(it->second);
    for (auto it = std::lower_bound(m_sets.begin(), m_sets.end(), s.begin); it != m_sets.end() && *it < s.end;
         ++it) {
        if (elementMatches(m_elements[*it], c))
            set(*it);
    }
}

// Whether s matches the text from at on; at moves past it when it does.
bool JetPattern::segmentAt(const Segment& s, std::string_view text, std::size_t& at) const {
    for (std::uint32_t k = s.begin; k < s.end; ++k) {
        if (at == text.size() || !elementMatches(m_elements[k], utf8::decode(text, at)))
            return false;
    }
    return true;
}

// The earliest place from at on where s matches, at moved past it; with
// atEnd, whether s matches the last characters of the text, starting at or
// after at.
bool JetPattern::findSegment(const Segment& s, std::string_view text, std::size_t& at, bool atEnd) const {
    const std::size_t length = s.end - s.begin;
    const std::size_t words = wordsFor(length);
    constexpr std::size_t kOnStack = 8;
    std::uint64_t stackState[kOnStack];
    std::uint64_t stackMask[kOnStack];
    std::vector<std::uint64_t> heap; // only for a segment of more than 512 elements
    std::uint64_t* state = stackState;
    std::uint64_t* mask = stackMask;
    if (words > kOnStack) {
        heap.assign(2 * words, 0);
        state = heap.data();
        mask = heap.data() + words;
    }
    std::fill(state, state + words, 0);
    const std::size_t topWord = (length - 1) / kBits;
    const std::uint64_t topBit = std::uint64_t(1) << ((length - 1) % kBits);
    bool endsHere = false;
    while (at < text.size()) {
        segmentMask(s, utf8::decode(text, at), mask);
        std::uint64_t carry = 1; // a match may start at every character
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t shifted = (state[w] << 1) | carry;
            carry = state[w] >> (kBits - 1);
            state[w] = shifted & mask[w];
        }
        endsHere = (state[topWord] & topBit) != 0;
        if (endsHere && !atEnd)
            return true;
    }
    return atEnd && endsHere;
}

bool JetPattern::matchesGeneral(std::string_view text) const {
    std::size_t at = 0;
    std::size_t next = 0; // the next segment to place
    const std::size_t count = m_segments.size();
    if (!m_leadingStar && !m_trailingStar && count <= 1) // no star at all
        return (count == 0 || segmentAt(m_segments[0], text, at)) && at == text.size();
    if (!m_leadingStar && count > 0 && !segmentAt(m_segments[next++], text, at))
        return false;
    const std::size_t loose = m_trailingStar ? count : count - 1; // segments that float
    for (; next < loose; ++next) {
        if (!findSegment(m_segments[next], text, at, false))
            return false;
    }
    if (next < count) // the last segment, tied to the end of the text
        return findSegment(m_segments[next], text, at, true);
    return true;
}

} // namespace tolva::db
