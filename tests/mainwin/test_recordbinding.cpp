/*
 * Checks how a RecordBinding keeps a set of edit boxes and the current row of the DATA table in
 * step. Bound ties five boxes to columns and loads the first row; the tests then type into the
 * boxes, move, add, delete or swap the set, and read the outcome from the boxes and, through the
 * fixture, from the stored table. The rule they circle round is that leaving a row first saves
 * what was typed, and that a refused save also refuses the move.
 */
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "mainwin/ui/boundboxes.h"
#include "store/recordbinding.h"
#include "support/peoplefixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tolva;
using tolva::test::PeopleFixture;

namespace {

// A binding over the whole table with the boxes most checks need.
struct Bound {
    // The boxes are bound before refresh(), so the first row is already showing in them when the
    // constructor returns.
    explicit Bound(PeopleFixture& f) {
        bind(data1, &last, "LAST_NAME");
        bind(data1, &first, "FIRST_NAME");
        bind(data1, &company, "COMPANY");
        bind(data1, &notes, "NOTES");
        bindDisplayOnly(data1, &id, "ID");
        data1.setDatabaseName(f.databasePath());
        data1.setRecordSource("DATA");
        data1.refresh();
    }
    QLineEdit last, first, company, id;
    QPlainTextEdit notes;
    // Declared after the boxes so that it is destroyed first, while the boxes it is bound to still
    // exist.
    RecordBinding data1;
};

} // namespace

class TestRecordBinding : public QObject {
    Q_OBJECT
private slots:
    void showsFirstRowAtRefresh() {
        PeopleFixture f;
        const qlonglong id = f.add({{"LAST_NAME", "Adams"}, {"FIRST_NAME", "Ann"}, {"NOTES", "likes tea"}});
        f.add("Baker");
        Bound b(f);
        QCOMPARE(b.last.text(), QString("Adams"));
        QCOMPARE(b.first.text(), QString("Ann"));
        QCOMPARE(b.notes.toPlainText(), QString("likes tea"));
        QCOMPARE(b.id.text(), QString::number(id));
        QVERIFY(!b.data1.isModified());
    }

    void movingWritesWhatWasTyped() {
        PeopleFixture f;
        const qlonglong adams = f.add("Adams");
        f.add("Baker");
        Bound b(f);
        b.company.setText("Acme");
        b.notes.setPlainText("met at the fair");
        b.data1.moveNext();
        QCOMPARE(b.last.text(), QString("Baker"));
        QCOMPARE(f.stored(adams, "COMPANY").toString(), QString("Acme"));
        QCOMPARE(f.stored(adams, "NOTES").toString(), QString("met at the fair"));
    }

    void emptiedBoxStoresNull() {
        PeopleFixture f;
        const qlonglong adams = f.add("Adams", "Ann", "Acme");
        f.add("Baker");
        Bound b(f);
        b.company.clear();
        b.data1.moveNext();
        const QVariant stored = f.stored(adams, "COMPANY");
        // Either an invalid or a null value passes; an empty string would fail.
        QVERIFY2(!stored.isValid() || stored.isNull(), qPrintable(stored.toString()));
    }

    void unchangedRowsAreNotWritten() {
        PeopleFixture f;
        f.add("Adams");
        f.add("Baker");
        f.add("Clark");
        Bound b(f);
        // Taken after the first load, so only the three moves below could change it by writing a
        // row.
        const quint64 before = b.data1.database().changeStamp();
        b.data1.moveNext();
        b.data1.moveNext();
        b.data1.movePrevious();
        QCOMPARE(b.data1.database().changeStamp(), before);
    }

    void addNewEmptiesTheBoxesAndShowsTheNewId() {
        PeopleFixture f;
        const qlonglong adams = f.add("Adams", "Ann", "Acme");
        Bound b(f);
        b.data1.addNew();
        QVERIFY(b.last.text().isEmpty());
        QVERIFY(b.first.text().isEmpty());
        QVERIFY(b.company.text().isEmpty());
        QVERIFY(b.notes.toPlainText().isEmpty());
        // The ID is known as soon as the row is begun, before anything is saved, and lies above
        // the one in use.
        QVERIFY(b.id.text().toLongLong() > adams);
    }

    void untouchedNewRowIsDroppedOnMove() {
        PeopleFixture f;
        f.add("Adams");
        Bound b(f);
        b.data1.addNew();
        b.data1.moveFirst();
        QCOMPARE(b.last.text(), QString("Adams"));
        // Nothing was typed, so leaving the new row neither stores it nor raises the error that an
        // empty last name gives in the refused-save test.
        QCOMPARE(f.storedCount(), 1);
    }

    void refusedSaveKeepsTheRowAndWhatWasTyped_data() {
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("code");
        // Here the empty last name belongs to a new row; in the other case 30 letters go into the
        // existing Adams row, more than LAST_NAME holds.
        QTest::newRow("new person without a last name") << true << "" << int(Error::Code::NullKey);
        QTest::newRow("last name longer than its field")
            << false << QString(30, 'x') << int(Error::Code::FieldTooLong);
    }
    void refusedSaveKeepsTheRowAndWhatWasTyped() {
        QFETCH(bool, newRow);
        QFETCH(QString, last);
        PeopleFixture f;
        const qlonglong adams = f.add("Adams");
        f.add("Baker");
        Bound b(f);
        if (newRow)
            b.data1.addNew();
        b.last.setText(last);
        b.first.setText("Typed");
        try {
            b.data1.moveNext();
            QFAIL("the move should have been refused");
        } catch (const Error& e) {
            QTEST(int(e.code()), "code");
        }
        QCOMPARE(b.first.text(), QString("Typed"));
        QCOMPARE(b.last.text(), last);
        QCOMPARE(b.data1.recordset().editMode() == db::EditMode::AddNew, newRow);
        QCOMPARE(f.storedCount(), 2);
        QCOMPARE(f.stored(adams, "LAST_NAME").toString(), QString("Adams"));
        // Putting it right lets the move happen and stores the fix.
        b.last.setText("Zeller");
        b.data1.moveFirst();
        // Zeller is a third person when the row was new; otherwise Adams was renamed and there are
        // still two.
        QCOMPARE(f.storedCount(), newRow ? 3 : 2);
    }

    void updateRecordStoresANewPersonAndKeepsItShown() {
        PeopleFixture f;
        f.add("Adams");
        f.add("Baker");
        Bound b(f);
        b.data1.addNew();
        const qlonglong id = b.id.text().toLongLong();
        b.last.setText("Young");
        b.data1.UpdateRecord();
        QCOMPARE(f.stored(id, "LAST_NAME").toString(), QString("Young"));
        QCOMPARE(b.last.text(), QString("Young"));
        QCOMPARE(b.id.text().toLongLong(), id);
        QVERIFY(!b.data1.isModified());
    }

    void replacingTheSetSavesFirst() {
        PeopleFixture f;
        const qlonglong adams = f.add("Adams");
        Bound b(f);
        b.company.setText("Acme");
        // The new set is opened before setRecordset is entered, yet it must show the text that is
        // saved during the swap.
        b.data1.setRecordset(b.data1.database().openRecordset("Data", db::RecordsetType::Dynaset));
        QCOMPARE(f.stored(adams, "COMPANY").toString(), QString("Acme"));
        QCOMPARE(b.company.text(), QString("Acme"));
    }

    void deleteDropsWhatWasTyped() {
        PeopleFixture f;
        f.add("Adams");
        const qlonglong baker = f.add("Baker");
        Bound b(f);
        b.company.setText("never stored");
        b.data1.deleteCurrent();
        // After the delete moveNext lands on Baker; the text typed for Adams must not be written
        // to that row either.
        b.data1.moveNext();
        QCOMPARE(b.last.text(), QString("Baker"));
        QCOMPARE(f.storedCount(), 1);
        QVERIFY(f.stored(baker, "COMPANY").isNull());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the generated .moc has to be included after it;
// without that the program would not link.
QTEST_MAIN(TestRecordBinding)
#include "test_recordbinding.moc"
