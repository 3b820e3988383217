/*
 * Builds databases of invented people for the benchmarks and keeps them for later runs.
 * cachedPeopleDatabase derives a file name from the row count, the generator version and a digest
 * of a newly made empty file; when no such file exists, writePeopleDatabase fills a temporary one
 * with the people PeopleGenerator::next returns one by one, then renames it. The helpers take the
 * generator's single SplitMix64 by reference, so each draw moves the state that later fields and
 * later people depend on.
 */
#include "generator.h"

#include "names.h"
#include "rawsqlite.h"

#include "base/error.h"
#include "store/peopledb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace tolva::bench {

namespace {

using people::Field;

// The list must not be empty, since below takes a remainder by its size. The result refers into
// the list's own storage.
template <class T> const T& pick(SplitMix64& rng, std::span<const T> list) {
    return list[rng.below(list.size())];
}

// Common names are more common: the smaller of two draws makes the first
// entries of a list (the frequent US surnames) turn up more often.
std::string_view pickSkewed(SplitMix64& rng, std::span<const std::string_view> list) {
    // In a list of 100, entry 0 wins unless both draws miss it, so it comes up in 199 of 10,000
    // picks instead of 100; entry 99 needs both draws and comes up once.
    const auto a = rng.below(list.size());
    const auto b = rng.below(list.size());
    return list[std::min(a, b)];
}

// Text rather than a number, so leading zeros survive: a ZIP such as 00417 keeps its five
// characters.
std::string digits(SplitMix64& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += char('0' + rng.below(10));
    return s;
}

// The two forms the telephone boxes store: abc-defg and (abc) def-ghij.
std::string phone(SplitMix64& rng, bool withArea) {
    const auto exchange = 200 + rng.below(800);
    const auto line = rng.below(10000);
    char buf[32];
    if (withArea)
        std::snprintf(buf, sizeof buf, "(%03u) %03u-%04u", unsigned(200 + rng.below(790)), unsigned(exchange),
                      unsigned(line));
    else
        std::snprintf(buf, sizeof buf, "%03u-%04u", unsigned(exchange), unsigned(line));
    return buf;
}

// Lower-case ASCII for e-mail addresses: accents dropped, apostrophes and
// blanks left out.
std::string mailPart(std::string_view utf8) {
    // Latin-1 letters U+00C0..U+00FF without their accents; '_' means drop.
    static constexpr std::string_view kFold =
        "aaaaaaaceeeeiiiidnooooo_ouuuuy_saaaaaaaceeeeiiiidnooooo_ouuuuy_y";
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                out += char(c | ((c >= 'A' && c <= 'Z') ? 0x20 : 0));
        } else if (c == 0xC3 && i + 1 < utf8.size()) {
            // These letters are the byte C3 followed by 80 to BF, so the low six bits of the
            // second byte index the 64 entries. An e with acute accent, C3 A9, gives 0x29 or 41,
            // which holds 'e'. Bytes of other non-ASCII characters match neither branch and drop
            // out.
            const char folded = kFold[static_cast<unsigned char>(utf8[++i]) & 0x3F];
            if (folded != '_')
                out += folded;
        }
    }
    return out;
}

std::string company(SplitMix64& rng, std::string_view last) {
    std::string s;
    switch (rng.below(4)) {
    case 0:
        s = std::string(last) + " & " + std::string(pickSkewed(rng, names::lastNames()));
        if (rng.chance(1, 2))
            s += " " + std::string(pick(rng, names::companySuffixes()));
        break;
    case 1:
        s = std::string(last) + " " + std::string(pick(rng, names::industries()));
        break;
    default:
        s = std::string(pick(rng, names::companyWords())) + " " + std::string(pick(rng, names::industries()));
        if (rng.chance(2, 3))
            s += " " + std::string(pick(rng, names::companySuffixes()));
        break;
    }
    return s;
}

std::string address(SplitMix64& rng) {
    std::string s = std::to_string(1 + rng.below(rng.chance(1, 4) ? 99999 : 2999)) + " ";
    if (rng.chance(1, 6))
        s += std::string(pick(rng, names::compassPoints())) + " ";
    s += std::string(pick(rng, names::streetNames())) + " " + std::string(pick(rng, names::streetTypes()));
    if (rng.chance(1, 8))
        s += ", Apt " + std::to_string(1 + rng.below(40)) + char('A' + rng.below(4));
    else if (rng.chance(1, 12))
        s += ", Suite " + std::to_string(100 + rng.below(900));
    return s;
}

std::string notes(SplitMix64& rng) {
    std::string s(pick(rng, names::notePhrases()));
    for (auto extra = rng.below(3); extra > 0; --extra)
        s += "; " + std::string(pick(rng, names::notePhrases()));
    return s;
}

// Null most of the time, sometimes the zero-length text, else the value:
// the stored rows mix both kinds of empty, as rows typed over the years do.
std::optional<std::string> maybe(SplitMix64& rng, unsigned percentPresent, std::string value,
                                 unsigned percentEmpty = 0) {
    // One roll settles all three outcomes, so the two percentages must not exceed 100 together.
    // With 85 and 3, rolls 0 to 84 keep the value, 85 to 87 give the zero-length text and 88 to 99
    // give Null. The caller has already built the value, so its draws are spent even when it is
    // discarded.
    const auto roll = rng.below(100);
    if (roll < percentPresent)
        return value;
    if (roll < percentPresent + percentEmpty)
        return std::string();
    return std::nullopt;
}

} // namespace

// The number of draws varies from person to person, so person k can only be reached by generating
// the ones before. Adding, removing or moving a draw changes later fields and later people, which
// calls for a new kGeneratorVersion.
Person PeopleGenerator::next() {
    auto& r = m_rng;
    Person p;
    p.id = ++m_lastId;
    const std::string first(pickSkewed(r, names::firstNames()));
    const std::string last(pickSkewed(r, names::lastNames()));
    static constexpr std::string_view kPrefixes[] = {"Mr.", "Mrs.", "Ms.", "Dr.", "Rev."};
    static constexpr std::string_view kSuffixes[] = {"Jr.", "Sr.", "II", "III", "PhD", "MD", "Esq."};

    p.text[Field::PREFIX] =
        maybe(r, 30, std::string(pick(r, std::span<const std::string_view>(kPrefixes))), 5);
    p.text[Field::FIRST_NAME] = maybe(r, 95, first, 2);
    p.text[Field::LAST_NAME] = last;
    p.text[Field::SUFFIX] = maybe(r, 4, std::string(pick(r, std::span<const std::string_view>(kSuffixes))));
    p.text[Field::COMPANY] = maybe(r, 55, company(r, last), 5);
    p.text[Field::ADDR] = maybe(r, 85, address(r), 3);
    // City and state come from the same drawn place, so they belong together. Nine in ten people
    // get both, 5 percent only a state and 5 percent neither.
    if (r.chance(9, 10)) {
        const auto& place = pick(r, names::cities());
        p.text[Field::CITY] = std::string(place.city);
        p.text[Field::STATE] = std::string(place.state);
    } else if (r.chance(1, 2)) {
        p.text[Field::STATE] = std::string(pick(r, names::cities()).state);
    }
    if (r.chance(9, 10))
        p.text[Field::ZIP] = r.chance(7, 10) ? digits(r, 5) : digits(r, 5) + "-" + digits(r, 4);
    // Unlike maybe, this draws a number only when one is stored: 65 percent with area code, 25
    // without, 3 zero-length, 7 Null.
    const auto phoneRoll = r.below(100);
    if (phoneRoll < 65)
        p.text[Field::PHONE] = phone(r, true);
    else if (phoneRoll < 90)
        p.text[Field::PHONE] = phone(r, false);
    else if (phoneRoll < 93)
        p.text[Field::PHONE] = std::string();
    p.text[Field::FAX_PHONE] = maybe(r, 20, phone(r, true));
    p.text[Field::HOME_PHONE] = maybe(r, 40, phone(r, r.chance(1, 2)));
    std::string mail = mailPart(first) + "." + mailPart(last);
    if (r.chance(1, 3))
        mail += std::to_string(r.below(100));
    mail += "@" + std::string(pick(r, names::mailDomains()));
    // An address over 40 bytes leaves the field Null and skips the roll inside maybe.
    if (mail.size() <= 40)
        p.text[Field::E_MAIL] = maybe(r, 50, mail);
    p.text[Field::TITLE] = maybe(r, 50, std::string(pick(r, names::titles())), 3);
    // Only smaller IDs are eligible, so chains of referrals cannot loop. For ID 10, below(9) gives
    // 0 to 8, hence 1 to 9. ID 1 is kept out because below(0) would divide by zero. After it, an
    // earlier ID, 0 and Null are equally likely.
    if (p.id > 1 && r.chance(1, 3))
        p.referred = 1 + qint64(r.below(std::uint64_t(p.id - 1)));
    else if (r.chance(1, 2))
        p.referred = 0;
    const auto notesRoll = r.below(100);
    if (notesRoll < 45)
        p.text[Field::NOTES] = notes(r);
    else if (notesRoll < 60)
        p.text[Field::NOTES] = std::string();
    return p;
}

namespace {

std::string quoted(const QString& name) {
    return "\"" + name.toStdString() + "\"";
}

// Index definitions of a table as SQLite keeps them (automatic indexes, which
// have no SQL, stay where they are).
std::vector<std::pair<std::string, std::string>> droppableIndexes(RawDb& db, const std::string& table) {
    std::vector<std::pair<std::string, std::string>> out;
    RawStatement st(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                        "AND tbl_name = ?1 COLLATE NOCASE");
    st.bindText(1, table);
    while (st.step())
        out.emplace_back(std::string(st.columnText(0)), std::string(st.columnText(1)));
    return out;
}

} // namespace

void writePeopleDatabase(const QString& path, qint64 n, std::uint64_t seed) {
    if (QFileInfo::exists(path))
        throw Error(Error::Code::FileExists, QStringLiteral("%1 exists").arg(path));
    // The file gets its name only when it is complete, so an interrupted run
    // never leaves a short database behind under the cached name.
    const QString part = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    if (!CreateFile(part))
        throw Error(Error::Code::Io, QStringLiteral("could not create %1").arg(part));
    {
        const db::TableDef def = people::dataTableDef();
        RawDb db(part);
        // These precede BEGIN because SQLite does not change the journal mode inside a
        // transaction. Without a journal or syncing, a crash can ruin the file, which is tolerable
        // because only a finished one is renamed. The negative cache size counts KiB: 262144 is
        // 256 MiB.
        db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
                "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY; PRAGMA threads = 4;");
        db.exec("BEGIN");
        // Filling the table first and building its indexes afterwards sorts
        // each index once instead of inserting into nine b-trees per row.
        const auto indexes = droppableIndexes(db, def.name.toStdString());
        for (const auto& [name, sql] : indexes)
            db.exec("DROP INDEX \"" + name + "\"");

        std::string columns, values;
        // Parameters are numbered by position in def.fields, the first being ?1, while the row
        // loop binds people field f to f + 1. Both orders, and FieldCount and the number of
        // fields, must therefore agree.
        for (size_t i = 0; i < def.fields.size(); ++i) {
            columns += (i ? ", " : "") + quoted(def.fields[i].name);
            values += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        RawStatement insert(db,
                            "INSERT INTO " + quoted(def.name) + " (" + columns + ") VALUES (" + values + ")");
        PeopleGenerator gen(seed);
        for (qint64 k = 0; k < n; ++k) {
            const Person p = gen.next();
            // Each slot is bound for each row, Null included: a reset statement keeps its
            // bindings, so a skipped slot would repeat the previous person's value.
            for (int f = 0; f < people::FieldCount; ++f) {
                if (f == people::ID) {
                    insert.bindInt(f + 1, p.id);
                } else if (f == people::REFERRED) {
                    if (p.referred)
                        insert.bindInt(f + 1, *p.referred);
                    else
                        insert.bindNull(f + 1);
                } else if (p.text[f]) {
                    insert.bindText(f + 1, *p.text[f]);
                } else {
                    insert.bindNull(f + 1);
                }
            }
            insert.step();
            insert.reset();
        }
        for (const auto& [name, sql] : indexes)
            db.exec(sql);
        db.exec("COMMIT");
    }
    // The block above has ended, so the statement and the connection are destroyed before the file
    // is renamed. QFile::rename refuses an existing target, which ends in this error too.
    if (!QFile::rename(part, path))
        throw Error(Error::Code::Io, QStringLiteral("could not rename %1 to %2").arg(part, path));
}

QString benchDataFolder() {
    const QString folder = QStringLiteral(TOLVA_BENCH_DATA_DIR);
    QDir().mkpath(folder);
    return folder;
}

namespace {

// A digest of what an empty people file holds (schema and the rows of the
// engine's own tables), so a change to CreateFile invalidates the cache.
QByteArray emptyFileFingerprint(const QString& folder) {
    const QString path = folder + QStringLiteral("/empty-%1.mdb").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    if (!CreateFile(path))
        throw Error(Error::Code::Io, QStringLiteral("could not create %1").arg(path));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    {
        RawDb db(path, true);
        std::vector<std::string> tables;
        RawStatement schema(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
        while (schema.step()) {
            for (int i = 0; i < 4; ++i) {
                hash.addData(
                    QByteArrayView(schema.columnText(i).data(), qsizetype(schema.columnText(i).size())));
                // Ends each value, so that "ab", "c" and "a", "bc" do not hash alike.
                hash.addData("|");
            }
            if (schema.columnText(0) == "table")
                tables.emplace_back(schema.columnText(1));
        }
        for (const auto& t : tables) {
            RawStatement rows(db, "SELECT * FROM \"" + t + "\"");
            while (rows.step())
                for (int i = 0; i < rows.columnCount(); ++i)
                    hash.addData(
                        QByteArrayView(rows.columnText(i).data(), qsizetype(rows.columnText(i).size())));
        }
    }
    QFile::remove(path);
    // Ten hex digits keep 40 bits of the digest and the file name short. The cache is found only
    // if the digest repeats from run to run, so content of CreateFile that varied each time would
    // force a rebuild.
    return hash.result().toHex().left(10);
}

} // namespace

QString cachedPeopleDatabase(qint64 n) {
    const QString folder = benchDataFolder();
    const QString prefix = QStringLiteral("people-g%1-").arg(kGeneratorVersion);
    const QString name =
        prefix + QString::fromLatin1(emptyFileFingerprint(folder)) + QStringLiteral("-n%1.mdb").arg(n);
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    // Files of the same size from an older generator or an older empty file
    // are of no further use and large.
    const auto stale = QDir(folder).entryList({QStringLiteral("people-*-n%1.mdb").arg(n)}, QDir::Files);
    // The "-n" in the pattern keeps other sizes: a request for 100 does not match a name ending in
    // -n1100.mdb.
    for (const QString& old : stale)
        QFile::remove(folder + QLatin1Char('/') + old);
    writePeopleDatabase(path, n);
    return path;
}

} // namespace tolva::bench
