/*
 * Checks the lookup behind the find box from three sides: the rows the model lists, the range
 * bounds the query is given, and the row type-ahead goes to. Tests that list rows fill a people
 * file, open a connection to it, refill a model with a typed text and compare what the model then
 * gives. For the larger and odder data the expected rows are read through kFindListSql on the same
 * connection, so the model and the plain query must agree in content and order. The range
 * comparison shares one file, filled on first use and unchanged afterwards.
 */
#include "base/error.h"
#include "search/findlistmodel.h"
#include "search/findquery.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

using namespace tolva;
using people::Field;

// The find window's list query and model on a real people file.
class TestFindList : public QObject {
    Q_OBJECT

    QStringList listed(search::FindListModel& model) {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.data(model.index(row)).toString();
        return out;
    }

    // Seven people in one transaction.
    void addPeople(test::PeopleFixture& file) {
        // Smith stands at the start of a last name in both letter cases, inside a company
        // (Blacksmith), and in a city and notes that the find list does not search. Smitty shares
        // only smi, and in a first name. One person has nothing but a phone.
        file.addAll(QList<test::Person>{
            {{people::LAST_NAME, "Smith"},
             {people::FIRST_NAME, "John"},
             {people::COMPANY, "Acme"},
             {people::PHONE, "(555) 123-4567"}},
            {{people::LAST_NAME, "smithers"}, {people::FIRST_NAME, "anna"}},
            {{people::LAST_NAME, "Jones"}, {people::FIRST_NAME, "Mary"}, {people::COMPANY, "Blacksmith Inc"}},
            {{people::LAST_NAME, "Brown"}, {people::FIRST_NAME, "Smitty"}},
            {{people::LAST_NAME, "O'Neil"}, {people::FIRST_NAME, "Pat"}, {people::COMPANY, "Irish Co"}},
            {{people::LAST_NAME, ""}, {people::PHONE, "555-0199"}},
            {{people::LAST_NAME, "Zed"}, {people::CITY, "Smithville"}, {people::NOTES, "smith"}}});
    }

    // The names the range lookups are tried on, in one file made once and
    // only read by the rows.
    test::TempFolder m_rangeFolder;
    // Declared after the folder and so destroyed before it, since members go in reverse order: the
    // folder must outlast the file inside it. Empty until rangeFile() is first called.
    std::optional<test::PeopleFixture> m_rangeFile;
    test::PeopleFixture& rangeFile() {
        if (!m_rangeFile) {
            m_rangeFile.emplace(m_rangeFolder.path());
            QList<test::Person> crowd;
            // The names crowd around the edges of a range. For mar the upper bound is mas, so Mas
            // and mas sit right on it and must stay out, while MARTIN and Marz come in. Li[, Li{
            // and Liz` hold characters that ASCII places next to the letters, where folding the
            // case can move a name across a bound.
            for (const char* name :
                 {"Mar",   "mary",   "MARTIN",    "Marz",     "Mas",      "Lizzie", "LIZA",    "Li{",
                  "Li[",   "Liz`",   "Info@Desk", "info[x",   "INFOA",    "Infoa",  "Zach",    "zulu",
                  "Z",     "~tilde", "O'Hara",    "Mary-Ann", "mary_ann", " smith", "smith",   "a",
                  "@home", "A@",     "Émile",     "zz",       "émile",    "Müller", "MÜHL",    "mu",
                  "Ωμέγα", "m1",     "m12",       "Ma[rs",    "mas",      "li\x7f", "li\x7fx", "Li~"})
                crowd << test::Person{{people::LAST_NAME, QString::fromUtf8(name)}};
            crowd << test::Person{{people::LAST_NAME, "Phone"}, {people::PHONE, "(555) 123-4567"}};
            crowd << test::Person{{people::LAST_NAME, "Dash"}, {people::PHONE, "555-0199"}};
            // Listed for mar through the company and for a through the first name, although the
            // last name begins with neither, so looking at last names alone would miss this
            // person.
            crowd << test::Person{
                {people::LAST_NAME, "Firm"}, {people::COMPANY, "Marble Ltd"}, {people::FIRST_NAME, "Ann"}};
            m_rangeFile->addAll(crowd);
        }
        return *m_rangeFile;
    }

private slots:
    // QTest runs this first, then listsByPrefix once for each row added here. The _data ending
    // ties the two together, and the values are fetched by column name.
    void listsByPrefix_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The order is by last name, whichever field matched: Smitty comes first because the last
        // name is Brown. A missing first name or company just leaves its place empty between the
        // separators.
        const QStringList smi{"Brown, Smitty : ", "Smith, John : Acme", "smithers, anna : "};
        QTest::newRow("lower case prefix of first and last names, not inside a company") << "smi" << smi;
        QTest::newRow("upper case finds the same") << "SMI" << smi;
        QTest::newRow("apostrophe in a name") << "o'neil" << QStringList{"O'Neil, Pat : Irish Co"};
        QTest::newRow("company prefix") << "irish" << QStringList{"O'Neil, Pat : Irish Co"};
        QTest::newRow("phone prefix") << "(555) 123" << QStringList{"Smith, John : Acme"};
        QTest::newRow("phone only: empty names and company") << "555-01" << QStringList{",  : "};
        // The ? takes the i of Smith and smithers. Smitty drops out although smi finds it: its
        // fifth letter is t where the text has h.
        QTest::newRow("question mark is any one character")
            << "sm?th" << QStringList{"Smith, John : Acme", "smithers, anna : "};
        QTest::newRow("number sign is any one digit") << "5#5-0" << QStringList{",  : "};
        QTest::newRow("fields outside the four are not searched") << "smithville" << QStringList{};
        QTest::newRow("nobody") << "qqq" << QStringList{};
    }
    void listsByPrefix() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        addPeople(file);
        auto db = db::Database::open(file.path(), false, true);
        search::FindListModel model;
        model.refill(*db, text);
        QCOMPARE(listed(model), expected);
    }

    // Besides listing everybody this pins the sort order: the empty last name comes first, and
    // smithers stands before Zed, which a sort by character code would turn round.
    void emptyTextListsEveryoneInNameOrder() {
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        addPeople(file);
        auto db = db::Database::open(file.path(), false, true);
        search::FindListModel model;
        model.refill(*db, QString());
        QCOMPARE(listed(model), (QStringList{",  : ", "Brown, Smitty : ", "Jones, Mary : Blacksmith Inc",
                                             "O'Neil, Pat : Irish Co", "Smith, John : Acme",
                                             "smithers, anna : ", "Zed,  : "}));
    }

    // A text without wildcards is looked up through index ranges; the rows
    // must be exactly those the plain LIKE query gives.
    void rangeLookupListsWhatLikeLists_data() {
        QTest::addColumn<QString>("text");
        for (const char* text :
             {"mar",    "MAR",  "Liz", "LIZ", "liz",   "info@", "INFO@", "a", "z",   "Z",    "o'",
              "(555",   "555-", " sm", "~",   "mary-", "m",     "zz",    "@", "ma?", "m?r*", "m#",
              "ma[rs]", "[m]a", "*ar", "#",   "?",     "mü",    "MÜ",    "é", "É",   "Ωμ",   "li\x7f"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void rangeLookupListsWhatLikeLists() {
        QFETCH(QString, text);
        test::PeopleFixture& file = rangeFile();
        auto db = db::Database::open(file.path(), false, true);
        // The expected names come from the plain query, read in its order and with repeats kept,
        // so the comparison covers order and number of rows as well as who is found.
        QStringList byLike;
        db::QueryDef plain = db->temporaryQueryDef(search::kFindListSql);
        plain.setParameter("t", text);
        auto rows = plain.openRecordset(db::RecordsetType::Snapshot);
        for (; !rows->eof(); rows->moveNext())
            byLike << rows->value(1).toString();
        search::FindListModel model;
        model.refill(*db, text);
        QStringList listedNames;
        // Cuts the row text at its first comma and space, which leaves the last name: "Firm, Ann :
        // Marble Ltd" gives Firm. No last name in the shared file may therefore hold a comma
        // followed by a space.
        for (int row = 0; row < model.rowCount(); ++row)
            listedNames << model.textAt(row).section(", ", 0, 0);
        QCOMPARE(listedNames, byLike);
    }

    // A text that begins with plain ASCII is looked up through the four
    // indexes, wildcards after the prefix or not; one that begins with a
    // wildcard or beyond ASCII is matched row by row.
    void rangeIsUsedForAnAsciiPrefix_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        // The bounds are in lower case, and the upper one is the prefix with its last letter moved
        // on by one: r becomes s, so mas is the first text past those that begin with mar.
        QTest::newRow("a word") << "Mar"
                                << "mar"
                                << "mas";
        QTest::newRow("a wildcard after the prefix") << "sm?th"
                                                     << "sm"
                                                     << "sn";
        // The character after @ in ASCII is A, which is folded in with the small letters, so the
        // upper bound passes over the capitals to the [ that follows Z.
        QTest::newRow("an at sign last") << "info@"
                                         << "info@"
                                         << "info[";
        QTest::newRow("an accented letter after the prefix") << "mü"
                                                             << "m"
                                                             << "n";
        QTest::newRow("the empty box") << ""
                                       << ""
                                       << "";
        QTest::newRow("a wildcard first") << "?ar"
                                          << ""
                                          << "";
        QTest::newRow("an accented letter first") << "Émile"
                                                  << ""
                                                  << "";
    }
    void rangeIsUsedForAnAsciiPrefix() {
        QFETCH(QString, text);
        QFETCH(QString, low);
        QFETCH(QString, high);
        const search::FindQuery query = search::findQueryFor(text);
        // Both stay empty if the query has no parameter of that name, so the rows expecting empty
        // bounds pass whether the query leaves them out or gives them empty.
        QString lo;
        QString hi;
        for (const auto& [name, value] : query.parameters) {
            if (name == "lo")
                lo = value.toString();
            if (name == "hi")
                hi = value.toString();
        }
        QCOMPARE(lo, low);
        QCOMPARE(hi, high);
    }

    // The engine's LIKE knows only *, ?, # and [ ]: the per cent sign and
    // the underscore are plain characters, with or without a wildcard
    // beside them, and a quote cannot end the text early.
    void otherCharactersArePlain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("per cent sign") << "100%" << QStringList{"Percy,  : 100% Pure"};
        // The ? takes the first 0 and the next 0 matches itself, so 1000 Oaks fails only at its
        // fourth character, a 0 where the text has the per cent sign.
        QTest::newRow("per cent sign beside a wildcard") << "1?0%" << QStringList{"Percy,  : 100% Pure"};
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b,  : "};
        QTest::newRow("underscore beside a wildcard") << "a_*" << QStringList{"a_b,  : "};
        // Cut off at its first quote the text would find the person named x, and run as SQL its
        // last part would be true for everyone. Taken as plain characters it begins no field.
        QTest::newRow("quotes shaped like SQL") << "x' or '1'='1" << QStringList{};
    }
    void otherCharactersArePlain() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        file.add({{people::LAST_NAME, "Percy"}, {people::COMPANY, "100% Pure"}});
        file.add({{people::LAST_NAME, "Thou"}, {people::COMPANY, "1000 Oaks"}});
        file.add({{people::LAST_NAME, "a_b"}});
        file.add({{people::LAST_NAME, "axb"}});
        file.add({{people::LAST_NAME, "x"}});
        auto db = db::Database::open(file.path(), false, true);
        search::FindListModel model;
        model.refill(*db, text);
        QCOMPARE(listed(model), expected);
    }

    // The empty box's list of everybody is read a page at a time; scrolled
    // from the end back it must hold what the list query gives, every
    // person once, in the query's order.
    void emptyTextListsEveryoneOverSeveralPages() {
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        // Values that differ only in letter case, or as Null against empty, make runs of people
        // the sort can hardly tell apart, which is where reading by page could skip or repeat
        // somebody.
        const QStringList lasts{"Smith", "smith", "", "O'Neil", "Émile", "émile", "Lee Kim", "Lee", "Zed"};
        const QList<QVariant> firsts{QVariant(), QString(""), "Ann", "ann", "Bob"};
        const QList<QVariant> companies{QVariant(), QString(""), "Acme", "acme"};
        QList<test::PeopleFixture::Fields> crowd;
        // The three lists turn over at different speeds and are back in step after 180 people:
        // number 180 has the same names and company as number 0. Among 600 people each combination
        // thus occurs at least three times, and the ID is what separates the copies.
        for (int i = 0; i < 600; ++i)
            crowd << test::PeopleFixture::Fields{{"LAST_NAME", lasts[i % lasts.size()]},
                                                 {"FIRST_NAME", firsts[(i / 2) % firsts.size()]},
                                                 {"COMPANY", companies[(i / 5) % companies.size()]}};
        const QList<qlonglong> ids = file.addAll(crowd);
        auto db = db::Database::open(file.path(), false, true);

        QStringList byQuery;
        db::QueryDef query = db->temporaryQueryDef(search::kFindListSql);
        query.setParameter("t", "*");
        auto rows = query.openRecordset(db::RecordsetType::Snapshot);
        for (; !rows->eof(); rows->moveNext())
            byQuery << rows->value(1).toString() + ", " + rows->value(2).toString() + " : " +
                           rows->value(3).toString();

        search::FindListModel model;
        model.refill(*db, QString());
        QCOMPARE(model.rowCount(), ids.size());
        QStringList shown(model.rowCount());
        QSet<qint64> seen;
        // Backwards is the harder way for a list read in pages: the end is asked for before the
        // rows above it, as when the scroll bar is dragged to the bottom.
        for (int row = model.rowCount() - 1; row >= 0; --row) {
            shown[row] = model.data(model.index(row)).toString();
            seen.insert(model.data(model.index(row), search::FindListModel::IdRole).toLongLong());
        }
        QCOMPARE(shown, byQuery);
        // The row count already equals the number of people added, so equal sets of IDs mean that
        // nobody is missing or listed twice. The texts could not show this, as copies look alike.
        QCOMPARE(seen, QSet<qint64>(ids.begin(), ids.end()));
        // A row past the end (the file shrank since) is empty, not a crash.
        QCOMPARE(model.textAt(model.rowCount()), QString());
        QCOMPARE(model.idAt(-1), 0);
    }

    // A typed text that finds thousands is read a page at a time as well;
    // scrolled from the end back, and jumped into, it must hold what the
    // list query gives for that text, every person once, in its order, and
    // type-ahead must seek within the people found.
    void typedTextListsManyOverSeveralPages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed"); // into the list
        QTest::newRow("one letter, last names in both cases") << "s"
                                                              << "smith, b";
        // The people named Lee are in this list through a first name Smitty or a company Smithco,
        // so type-ahead must reach rows whose last name does not begin with the search text.
        QTest::newRow("a beginning shared by names and companies") << "SMI"
                                                                   << "lee";
        QTest::newRow("wildcard after the beginning") << "s?i"
                                                      << "zed";
        QTest::newRow("phone beginning") << "(555"
                                         << "o'neil, ann";
        QTest::newRow("type-ahead to nobody") << "s"
                                              << "smithy";
    }
    void typedTextListsManyOverSeveralPages() {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        const QStringList lasts{"Smith", "smith", "", "O'Neil", "Émile", "Lee", "Zed", "smithers"};
        const QList<QVariant> firsts{QVariant(), QString(""), "Ann", "Bob", "Smitty"};
        const QList<QVariant> companies{QVariant(), QString(""), "Acme", "acme", "Smithco"};
        const QList<QVariant> phones{"(555) 123-4567", QVariant(), "(555) 987-6543", "555-0199"};
        QList<test::PeopleFixture::Fields> crowd;
        // The four lists are back in step after 840 people, so the crowd holds people with the
        // same names, company and phone. Two of the four phones begin with (555 and the phone
        // changes every seven people, which gives 2202 finds out of 4400, just above the 2000
        // asked for below.
        for (int i = 0; i < 4400; ++i)
            crowd << test::PeopleFixture::Fields{{"LAST_NAME", lasts[i % lasts.size()]},
                                                 {"FIRST_NAME", firsts[(i / 2) % firsts.size()]},
                                                 {"COMPANY", companies[(i / 3) % companies.size()]},
                                                 {"PHONE", phones[(i / 7) % phones.size()]}};
        file.addAll(crowd);
        auto db = db::Database::open(file.path(), false, true);

        QStringList byQuery;
        QList<qint64> idsByQuery;
        db::QueryDef query = db->temporaryQueryDef(search::kFindListSql);
        query.setParameter("t", text);
        auto rows = query.openRecordset(db::RecordsetType::Snapshot);
        for (; !rows->eof(); rows->moveNext()) {
            idsByQuery << rows->value(0).toLongLong();
            byQuery << rows->value(1).toString() + ", " + rows->value(2).toString() + " : " +
                           rows->value(3).toString();
        }
        QVERIFY2(byQuery.size() > 2000, "too few found to be paged");

        search::FindListModel model;
        model.refill(*db, text);
        QCOMPARE(model.rowCount(), byQuery.size());
        // A jump into the middle first, then the whole list from the end.
        const int middle = model.rowCount() / 2;
        // This has to come before the loop below, while the model has given its row count but has
        // not yet been asked for a row.
        QCOMPARE(model.textAt(middle), byQuery[middle]);
        QStringList shown(model.rowCount());
        QList<qint64> ids(model.rowCount());
        for (int row = model.rowCount() - 1; row >= 0; --row) {
            shown[row] = model.data(model.index(row)).toString();
            ids[row] = model.data(model.index(row), search::FindListModel::IdRole).toLongLong();
        }
        QCOMPARE(shown, byQuery);
        // Stricter than the texts: people who look alike must also stand in the query's order,
        // which only their IDs can show.
        QCOMPARE(ids, idsByQuery);
        // These texts run in the order of the names, so the first that
        // begins with what was typed is where type-ahead must go.
        int expected = -1;
        for (int i = 0; i < byQuery.size() && expected < 0; ++i)
            if (byQuery[i].startsWith(typed, Qt::CaseInsensitive))
                expected = i;
        QCOMPARE(model.rowStartingWith(typed), expected);
    }

    // Typing in the list goes to the first row whose text begins with what
    // was typed, in the full list (by a seek) and in a typed text's list.
    void typeAheadGoesToTheFirstRowBeginningSo_data() {
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: stays put
        QTest::newRow("everyone: a last name") << ""
                                               << "SMITH"
                                               << "Smith, John : Acme";
        QTest::newRow("everyone: past the comma") << ""
                                                  << "smithers, a"
                                                  << "smithers, anna : ";
        QTest::newRow("everyone: the empty names") << ""
                                                   << ", "
                                                   << ",  : ";
        QTest::newRow("everyone: into the company") << ""
                                                    << "o'neil, pat : i"
                                                    << "O'Neil, Pat : Irish Co";
        // In the name order smithy falls between smithers and Zed, so a seek has a row to land on
        // and must notice that the text of Zed does not begin so.
        QTest::newRow("everyone: nobody") << ""
                                          << "smithy"
                                          << "";
        QTest::newRow("found: a last name") << "smi"
                                            << "smithe"
                                            << "smithers, anna : ";
        QTest::newRow("found: letter case") << "smi"
                                            << "BROWN, s"
                                            << "Brown, Smitty : ";
        QTest::newRow("found: nobody listed") << "smi"
                                              << "jones"
                                              << "";
    }
    void typeAheadGoesToTheFirstRowBeginningSo() {
        QFETCH(QString, searchText);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        addPeople(file);
        auto db = db::Database::open(file.path(), false, true);
        search::FindListModel model;
        model.refill(*db, searchText);
        const int row = model.rowStartingWith(typed);
        // A negative row means that nothing begins so, and becomes an empty text to meet the empty
        // expected value. Otherwise a mismatch is reported by the row's text.
        QCOMPARE(row < 0 ? QString() : model.textAt(row), expected);
    }

    void rowsCarryThePersonsId() {
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        file.add({{people::LAST_NAME, "Adams"}});
        const qint64 baker = file.add({{people::LAST_NAME, "Baker"}});
        auto db = db::Database::open(file.path(), false, true);
        search::FindListModel model;
        model.refill(*db, "bak");
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.idAt(0), baker);
        QCOMPARE(model.data(model.index(0), search::FindListModel::IdRole).toLongLong(), baker);
    }

    void rejectedPatternLeavesTheRows() {
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        addPeople(file);
        auto db = db::Database::open(file.path(), false, true);
        search::FindListModel model;
        model.refill(*db, "smi");
        // Attached after the first refill, so the 0 below means the refused text caused no reset
        // at all, not even one that put the old rows back.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        try {
            model.refill(*db, "smi[th");
            QFAIL("an unclosed [ was accepted");
        } catch (const Error& e) {
            QCOMPARE(e.code(), Error::Code::BadPattern);
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.rowCount(), 3);
    }
};

// The model needs no window, so a main without a GUI application is enough. The test class has
// Q_OBJECT and is declared in a .cpp file, so its moc output must be included at the end.
QTEST_GUILESS_MAIN(TestFindList)
#include "test_findlist.moc"
