#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace tolva::db {

// Jet's LIKE: '*' any run of characters, '?' any one character, '#' any one
// digit, '[abc]' one of a set, '[a-z]' one of a range, '[!abc]' one not in a
// set; '[*]' matches a literal '*'. Letter case is ignored, for accented
// Latin letters too (é matches É). Works on UTF-8 without allocating (but
// for a stretch of more than 512 elements between two stars), so it runs as
// fast as SQLite's own LIKE; a match reads the text once, front to back,
// whatever the pattern.
class JetPattern {
public:
    // nullopt and *error set ("Invalid pattern string: ...") when the pattern is
    // malformed: a '[' never closed, or a range running backwards ('[z-a]').
    static std::optional<JetPattern> compile(std::string_view utf8Pattern, QString* error = nullptr);
    bool matches(std::string_view utf8Text) const;

    // The plain ASCII characters every match begins with, in lower case:
    // "sm" for "Sm?th*", "" for a pattern that begins with a wildcard, a set,
    // a NUL or a character beyond ASCII (which the matcher folds in ways an
    // index's order does not).
    const std::string& asciiPrefix() const { return m_asciiPrefix; }

    // The runs of plain ASCII characters that stand next to each other in
    // the pattern, in lower case, each as long as it goes: every text the
    // pattern matches holds every run, in some letter case, as one piece
    // (a character beyond ASCII never matches an ASCII one). A wildcard, a
    // set, a NUL or a character beyond ASCII ends a run. {"smi", "th"} for
    // "*smi?th*".
    std::vector<std::string> asciiRuns() const;

    // One word, perhaps between stars ("*WORD*", "WORD*", "*WORD", "WORD"),
    // of any characters: nothing inside it but plain characters, no
    // wildcard and no set. The empty pattern and stars alone count too.
    bool isPlainWord() const { return m_plainWord; }

private:
    struct Element;
    struct SetItem;
    struct Segment;
    // The common shapes get matchers of their own; General walks m_elements.
    enum class Shape { General, Empty, AnyText, Exact, Prefix, Suffix, Contains };

    bool matchesGeneral(std::string_view utf8Text) const;
    bool elementMatches(const Element& e, char32_t c) const;
    bool segmentAt(const Segment& s, std::string_view text, std::size_t& at) const;
    bool findSegment(const Segment& s, std::string_view text, std::size_t& at, bool atEnd) const;
    void segmentMask(const Segment& s, char32_t c, std::uint64_t* out) const;
    void splitIntoSegments();

    std::vector<Element> m_elements; // defined in the .cpp
    std::vector<SetItem> m_setItems; // the members of every '[...]', in order
    std::vector<Segment> m_segments; // General: the runs of elements between the stars
    // General: for each ASCII character, a mask of m_maskWords words with a
    // bit set for every element that takes it; m_anyMask the elements that
    // take any character ('?'); m_wideLiterals (folded letter, element) for
    // the letters beyond ASCII, sorted; m_sets the elements that are sets.
    std::size_t m_maskWords = 0;
    std::vector<std::uint64_t> m_asciiMasks;
    std::vector<std::uint64_t> m_anyMask;
    std::vector<std::pair<char32_t, std::uint32_t>> m_wideLiterals;
    std::vector<std::uint32_t> m_sets;
    bool m_leadingStar = false;
    bool m_trailingStar = false;
    bool m_plainWord = false;
    Shape m_shape = Shape::General;
    std::string m_literal; // ASCII, lower case: the fixed text of the shapes other than General
    std::string m_asciiPrefix;

public:
    JetPattern();
    ~JetPattern();
    JetPattern(const JetPattern&);
    JetPattern(JetPattern&&) noexcept;
    JetPattern& operator=(const JetPattern&);
    JetPattern& operator=(JetPattern&&) noexcept;
};

// Where every text a pattern matches lies in the order of an index on a
// text column declared COLLATE NOCASE: low <= text < high. NOCASE orders
// texts by their bytes with A-Z read as a-z, so the texts that begin with
// the pattern's ASCII prefix, in any letter case, are exactly those from the
// prefix in lower case up to it with its last character raised by one. Every
// query that narrows a LIKE by an index range takes its range from here;
// the LIKE itself still decides each row. nullopt when the pattern has no
// ASCII prefix or is malformed (the LIKE then reports it).
struct NocaseRange {
    QString low;
    QString high;
};
std::optional<NocaseRange> nocaseRange(const QString& pattern);

// Folds one code point for comparisons that ignore case: a lower-case
// letter, never mapping a non-ASCII letter onto an ASCII one (so the Kelvin
// sign stays itself), which keeps ASCII prefixes exact for index ranges.
char32_t foldCase(char32_t c);

// Registers jet_like(pattern, value) and jet_concat(a, b, ...) on a
// connection. jet_like gives NULL when value is NULL, 1 or 0 otherwise, and
// fails the statement with "Invalid pattern string ..." on a malformed
// pattern. jet_concat joins its values as text (a chain of '&' in one call);
// a NULL counts as empty, and NULL comes back only when all are NULL.
void registerJetFunctions(sqlite3* db);

} // namespace tolva::db
