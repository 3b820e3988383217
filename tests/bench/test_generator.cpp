/*
 * Checks the generator of made-up people and the database file written from it. Most tests draw
 * people in memory and look at repeatability, referrals, formats and field sizes, with counts that
 * keep a check from passing on too little data. The last ones write a real file, read it back
 * through the database engine and compare it with a second in-memory run, which works only because
 * the same seed gives the same people.
 */
#include "generator.h"

#include "support/tempfolder.h"

#include "base/error.h"
#include "store/engine/database.h"
#include "store/peopledb.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tolva;
using namespace tolva::bench;
using people::Field;

namespace {

// Starts a new generator on every call, so the people depend on the seed and count alone and not
// on earlier calls.
std::vector<Person> generate(int n, std::uint64_t seed = kDefaultSeed) {
    PeopleGenerator gen(seed);
    std::vector<Person> out;
    for (int i = 0; i < n; ++i)
        out.push_back(gen.next());
    return out;
}

// Gives the value the database should hold for one field. A missing text or referral becomes an
// invalid QVariant, while an empty text stays an empty string, so the comparison keeps the two
// apart.
QVariant expectedValue(const Person& p, int field) {
    if (field == people::ID)
        return qlonglong(p.id);
    if (field == people::REFERRED)
        return p.referred ? QVariant(qlonglong(*p.referred)) : QVariant();
    return p.text[field] ? QVariant(QString::fromStdString(*p.text[field])) : QVariant();
}

} // namespace

class TestGenerator : public QObject {
    Q_OBJECT
private slots:
    void sameSeedGivesSamePeople() {
        const auto a = generate(2000);
        const auto b = generate(2000);
        for (size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].id, b[i].id);
            QCOMPARE(a[i].referred, b[i].referred);
            QVERIFY(a[i].text == b[i].text);
        }
        const auto other = generate(2000, kDefaultSeed + 1);
        int differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += a[i].text != other[i].text;
        // A neighbouring seed must change the texts of more than 1900 of the 2000 people; a few
        // chance matches are allowed.
        QVERIFY(differing > 1900);
    }

    void aboutAThirdAreReferredByAnEarlierPerson() {
        const auto people = generate(6000);
        int referred = 0;
        for (const Person& p : people) {
            // The ID is the position in the vector plus one: the person at index 4 has ID 5. The
            // loop variable must stay a reference, since the index comes from its address.
            QCOMPARE(p.id, qint64(&p - people.data()) + 1);
            // No referral and a referral of 0 both count as not referred. A real one must point to
            // a lower ID, so person 1 can have none.
            if (p.referred && *p.referred != 0) {
                QVERIFY2(*p.referred >= 1 && *p.referred < p.id, qPrintable(QString::number(p.id)));
                ++referred;
            }
        }
        // For 6000 people the count must lie between about 1800 and 2220.
        QVERIFY2(referred > 6000 * 0.30 && referred < 6000 * 0.37, qPrintable(QString::number(referred)));
    }

    void fieldsHaveTheProgramsFormats_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("format");
        // Accepts seven digits as in 555-0123, or the same after an area code, as in (503)
        // 555-0123.
        const QString phone = QStringLiteral(R"(^(\d{3}-\d{4}|\(\d{3}\) \d{3}-\d{4})$)");
        QTest::newRow("business phone") << int(people::PHONE) << phone;
        QTest::newRow("fax phone") << int(people::FAX_PHONE) << phone;
        QTest::newRow("home phone") << int(people::HOME_PHONE) << phone;
        QTest::newRow("zip of 5 or 9 digits") << int(people::ZIP) << QStringLiteral(R"(^\d{5}(-\d{4})?$)");
        QTest::newRow("state of two letters") << int(people::STATE) << QStringLiteral("^[A-Z]{2}$");
        QTest::newRow("e-mail address")
            << int(people::E_MAIL) << QStringLiteral(R"(^[a-z0-9.]+@[a-z]+\.[a-z]+$)");
    }
    void fieldsHaveTheProgramsFormats() {
        QFETCH(int, field);
        QFETCH(QString, format);
        const QRegularExpression re(format);
        int present = 0;
        for (const Person& p : generate(3000)) {
            if (!p.text[field] || p.text[field]->empty())
                continue;
            ++present;
            const QString value = QString::fromStdString(*p.text[field]);
            QVERIFY2(re.match(value).hasMatch(), qPrintable(value));
        }
        // Null and empty values are skipped above, so without this a field that is never filled
        // would pass.
        QVERIFY(present > 300);
    }

    void textsFitTheirFieldsAndMixNullWithEmpty() {
        const db::TableDef def = people::dataTableDef();
        const auto people = generate(5000);
        std::vector<int> nulls(people::FieldCount), empties(people::FieldCount);
        bool accented = false;
        for (const Person& p : people) {
            QVERIFY(p.text[Field::LAST_NAME] && !p.text[Field::LAST_NAME]->empty());
            for (int f = 0; f < people::FieldCount; ++f) {
                // These two are numbers kept in members of their own, not in the text array.
                if (f == people::ID || f == people::REFERRED)
                    continue;
                if (!p.text[f]) {
                    ++nulls[f];
                    continue;
                }
                empties[f] += p.text[f]->empty();
                const QString value = QString::fromStdString(*p.text[f]);
                // The size is counted in QString characters after conversion, so an accented
                // letter counts once and not as its two UTF-8 bytes.
                if (def.fields[f].type == db::FieldType::Text)
                    QVERIFY2(value.size() <= def.fields[f].size, qPrintable(value));
                accented =
                    accented || value.contains(QStringLiteral("é")) || value.contains(QStringLiteral("ë"));
            }
        }
        QVERIFY(accented);
        for (const Field f : {Field::FIRST_NAME, Field::COMPANY, Field::PHONE, Field::NOTES}) {
            QVERIFY2(nulls[f] > 0, qPrintable(def.fields[f].name));
            QVERIFY2(empties[f] > 0, qPrintable(def.fields[f].name));
        }
    }

    void writtenFileHoldsThePeopleAndKeepsNumbering() {
        test::TempFolder folder;
        const QString path = folder.file(QStringLiteral("roster.mdb"));
        constexpr int n = 700;
        writePeopleDatabase(path, n);
        QCOMPARE(CountPeople(path), n);
        DatabaseCheck check;
        QVERIFY(check.FileOK(path));

        // The file was written without naming a seed, and this run with the default one must give
        // the same people.
        const auto expected = generate(n);
        auto database = db::Database::open(path);
        auto rs = database->openRecordset(QStringLiteral("DATA"), db::RecordsetType::Dynaset);
        // The first, one inner and the last person are looked up; ID 17 is compared with index 16.
        for (const qint64 id : {qint64(1), qint64(17), qint64(n)}) {
            rs->findFirst(QStringLiteral("[ID] = %1").arg(id));
            QVERIFY(!rs->noMatch());
            for (int f = 0; f < people::FieldCount; ++f)
                QCOMPARE(rs->value(f), expectedValue(expected[size_t(id - 1)], f));
        }
        // The engine numbers the next person after the loaded ones.
        rs->addNew();
        // The number is readable before the new record is saved: after 700 people it is 701. The
        // record is then cancelled, so nothing is added.
        QCOMPARE(rs->value(people::ID).toLongLong(), qlonglong(n + 1));
        rs->cancelUpdate();
    }

    void refusesToOverwriteAFile() {
        test::TempFolder folder;
        const QString path = folder.file(QStringLiteral("roster.mdb"));
        writePeopleDatabase(path, 5);
        try {
            writePeopleDatabase(path, 10);
            QFAIL("an existing file was overwritten");
        } catch (const Error& e) {
            QCOMPARE(e.code(), Error::Code::FileExists);
        }
        // The refusal must leave the first file as it was, with 5 people and not 10.
        QCOMPARE(CountPeople(path), 5);
    }
};

QTEST_GUILESS_MAIN(TestGenerator)
#include "test_generator.moc"
