// A Jet SQL text with parameter values, run the way the program runs its
// queries: translated, opened as a snapshot on a small people database and
// read to its end. A text outside the dialect, a bad pattern or a missing
// parameter is an Error; anything else (a crash, a leak, another exception
// type, a hang) is a finding. So is a text the translator takes that SQLite
// then refuses: it would have been turned into a different query.
//
// Input: query 0xFF value 0xFF value ... A value starting with 'n' is Null,
// 'i' a whole number, 'd' a fraction; any other value is text as it is.

#include "base/error.h"
#include "fuzzinput.h"
#include "store/engine/database.h"
#include "support/peoplefixture.h"

#include <QVariant>
#include <memory>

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
    return 0;
}
