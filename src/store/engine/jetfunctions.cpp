// The SQL functions behind the translated queries: jet_like and jet_concat.

#include "base/error.h"
#include "store/engine/jetlike.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace tolva::db {

namespace {

// The compiled pattern of one statement. The pattern is a bound parameter or
// a literal, so SQLite keeps it between rows; the text is kept beside it
// because the cache must never answer for a different pattern.
struct CachedPattern {
    std::string text;
    JetPattern pattern;
};

void deleteCachedPattern(void* p) {
    delete static_cast<CachedPattern*>(p);
}

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// SQLite finds a statement's cached value by walking a list of every cached
// argument of the statement; with the nine LIKE tests of the keyword query
// that walk costs more than the match itself. So the few patterns used last
// on this thread are looked up first, by their whole text: its length
// counts, so a pattern holding a NUL is never taken for the part before it.
class RecentPatterns {
public:
    const JetPattern* find(std::string_view text) const {
        for (std::size_t k = 0; k < m_used; ++k) {
            if (sameText(m_slots[k].text, text))
                return &m_slots[k].pattern;
        }
        return nullptr;
    }
    void remember(std::string_view text, const JetPattern& pattern) {
        CachedPattern& slot = m_slots[m_next];
        m_next = (m_next + 1) % m_slots.size();
        slot.text.assign(text);
        slot.pattern = pattern;
        if (m_used < m_slots.size())
            ++m_used;
    }

private:
    std::array<CachedPattern, 4> m_slots;
    std::size_t m_next = 0;
    std::size_t m_used = 0;
};

// A plain pointer reads without the guard a thread_local object needs; the
// owner beside it frees the patterns when the thread ends.
thread_local RecentPatterns* t_recent = nullptr;

RecentPatterns& recentPatterns() {
    if (!t_recent) {
        thread_local std::unique_ptr<RecentPatterns> owner = std::make_unique<RecentPatterns>();
        t_recent = owner.get();
    }
    return *t_recent;
}

// The text of a value, nullptr for NULL. sqlite3_value_text gives no
// pointer for a NULL, for a zero-length blob and when memory runs out; only
// the last is an error, for which *failed is set.
const char* textOrNull(sqlite3_context* ctx, sqlite3_value* v, bool* failed) {
    if (const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v)))
        return text;
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return nullptr;
    if (sqlite3_value_bytes(v) == 0)
        return "";
    sqlite3_result_error_nomem(ctx);
    *failed = true;
    return nullptr;
}

std::size_t byteCount(sqlite3_value* v) {
    return static_cast<std::size_t>(sqlite3_value_bytes(v));
}

void jetLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool failed = false;
    const char* valueText = textOrNull(ctx, argv[1], &failed);
    const char* patternText = failed ? nullptr : textOrNull(ctx, argv[0], &failed);
    if (failed)
        return;
    if (!valueText || !patternText) {
        sqlite3_result_null(ctx); // a field without a value matches no pattern, not even "*"
        return;
    }
    const std::string_view value(valueText, byteCount(argv[1]));
    const std::string_view pattern(patternText, byteCount(argv[0]));
    RecentPatterns& recent = recentPatterns();
    if (const JetPattern* known = recent.find(pattern)) {
        sqlite3_result_int(ctx, known->matches(value) ? 1 : 0);
        return;
    }
    auto* cached = static_cast<CachedPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (cached && sameText(cached->text, pattern)) {
        recent.remember(pattern, cached->pattern);
        sqlite3_result_int(ctx, cached->pattern.matches(value) ? 1 : 0);
        return;
    }
    QString error;
    std::optional<JetPattern> compiled = JetPattern::compile(pattern, &error);
    if (!compiled) {
        sqlite3_result_error(ctx, error.toUtf8().constData(), -1);
        return;
    }
    sqlite3_result_int(ctx, compiled->matches(value) ? 1 : 0);
    recent.remember(pattern, *compiled);
    // SQLite may destroy the object at once, so nothing touches it after this.
    sqlite3_set_auxdata(ctx, 0, new CachedPattern{std::string(pattern), std::move(*compiled)},
                        deleteCachedPattern);
}

std::string_view valueText(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int bytes = sqlite3_value_bytes(v);
    return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

// Jet writes a number joined to text the way Str does: integers as digits,
// doubles with up to 15 significant digits and no trailing ".0".
std::string_view textForConcat(sqlite3_value* v, char (&buffer)[32]) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_FLOAT: {
        const int n = std::snprintf(buffer, sizeof buffer, "%.15G", sqlite3_value_double(v));
        return std::string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
        const int n = sqlite3_value_bytes(v);
        return bytes ? std::string_view(bytes, static_cast<std::size_t>(n)) : std::string_view();
    }
    default: // text, and integers, which SQLite writes as decimal digits
        return valueText(v);
    }
}

// Joins the pieces on the stack while they are short, as names and
// addresses are; SQLite copies the result into its own buffer.
class JoinedText {
public:
    void append(std::string_view piece) {
        if (!m_onHeap && m_size + piece.size() <= sizeof m_stack) {
            if (!piece.empty())
                std::memcpy(m_stack + m_size, piece.data(), piece.size());
            m_size += piece.size();
            return;
        }
        if (!m_onHeap) {
            m_heap.assign(m_stack, m_size);
            m_onHeap = true;
        }
        m_heap.append(piece);
    }
    std::string_view text() const {
        return m_onHeap ? std::string_view(m_heap) : std::string_view(m_stack, m_size);
    }

private:
    char m_stack[512];
    std::size_t m_size = 0;
    bool m_onHeap = false;
    std::string m_heap;
};

// jet_concat(a, b, ...): a & b & ...; NULL only when every value is NULL,
// which is what a chain of '&' gives, so a chain is joined in one call.
void jetConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    bool allNull = true;
    for (int i = 0; i < argc && allNull; ++i)
        allNull = sqlite3_value_type(argv[i]) == SQLITE_NULL;
    if (allNull) {
        sqlite3_result_null(ctx);
        return;
    }
    JoinedText joined;
    for (int i = 0; i < argc; ++i) {
        char number[32];
        joined.append(textForConcat(argv[i], number));
    }
    const std::string_view text = joined.text();
    sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void registerFunction(sqlite3* db, const char* name, int argCount,
                      void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const int rc =
        sqlite3_create_function_v2(db, name, argCount, flags, nullptr, fn, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Error(Error::Code::Engine,
                    QStringLiteral("Cannot register the function %1: %2")
                        .arg(QString::fromLatin1(name), QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace

void registerJetFunctions(sqlite3* db) {
    registerFunction(db, "jet_like", 2, jetLike);
    registerFunction(db, "jet_concat", 2, jetConcat);
    registerFunction(db, "jet_concat", -1, jetConcat); // a chain of '&', any length
}

} // namespace tolva::db
