#pragma once

// What the CSV and vCard harnesses ask of an import, beyond not crashing.
//
// Any file imported into a people file that already holds people (one of
// them referred by another) leaves that file sound, adds exactly as many
// people as the import says it stored, leaves the people there before as
// they were, and every referral points at a person.
//
// People made from the fuzz bytes, exported and imported again into an
// empty file, come back value for value (a field without a value and an
// empty one are the same: neither format tells them apart), with their
// referrals when the format carries them.

#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "fuzzinput.h"
#include "store/peopledb.h"
#include "store/personfields.h"
#include "support/peoplefixture.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>


namespace tolva::fuzz::import {

using Rows = QList<QStringList>; // test::allRows: every field as text, "<null>" for Null

inline const QString kNull = QStringLiteral("<null>");

// Where the import harnesses keep their files: the harness's scratch
// folder, which the fuzz step puts in memory when the machine has it. An
// import commits before every error question, and a file of 2 KB can raise
// a hundred of them; with each commit flushed to a disk that is several
// seconds, far over the limit per input. The folder lives under the run's
// TMPDIR so that a harness ended without its destructors leaves nothing.
inline const QString& folder() {
    return scratchFolder();
}

// The part of an input that is imported: enough for dozens of people, and
// bounded so that their error questions stay inside the limit per input.
inline constexpr std::size_t kLongestImport = 2048;

// Writes the first kLongestImport bytes of the input to a file of the
// given extension and checks the import's promises on it.
inline void importInput(const std::uint8_t* data, std::size_t size, const QString& extension);

// A fresh copy of a people file made once per process: empty, or holding
// the sample people (one referred by another).
inline QString freshCopy(const QString& name, bool withPeople) {
    const QString original =
        folder() + (withPeople ? QStringLiteral("/people.mdb") : QStringLiteral("/empty.mdb"));
    if (!QFile::exists(original))
        test::makePeopleDatabase(original, withPeople ? test::samplePeople() : QList<test::Person>{});
    const QString path = folder() + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!QFile::copy(original, path))
        fail("the people file cannot be copied", path);
    return path;
}

// The people files are made before the first input, so their time does
// not count against its limit.
inline void prepare() {
    QFile::remove(freshCopy(QStringLiteral("target.mdb"), true));
    QFile::remove(freshCopy(QStringLiteral("source.mdb"), false));
}

inline QString shown(const Rows& rows) {
    QStringList lines;
    for (const QStringList& row : rows)
        lines << row.join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n'));
}

// The import's promises for the file at importPath, whatever it holds.
inline void checkImportInvariants(const QString& importPath) {
    const QString target = freshCopy(QStringLiteral("target.mdb"), true);
    const Rows before = test::allRows(target);
    exchange::ImportOutcome outcome;
    {
        ScriptedPrompter prompter; // every error question answered No: go on
        outcome = exchange::importFile(target, importPath);
    }
    DatabaseCheck check;
    if (!check.FileOK(target))
        fail("the people file is not sound after an import", check.problem());
    const Rows after = test::allRows(target);
    if (after.size() != before.size() + outcome.stored)
        fail("the people stored differ from the count the import gives",
             QStringLiteral("before %1, said %2, now %3")
                 .arg(before.size())
                 .arg(outcome.stored)
                 .arg(after.size()));
    QMap<QString, QStringList> byId;
    for (const QStringList& row : after)
        byId.insert(row[people::ID], row);
    for (const QStringList& row : before)
        if (byId.value(row[people::ID]) != row)
            fail("a person there before the import changed",
                 row.join(QLatin1Char('|')) + QStringLiteral("\n") +
                     byId.value(row[people::ID]).join(QLatin1Char('|')));
    for (const QStringList& row : after) {
        const QString& referrer = row[people::REFERRED];
        if (referrer != kNull && referrer != QLatin1String("0") && !byId.contains(referrer))
            fail("a referral points at nobody", row.join(QLatin1Char('|')));
    }
}

inline void importInput(const std::uint8_t* data, std::size_t size, const QString& extension) {
    const QString file = folder() + QStringLiteral("/input") + extension;
    {
        QFile out(file);
        const QByteArray bytes(reinterpret_cast<const char*>(data),
                               qsizetype(std::min(size, kLongestImport)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            fail("the input file cannot be written", file);
    }
    checkImportInvariants(file);
    QFile::remove(file);
}

// Characters for the generated people: the ones each format must escape or
// quote, accents inside and outside Windows-1252, a character beyond the
// 16-bit range, and line breaks.
inline const std::vector<QString>& roundTripAlphabet() {
    static const std::vector<QString> all{
        QStringLiteral("a"),          QStringLiteral("Z"),      QStringLiteral("0"),
        QStringLiteral(" "),          QStringLiteral(","),      QStringLiteral(";"),
        QStringLiteral("\\"),         QStringLiteral("\""),     QStringLiteral(":"),
        QStringLiteral("\u00E9"),     QStringLiteral("\u20AC"), QStringLiteral("\u03A9"),
        QStringLiteral("\r\n"),       QStringLiteral("\n"),     QStringLiteral("\r"),
        QStringLiteral("\U0001F600"), QStringLiteral("tel:"),   QStringLiteral("'"),
        QStringLiteral("="),          QStringLiteral("\t"),
    };
    return all;
}

inline QString valueFrom(ByteSource& in, int width) {
    QString value;
    const int characters = int(in.below(unsigned(std::min(width, 8) + 1)));
    for (int k = 0, made = 0; made < characters && k < 4 * characters; ++k) {
        const QString& piece = roundTripAlphabet()[in.below(unsigned(roundTripAlphabet().size()))];
        value += piece;
        made += piece == QLatin1String("\r\n") ? 2 : 1; // CR LF counts as two characters
    }
    // The field counts characters; a CR LF at the end may have gone over.
    while (value.toUcs4().size() > width)
        value.chop(value.size() > 1 && value.back().isLowSurrogate() ? 2 : 1); // whole characters
    return value;
}

// One to four people from the bytes, each field without a value or a short
// text that fits it; with referrals, each may be referred by one before it.
inline QList<test::Person> peopleFrom(ByteSource& in, bool referrals) {
    QList<test::Person> list;
    const int count = 1 + int(in.below(4));
    for (int i = 0; i < count; ++i) {
        test::Person p;
        for (people::Field f : exchange::kExportFields) {
            const int width = people::personField(f).width;
            if (in.below(3) == 0)
                continue;
            if (const QString v = valueFrom(in, width > 0 ? width : 20); !v.isEmpty())
                p[f] = v;
        }
        if (!p.contains(people::LAST_NAME)) // part of the key: the empty text at least
            p[people::LAST_NAME] = QString(QLatin1String(""));
        if (referrals && i > 0 && in.below(2) == 0)
            p[people::REFERRED] = qlonglong(1 + in.below(unsigned(i))); // an ID given before
        list << p;
    }
    return list;
}

// A person as the round trip compares: the exported fields, an empty one
// as Null, then (with referrals) the referrer's fields the same way.
inline Rows comparable(const Rows& rows, bool referrals) {
    QMap<QString, QStringList> byId;
    const auto fieldsOf = [](const QStringList& row) {
        QStringList out;
        for (people::Field f : exchange::kExportFields)
            out << (row[f].isEmpty() ? kNull : row[f]);
        return out;
    };
    for (const QStringList& row : rows)
        byId.insert(row[people::ID], fieldsOf(row));
    Rows out;
    for (const QStringList& row : rows) {
        QStringList person = fieldsOf(row);
        if (referrals)
            person << QStringLiteral("referred by:") << byId.value(row[people::REFERRED], {kNull});
        out << person;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Exports people made from the bytes to a file of the given extension and
// imports it into an empty file: the same people come back.
// The exported file, for a finding's report.
inline QString fileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot be read)");
    return QString::fromLatin1(f.readAll().toPercentEncoding(" ,;:\"'=\r\n"));
}

inline void checkRoundTrip(const std::uint8_t* data, std::size_t size, const QString& extension,
                           bool referrals) {
    ByteSource in(data, size);
    const QList<test::Person> list = peopleFrom(in, referrals);
    const QString source = freshCopy(QStringLiteral("source.mdb"), false);
    test::addPeople(source, list);
    const QString file = folder() + QStringLiteral("/roundtrip") + extension;
    QFile::remove(file);
    const Rows exported = test::allRows(source);
    const QString target = freshCopy(QStringLiteral("again.mdb"), false);
    {
        ScriptedPrompter prompter;
        if (exchange::exportToFile(source, QStringLiteral("*"), file).people != list.size())
            fail("the export left people out", shown(exported));
        const exchange::ImportOutcome outcome = exchange::importFile(target, file);
        if (!prompter.questions.isEmpty())
            fail("the import of an export asks a question", prompter.questions.join(QLatin1Char('\n')) +
                                                                QStringLiteral("\n") + shown(exported) +
                                                                QStringLiteral("\nfile:\n") + fileText(file));
        if (outcome.stored != list.size())
            fail("the import of an export stores another number of people", shown(exported));
    }
    const Rows imported = test::allRows(target);
    if (comparable(imported, referrals) != comparable(exported, referrals))
        fail("people exported and imported again differ",
             QStringLiteral("exported:\n") + shown(comparable(exported, referrals)) +
                 QStringLiteral("\nimported:\n") + shown(comparable(imported, referrals)) +
                 QStringLiteral("\nfile:\n") + fileText(file));
    QFile::remove(file);
}

} // namespace tolva::fuzz::import
