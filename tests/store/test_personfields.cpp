/*
 * Checks the person field table in three ways: against its own order and box lookup, against the
 * widths that a newly made people file enforces, and against the fields that the stored keyword
 * query searches. The width test writes through a recordset, closes the database and then reads
 * the file back, so it judges what was stored and not what a buffer still held. The other two need
 * no file and work on the table and the query text alone.
 */
#include "base/error.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "store/personfields.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tolva;

// The one table of a person's fields against what is built from it and what
// must agree with it.
class TestPersonFields : public QObject {
    Q_OBJECT
private slots:
    void tableIsInFieldOrderWithOneBoxEach() {
        QSet<QString> boxes;
        for (int i = 0; i < people::FieldCount; ++i) {
            const people::PersonField& f = people::personFieldTable()[i];
            QCOMPARE(int(f.position), i);
            boxes.insert(QString::fromLatin1(f.box));
            // Comparing addresses proves that the lookup returns this very entry, so two entries
            // sharing a box name would fail here.
            QCOMPARE(people::personFieldOfBox(QString::fromLatin1(f.box)), &f);
        }
        QCOMPARE(boxes.size(), int(people::FieldCount));
        QCOMPARE(people::personFieldOfBox("TolvaBox"), nullptr);
    }

    // A people file the program makes holds each text at its width and
    // refuses one character more; the notes take any length.
    void aNewFileHoldsEachFieldsWidth_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::newRow("state") << "STATE" << 2;
        QTest::newRow("prefix") << "PREFIX" << 10;
        QTest::newRow("last name") << "LAST_NAME" << 25;
        QTest::newRow("e-mail") << "E_MAIL" << 40;
        QTest::newRow("address") << "ADDR" << 60;
        QTest::newRow("notes, no width") << "NOTES" << 0;
    }
    void aNewFileHoldsEachFieldsWidth() {
        QFETCH(QString, field);
        QFETCH(int, width);
        test::TempFolder folder;
        const QString path = folder.file("roster.mdb");
        test::makePeopleDatabase(path);
        auto database = db::Database::open(path, false, false);
        auto rows = database->openRecordset(QStringLiteral("Data"));
        // A width of 0 means no limit, so the notes get 5000 characters instead.
        const QString fits(width ? width : 5000, QLatin1Char('w'));
        rows->addNew();
        rows->setValue(QStringLiteral("LAST_NAME"), QStringLiteral("Adams"));
        rows->setValue(field, fits);
        rows->update();
        if (width) {
            rows->addNew();
            rows->setValue(QStringLiteral("LAST_NAME"), QStringLiteral("Baker"));
            // The refusal may come from setValue or from update, so both stand inside the try.
            try {
                rows->setValue(field, fits + QLatin1Char('w'));
                rows->update();
                QFAIL("a text longer than its field was stored");
            } catch (const Error& e) {
                QCOMPARE(e.code(), Error::Code::FieldTooLong);
            }
            // Drops the refused row, so that the file ends with the one good row counted below.
            rows->cancelUpdate();
        }
        rows->close();
        database->close();
        const QList<QStringList> stored = test::allRows(path);
        QCOMPARE(stored.size(), 1);
        int column = 0;
        // If the name is not found, column ends at FieldCount and value() gives an empty string,
        // which fails the comparison.
        while (column < people::FieldCount && people::fieldName(people::Field(column)) != field)
            ++column;
        QCOMPARE(stored[0].value(column), fits);
    }

    // The keyword filter's stored query reads exactly the fields the table
    // marks as searched.
    void keywordSearchedFieldsAreThoseOfTolvaIT() {
        QSet<QString> inQuery;
        const QRegularExpression like(QStringLiteral("Data\\.(\\w+) Like \\[f\\]"));
        for (auto m = like.globalMatch(people::kTolvaItSql); m.hasNext();)
            inQuery.insert(m.next().captured(1));
        QSet<QString> marked;
        for (const people::PersonField& f : people::personFieldTable())
            if (f.keywordSearched)
                marked.insert(QString::fromLatin1(f.name));
        // The fixed count catches a field dropped from both the table and the query, which
        // comparing the sets alone would miss.
        QCOMPARE(marked.size(), 9);
        QCOMPARE(marked, inQuery);
    }
};

QTEST_GUILESS_MAIN(TestPersonFields)
#include "test_personfields.moc"
