// A Jet SQL text with parameter values, run the way the program runs its
// queries: translated, opened as a snapshot on a small people database and
// read to its end. A text outside the dialect, a bad pattern or a missing
// parameter is an Error; anything else (a crash, a leak, another exception
// type, a hang) is a finding. So is a text the translator takes that SQLite
// then refuses: it would have been turned into a different query.
//
// The same bytes also make a condition (wherereference.h) on a second file
// of people with Nulls, letter cases, accents and digits; its rows, read as
// a snapshot, as a dynaset and by FindFirst, must be those the reference
// finds on every row. The LIKEs of it take the ways that narrow the rows
// before the matcher decides: a prefix range on an index (FindFirst) and
// the keyword index (one pattern over several fields, as a parameter); and
// the parts of each pattern those take (its ASCII prefix and runs, its
// NOCASE range) hold for every text the reference says it matches.
//
// Input: query 0xFF value 0xFF value ... A value starting with 'n' is Null,
// 'i' a whole number, 'd' a fraction; any other value is text as it is.

#include "base/error.h"
#include "fuzzinput.h"
#include "store/engine/database.h"
#include "store/engine/jetlike.h"
#include "store/engine/recordset.h"
#include "store/keywordindex.h"
#include "support/peoplefixture.h"
#include "wherereference.h"

#include <QVariant>
#include <memory>
#include <random>
#include <set>

using namespace tolva;

namespace {

db::Database& database() {
    static std::unique_ptr<db::Database> db = [] {
        const QString path = fuzz::scratchFolder() + QStringLiteral("/roster.mdb");
        QList<test::Person> people = test::samplePeople();
        people << test::person(QStringLiteral("Ærøskøbing"), QStringLiteral("Łukasz"),
                               QStringLiteral("Şirket"))
               << test::person(QStringLiteral("Иванов"), QStringLiteral("Ἀθηνᾶ"), QStringLiteral("株式会社"));
        test::makePeopleDatabase(path, people);
        return db::Database::open(path, false, true);
    }();
    return *db;
}

// People whose fields are made of the reference's alphabet, so that the
// generated literals and patterns meet them; a field in five is Null
// (but the last name, which is part of the key). The
// file gets the keyword index, as the program's own file has.
struct Judged {
    std::unique_ptr<db::Database> db;
    std::vector<fuzz::where::Row> rows;
};

Judged& judged() {
    static Judged j = [] {
        const QString path = fuzz::scratchFolder() + QStringLiteral("/judged.mdb");
        std::minstd_rand random(20261221);
        const auto text = [&]() -> QVariant {
            if (random() % 5 == 0)
                return QVariant();
            std::string t;
            const std::size_t length = 1 + random() % 5;
            const auto& letters = fuzz::where::textAlphabet();
            for (std::size_t k = 0; k < length; ++k)
                t += letters[random() % letters.size()];
            return QString::fromStdString(t);
        };
        constexpr int kPeople = 40;
        const people::Field fields[] = {people::FIRST_NAME, people::LAST_NAME, people::COMPANY, people::CITY};
        QList<test::Person> list;
        for (int i = 0; i < kPeople; ++i) {
            test::Person p;
            for (people::Field f : fields)
                if (QVariant v = text(); v.isValid())
                    p[f] = v;
            if (!p.contains(people::LAST_NAME)) // part of the key: never Null
                p[people::LAST_NAME] = QStringLiteral("a");
            if (random() % 3 == 0)
                p[people::REFERRED] = qlonglong(1 + random() % kPeople);
            list << p;
        }
        test::makePeopleDatabase(path, list);
        Judged out;
        out.db = db::Database::open(path, false, false);
        if (!addKeywordIndex(*out.db))
            fuzz::fail("no keyword index on the judged file");
        std::unique_ptr<db::Recordset> all =
            out.db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Snapshot);
        for (; !all->eof(); all->moveNext()) {
            fuzz::where::Row row;
            row.id = all->value(all->fieldIndex(QStringLiteral("ID"))).toLongLong();
            for (const QString& name : fuzz::where::textColumns()) {
                const QVariant v = all->value(all->fieldIndex(name));
                row.texts.push_back(v.isNull() ? std::nullopt : std::optional(v.toString().toStdString()));
            }
            const QVariant referred = all->value(all->fieldIndex(QStringLiteral("REFERRED")));
            if (!referred.isNull())
                row.referred = referred.toLongLong();
            out.rows.push_back(std::move(row));
        }
        all->close();
        return out;
    }();
    return j;
}

using Ids = std::set<long long>;

Ids idsOf(db::Recordset& rows) {
    Ids ids;
    for (; !rows.eof(); rows.moveNext())
        ids.insert(rows.value(0).toLongLong());
    rows.close();
    return ids;
}

QString shown(const Ids& ids) {
    QStringList out;
    for (long long id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(' '));
}

void expectRows(const char* what, const QString& sql, const Ids& expected, const Ids& found) {
    if (found != expected)
        fuzz::fail(what, sql + QStringLiteral("\nexpected ") + shown(expected) +
                             QStringLiteral("\nfound    ") + shown(found));
}

// The generated condition in a query, as both kinds of set, and as the
// criteria of FindFirst on a dynaset of the whole table.
void judgeCondition(const fuzz::where::Node& condition) {
    Judged& j = judged();
    Ids expected;
    for (const fuzz::where::Row& row : j.rows)
        if (fuzz::where::evaluate(condition, row) == fuzz::where::Truth::True)
            expected.insert(row.id);
    const QString where = fuzz::where::jetSql(condition);
    const QString sql = QStringLiteral("SELECT ID FROM Data WHERE ") + where;
    for (db::RecordsetType type : {db::RecordsetType::Snapshot, db::RecordsetType::Dynaset}) {
        std::unique_ptr<db::Recordset> rows = j.db->temporaryQueryDef(sql).openRecordset(type);
        expectRows(type == db::RecordsetType::Snapshot ? "snapshot rows differ from the reference"
                                                       : "dynaset rows differ from the reference",
                   sql, expected, idsOf(*rows));
    }
    std::unique_ptr<db::Recordset> table =
        j.db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
    // The table's own order is that of its primary key, not of ID.
    Ids firstExpected;
    for (; !table->eof() && firstExpected.empty(); table->moveNext())
        if (expected.count(table->value(0).toLongLong()))
            firstExpected.insert(table->value(0).toLongLong());
    table->moveFirst();
    table->findFirst(where);
    const Ids first = table->noMatch() ? Ids() : Ids{table->value(0).toLongLong()};
    table->close();
    expectRows("FindFirst lands on another row than the reference's first", where, firstExpected, first);
}

// One pattern over the fields the keyword index covers, as a parameter:
// the index chooses the rows to read when the pattern is a plain word.
void judgeKeywordSearch(const std::string& pattern) {
    Judged& j = judged();
    Ids expected;
    for (const fuzz::where::Row& row : j.rows)
        for (const std::optional<std::string>& value : row.texts)
            if (value && fuzz::reference::like(pattern, *value).value_or(false))
                expected.insert(row.id);
    QStringList likes;
    for (const QString& name : fuzz::where::textColumns())
        likes << QLatin1Char('[') + name + QStringLiteral("] LIKE [f]");
    const QString sql = QStringLiteral("SELECT ID FROM Data WHERE ") + likes.join(QStringLiteral(" OR "));
    for (db::RecordsetType type : {db::RecordsetType::Snapshot, db::RecordsetType::Dynaset}) {
        db::QueryDef query = j.db->temporaryQueryDef(sql);
        query.setParameter(0, QString::fromStdString(pattern));
        std::unique_ptr<db::Recordset> rows = query.openRecordset(type);
        expectRows("a keyword search's rows differ from the reference",
                   sql + QStringLiteral(" with ") + QString::fromStdString(pattern), expected, idsOf(*rows));
    }
}

// The parts of a pattern that narrow the rows before the matcher decides
// hold for every text the reference says it matches: the text begins with
// the ASCII prefix and holds every ASCII run (ASCII letters in either
// case), and lies in the pattern's NOCASE range.
void judgeNarrowing(const std::string& pattern, const std::vector<std::string>& texts) {
    const std::optional<db::JetPattern> compiled = db::JetPattern::compile(pattern);
    if (!compiled)
        return;
    const auto lower = [](std::string t) {
        for (char& c : t)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        return t;
    };
    const QString qPattern = QString::fromStdString(pattern);
    const std::optional<db::NocaseRange> range = db::nocaseRange(qPattern);
    if (!compiled->asciiPrefix().empty() != range.has_value())
        fuzz::fail("an ASCII prefix without a range, or a range without one", qPattern);
    for (const std::string& text : texts) {
        if (!fuzz::reference::like(pattern, text).value_or(false))
            continue;
        const QString detail = qPattern + QStringLiteral(" / ") + QString::fromStdString(text);
        const std::string folded = lower(text);
        if (folded.rfind(compiled->asciiPrefix(), 0) != 0)
            fuzz::fail("a matching text does not begin with the pattern's ASCII prefix", detail);
        for (const std::string& run : compiled->asciiRuns())
            if (folded.find(run) == std::string::npos)
                fuzz::fail("a matching text lacks one of the pattern's ASCII runs", detail);
        if (range && (fuzz::where::nocaseCompare(text, range->low.toStdString()) < 0 ||
                      fuzz::where::nocaseCompare(text, range->high.toStdString()) >= 0))
            fuzz::fail("a matching text lies outside the pattern's NOCASE range", detail);
    }
}

void patternsOf(const fuzz::where::Node& n, std::vector<std::string>& out) {
    if (n.kind == fuzz::where::Node::Kind::Like)
        out.push_back(n.text);
    if (n.left)
        patternsOf(*n.left, out);
    if (n.right)
        patternsOf(*n.right, out);
}

void judge(const std::uint8_t* data, std::size_t size) {
    fuzz::where::ByteSource in(data, size);
    const std::unique_ptr<fuzz::where::Node> condition = fuzz::where::generate(in, 0);
    const std::string pattern = fuzz::where::patternFrom(in);
    // Texts of the rows and more made from the bytes, for the narrowing.
    std::vector<std::string> texts;
    for (const fuzz::where::Row& row : judged().rows)
        for (const std::optional<std::string>& value : row.texts)
            if (value)
                texts.push_back(*value);
    for (int k = 0; k < 16; ++k)
        texts.push_back(fuzz::where::textFrom(in, fuzz::where::textAlphabet(), 8));
    std::vector<std::string> patterns{pattern};
    patternsOf(*condition, patterns);
    for (const std::string& p : patterns)
        judgeNarrowing(p, texts);
    // A bad pattern is an error only when a row reaches it, so a condition
    // holding one has no rows to judge; the query text above covers those.
    try {
        if (fuzz::where::patternsValid(*condition))
            judgeCondition(*condition);
        if (fuzz::reference::parse(pattern))
            judgeKeywordSearch(pattern);
    } catch (const Error& e) {
        fuzz::fail("a generated query fails", fuzz::where::jetSql(*condition) + QStringLiteral("\n") +
                                                  QString::fromStdString(pattern) + QStringLiteral("\n") +
                                                  e.message());
    }
}

QVariant valueOf(std::string_view piece) {
    const QString rest = QString::fromUtf8(piece.substr(piece.empty() ? 0 : 1));
    switch (piece.empty() ? 't' : piece[0]) {
    case 'n':
        return QVariant();
    case 'i':
        return rest.toLongLong();
    case 'd':
        return rest.toDouble();
    default:
        return QString::fromUtf8(piece.data(), qsizetype(piece.size()));
    }
}

} // namespace

// The people file is built before the first input, so its time does not
// count against that input's limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    database();
    judged();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::pieces(data, size);
    const QString sql = QString::fromUtf8(parts[0].data(), qsizetype(parts[0].size()));
    try {
        db::QueryDef query = database().temporaryQueryDef(sql);
        for (int i = 0; i < query.parameterCount() && i + 1 < int(parts.size()); ++i)
            query.setParameter(i, valueOf(parts[std::size_t(i) + 1]));
        std::unique_ptr<db::Recordset> rows = query.openRecordset(db::RecordsetType::Snapshot);
        for (int n = 0; !rows->eof() && n < 1000; ++n) {
            for (int f = 0; f < rows->fieldCount(); ++f)
                (void)rows->value(f);
            rows->moveNext();
        }
        rows->close();
    } catch (const Error& e) {
        // SQLite refusing what the translator wrote is a translation fault;
        // the values given may still be refused (a bad LIKE pattern).
        if (e.code() == Error::Code::Engine && !e.message().contains(QStringLiteral("parameter")) &&
            e.message().contains(QStringLiteral("syntax error")))
            fuzz::fail("translated SQL that SQLite cannot read", sql + QStringLiteral("\n") + e.message());
    }
    judge(data, size);
    return 0;
}
