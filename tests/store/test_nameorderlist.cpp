#include "store/engine/database.h"
#include "store/nameorderindex.h"
#include "store/nameorderlist.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QSet>
#include <QtTest>

#include <sqlite3.h>

using namespace tolva;

namespace {

// A to Z folded, as the list's order and its type-ahead fold them.
QString folded(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

struct Listed {
    qint64 id = 0;
    QString text;
};

// Several pages of people whose names tie in every way the order has to
// settle: letter case, Null against the empty text, the same two names with
// other companies, accents, a last name that others begin with.
QList<test::Person> crowd() {
    const QStringList lasts{"Adams", "adams", "ADAMS",  "Lee", "Lee Kim", "Leeds", "O'Brien",
                            "Émile", "émile", "Müller", "Zed", "",        "Baker"};
    const QList<QVariant> firsts{QVariant(), QString(""), "Ann", "ann", "Bob", "Al", "Ànna"};
    const QList<QVariant> companies{QVariant(), QString(""), "Acme", "acme", "Bolt"};
    QList<test::Person> out;
    for (int i = 0; i < 700; ++i)
        out << test::Person{{people::LAST_NAME, lasts[i % lasts.size()]},
                            {people::FIRST_NAME, firsts[(i / 3) % firsts.size()]},
                            {people::COMPANY, companies[(i / 7) % companies.size()]}};
    return out;
}

void dropNameOrderIndex(const QString& path) {
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h, "DROP INDEX tolva_name_order", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

} // namespace

// The paged list of everybody against the stored query REFER on a real file.
class TestNameOrderList : public QObject {
    Q_OBJECT

    std::optional<test::TempFolder> m_folder;
    std::optional<test::PeopleFixture> m_file;
    QList<qlonglong> m_ids;
    QHash<qint64, QVariantList> m_names; // ID -> LAST_NAME, FIRST_NAME, COMPANY as stored

    // Every row, read in the given order of positions.
    static QList<Listed> readAll(people::NameOrderList& list, const QList<int>& positions) {
        QList<Listed> rows(list.size());
        for (const int p : positions) {
            const db::OrderedWindow::Row* r = list.rowAt(p);
            if (!r)
                return {};
            rows[p] = {r->id, list.textOf(*r)};
        }
        return rows;
    }

    static QList<int> positions(int n, const QString& how) {
        QList<int> out;
        if (how == "top")
            for (int p = 0; p < n; ++p)
                out << p;
        else if (how == "end")
            for (int p = n - 1; p >= 0; --p)
                out << p;
        else // jumps of a prime stride visit every row, never two on a page in a row
            for (int k = 0; k < n; ++k)
                out << int((qint64(k) * 293) % n);
        return out;
    }

    // REFER as the engine runs it: ID and Name in its order.
    QList<Listed> refer() {
        auto database = db::Database::open(m_file->path(), false, true);
        auto rs = database->openRecordset("REFER", db::RecordsetType::Snapshot);
        QList<Listed> out;
        for (; !rs->eof(); rs->moveNext())
            out << Listed{rs->value(0).toLongLong(), rs->value(1).toString()};
        return out;
    }

    // A field (0 last name, 1 first name, 2 company) as the order compares
    // it: Null before every text.
    QString orderKey(qint64 id, int f) {
        if (m_names.isEmpty()) {
            auto database = db::Database::open(m_file->path(), false, true);
            auto rs = database->openRecordset("Data", db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                m_names.insert(rs->value("ID").toLongLong(),
                               {rs->value("LAST_NAME"), rs->value("FIRST_NAME"), rs->value("COMPANY")});
        }
        const QVariant v = m_names.value(id).value(f);
        return v.isNull() ? QString("0") : "1" + folded(v.toString());
    }
    // A person's two names as the order compares them.
    QString namesOf(qint64 id) { return orderKey(id, 0) + QChar(0) + orderKey(id, 1); }

private slots:
    void init() {
        m_folder.emplace();
        m_file.emplace(m_folder->path());
        m_ids = m_file->addAll(crowd());
    }
    void cleanup() {
        m_names.clear();
        m_file.reset();
        m_folder.reset();
    }

    void readsEveryRowOnceInReferOrder_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("from the top") << "top" << true;
        QTest::newRow("from the end back") << "end" << true;
        QTest::newRow("jumping about") << "jumps" << true;
        QTest::newRow("a file without the index, from the end") << "end" << false;
    }
    void readsEveryRowOnceInReferOrder() {
        QFETCH(QString, how);
        QFETCH(bool, indexed);
        if (!indexed)
            dropNameOrderIndex(m_file->path());
        auto database = db::Database::open(m_file->path(), false, true);
        people::NameOrderList list(*database, ", ", "  ");
        list.refresh();
        QCOMPARE(list.size(), m_ids.size());
        const QList<Listed> rows = readAll(list, positions(list.size(), how));
        QCOMPARE(rows.size(), m_ids.size());

        const QList<Listed> expected = refer();
        QHash<qint64, QString> referName;
        for (const Listed& r : expected)
            referName.insert(r.id, r.text);
        QSet<qint64> seen;
        for (int p = 0; p < rows.size(); ++p) {
            QVERIFY2(!seen.contains(rows[p].id), qPrintable(QString("ID %1 twice").arg(rows[p].id)));
            seen.insert(rows[p].id);
            // Each row is named as REFER names that person, Nulls and all,
            QCOMPARE(rows[p].text, referName.value(rows[p].id));
            // and the rows run in REFER's order of last and first names.
            QCOMPARE(namesOf(rows[p].id), namesOf(expected[p].id));
            // People of the same two names run by company, then ID, which
            // the type-ahead relies on.
            if (p > 0 && namesOf(rows[p].id) == namesOf(rows[p - 1].id)) {
                const QString company = orderKey(rows[p].id, 2);
                const QString before = orderKey(rows[p - 1].id, 2);
                QVERIFY(before < company || (before == company && rows[p - 1].id < rows[p].id));
            }
        }
        QCOMPARE(seen.size(), m_ids.size());
    }

    void findsEveryPersonsRow() {
        auto database = db::Database::open(m_file->path(), false, true);
        people::NameOrderList list(*database, ", ", "  ");
        list.refresh();
        const QList<Listed> rows = readAll(list, positions(list.size(), "top"));
        for (int p = 0; p < rows.size(); ++p)
            QCOMPARE(list.rowOfId(rows[p].id), p);
        QCOMPARE(list.rowOfId(m_ids.last() + 1), -1);
        QCOMPARE(list.rowOfId(0), -1);
    }

    // The type-ahead seeks; it must land where reading the list from the top
    // for the first text that begins so would.
    void typeAheadLandsOnTheFirstRowBeginningSo_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("beforeCompany");
        for (const char* beforeCompany : {"  ", " : "}) {
            const QString sep = QString::fromLatin1(beforeCompany);
            for (const char* typed : {"a",
                                      "ADAMS",
                                      "adams, ",
                                      "adams,  ",
                                      "adams, ann",
                                      "Adams, Ann  ",
                                      "adams, ann  ac",
                                      "adams, ann : ac",
                                      "adams, ann :",
                                      "adams, al  bolt",
                                      "lee",
                                      "Lee ",
                                      "lee kim",
                                      "lee, a",
                                      "leeds",
                                      "o'b",
                                      "É",
                                      "é",
                                      "émile, ànna",
                                      "Mü",
                                      "MÜ",
                                      ",",
                                      ", bob",
                                      "zed, ",
                                      "zz",
                                      "ann"})
                QTest::newRow(qPrintable(QString::fromUtf8(typed) + " |" + sep + "|"))
                    << QString::fromUtf8(typed) << sep;
        }
    }
    void typeAheadLandsOnTheFirstRowBeginningSo() {
        QFETCH(QString, typed);
        QFETCH(QString, beforeCompany);
        auto database = db::Database::open(m_file->path(), false, true);
        people::NameOrderList list(*database, ", ", beforeCompany);
        list.refresh();
        const QList<Listed> rows = readAll(list, positions(list.size(), "top"));
        int expected = -1;
        for (int p = 0; p < rows.size() && expected < 0; ++p)
            if (folded(rows[p].text).startsWith(folded(typed)))
                expected = p;
        QCOMPARE(list.rowStartingWith(typed), expected);
    }

    // What the file holds when refresh() runs is what the list shows.
    void refreshSeesTheFileAsItIsNow() {
        auto database = db::Database::open(m_file->path(), false, true);
        people::NameOrderList list(*database, ", ", "  ");
        list.refresh();
        QCOMPARE(list.rowAt(0)->keys.value(0), QString(""));
        const qlonglong aaron = m_file->add("Aaron");
        const qlonglong last = m_file->add("Ÿvonne"); // beyond every accented name here
        QCOMPARE(list.size(), m_ids.size());          // still the list as it was counted
        list.refresh();
        QCOMPARE(list.size(), m_ids.size() + 2);
        const int firstNamed = list.rowStartingWith("a");
        QCOMPARE(list.rowAt(firstNamed)->id, aaron);
        QCOMPARE(list.rowAt(list.size() - 1)->id, last);
        QCOMPARE(list.rowAt(list.size()), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestNameOrderList)
#include "test_nameorderlist.moc"
