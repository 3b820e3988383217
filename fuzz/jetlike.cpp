// The LIKE matcher on any pattern and any text, directly and through the
// jet_like function the translated queries call: neither may crash, and both
// must give the same answer. A pattern holding a NUL is also run after the
// part before its NUL, so a cache that compared only up to a NUL would answer
// for the wrong pattern.
//
// Input: pattern 0xFF text.

#include "store/engine/jetlike.h"
#include "fuzzinput.h"

#include <sqlite3.h>

#include <optional>
#include <string>

using namespace tolva;

namespace {

sqlite3* connection() {
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        if (sqlite3_open(":memory:", &h) != SQLITE_OK)
            fuzz::fail("no in-memory database");
        db::registerJetFunctions(h);
        return h;
    }();
    return db;
}

// 1 or 0 from jet_like, nullopt when the statement failed.
std::optional<int> sqlLike(std::string_view pattern, std::string_view text) {
    static sqlite3_stmt* st = [] {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(connection(), "SELECT jet_like(?1, ?2)", -1, &s, nullptr) != SQLITE_OK)
            fuzz::fail("jet_like cannot be prepared");
        return s;
    }();
    // A null pointer would bind NULL, not the empty text.
    const auto bindText = [](int i, std::string_view t) {
        sqlite3_bind_text(st, i, t.empty() ? "" : t.data(), int(t.size()), SQLITE_TRANSIENT);
    };
    sqlite3_reset(st);
    bindText(1, pattern);
    bindText(2, text);
    std::optional<int> out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_INTEGER)
        out = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    return out;
}

void check(std::string_view pattern, std::string_view text) {
    QString error;
    const std::optional<db::JetPattern> compiled = db::JetPattern::compile(pattern, &error);
    const std::optional<int> viaSql = sqlLike(pattern, text);
    if (!compiled) {
        if (!error.startsWith(QStringLiteral("Invalid pattern string")))
            fuzz::fail("a refused pattern without its message", error);
        if (viaSql)
            fuzz::fail("jet_like answered for a pattern the matcher refuses");
        return;
    }
    const bool direct = compiled->matches(text);
    if (!viaSql || *viaSql != int(direct))
        fuzz::fail("jet_like and the matcher disagree",
                   QString::fromUtf8(pattern.data(), qsizetype(pattern.size())) + QStringLiteral(" / ") +
                       QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::pieces(data, size);
    const std::string_view pattern = parts[0];
    const std::string_view text = parts.size() > 1 ? parts[1] : std::string_view();
    if (const std::size_t nul = pattern.find('\0'); nul != std::string_view::npos)
        check(pattern.substr(0, nul), text);
    check(pattern, text);
    return 0;
}
