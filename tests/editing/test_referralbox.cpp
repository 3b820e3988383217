/*
 * Checks the box that shows and sets who referred a person. The box holds a person's ID behind a
 * name, and its list gives a row to each person in last-name order. Opening the drop-down reads
 * the list, so tests that use rows open it first; a picked or cleared link reaches the file when
 * the window moves on or closes its edit. Several tests use people with identical names, because
 * the ID and not the text must decide who is linked.
 */
#include "editing/ui/referralbox.h"
#include "store/engine/database.h"
#include "store/recordbinding.h"
#include "support/mainwindowrig.h"

#include <QAbstractItemView>

using namespace tolva;
using tolva::test::focusOn;
using tolva::test::MainWindowRig;

namespace {

// The clearing tests need a real null in the field. A stored 0 would also mean no referrer, but it
// counts as a value here and fails them.
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Renames a person through a connection of its own, as another window would.
void renameBehindTheWindow(const QString& path, qlonglong id, const QString& last) {
    // The row has to be found first and put into edit mode before the value is set, and update()
    // writes it. As the window's own recordset takes no part, the window can learn of the new name
    // only by reading again.
    auto database = db::Database::open(path);
    auto rs = database->openRecordset("Data", db::RecordsetType::Dynaset);
    rs->findFirst("[ID] = " + QString::number(id));
    rs->edit();
    rs->setValue("LAST_NAME", last);
    rs->update();
}

// People named "Person 0000" on, with nothing else: a list of several pages.
QList<tolva::test::Person> numberedPeople(int n) {
    // Padding to four digits makes the order of the names the order of the numbers, so the person
    // with index i stands in row i as long as nobody else is added.
    QList<tolva::test::Person> out;
    for (int i = 0; i < n; ++i)
        out << tolva::test::person(QString("Person %1").arg(i, 4, 10, QChar('0')));
    return out;
}

} // namespace

class TestReferralBox : public QObject {
    Q_OBJECT
private slots:
    // IDs are known only once the people are stored, so the rows carry words that the test turns
    // into values.
    void showsTheReferrersName_data() {
        QTest::addColumn<QString>("referred"); // "ref", "null", "zero", "gone"
        QTest::addColumn<QString>("shown");
        QTest::newRow("a present referrer") << "ref"
                                            << "Adams, Ann  Acme";
        QTest::newRow("no referrer") << "null"
                                     << "";
        QTest::newRow("referrer removed, stored as 0") << "zero"
                                                       << "";
        QTest::newRow("an ID nobody has") << "gone"
                                          << "";
    }
    void showsTheReferrersName() {
        QFETCH(QString, referred);
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams", "Ann", "Acme");
        // The value stays invalid for "null", which stores no referrer. For "gone" it becomes
        // adams + 1000, well beyond the two people stored.
        QVariant value;
        if (referred == "ref")
            value = adams;
        else if (referred == "zero")
            value = 0;
        else if (referred == "gone")
            value = adams + 1000;
        s.people.add({{"LAST_NAME", "Baker"}, {"REFERRED", value}});
        QVERIFY(s.open());
        s.w().roster().GoNext();
        QCOMPARE(s.box(2)->text(), QString("Baker"));
        QTEST(s.w().DBCombo1()->currentText(), "shown");
    }

    void nameWithOnlyALastName() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams");
        s.people.add({{"LAST_NAME", "Baker"}, {"REFERRED", adams}});
        QVERIFY(s.open());
        s.w().roster().GoNext();
        // The separators stay even when the parts are empty: comma and blank after the last name,
        // two blanks before the company. "Adams" alone thus ends in a comma and three blanks.
        QCOMPARE(s.w().DBCombo1()->currentText(), QString("Adams,   "));
    }

    void escapeClearsTheReferral() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams", "Ann");
        const qlonglong baker = s.people.add({{"LAST_NAME", "Baker"}, {"REFERRED", adams}});
        s.people.add("Clark");
        QVERIFY(s.open());
        s.w().roster().GoNext();
        focusOn(s.w().DBCombo1());
        // The key goes to whichever widget has the focus, which may be a child of the box and not
        // the box itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(s.w().DBCombo1()->currentText(), QString("<none>"));
        s.w().roster().GoNext();
        // The link is cleared in the box first and reaches the file with the move above. It has to
        // be null there, not 0.
        QVERIFY(isNull(s.people.stored(baker, "REFERRED")));
    }

    void escapeOnANewPersonStoresNoReferrer() {
        MainWindowRig s;
        QVERIFY(s.open());
        QVERIFY(s.w().DBCombo1()->currentText().isEmpty());
        focusOn(s.w().DBCombo1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(s.w().DBCombo1()->currentText(), QString("<none>"));
        s.box(2)->setText("Newman");
        // The new person has an ID before being stored. It is read now, while the window still
        // shows that person, to find the row after ExitEdit has written it.
        const qlonglong id = s.w().IDtxt()->text().toLongLong();
        s.w().ExitEdit();
        QCOMPARE(s.people.stored(id, "LAST_NAME").toString(), QString("Newman"));
        QVERIFY(isNull(s.people.stored(id, "REFERRED")));
    }

    void pickingARowLinksThatPerson_data() {
        QTest::addColumn<bool>("escapeAfter");
        QTest::newRow("picked") << false;
        QTest::newRow("picked, then Esc") << true;
    }
    void pickingARowLinksThatPerson() {
        QFETCH(bool, escapeAfter);
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams", "Ann");
        s.people.add("Baker", "Bob");
        const qlonglong clark = s.people.add("Clark", "Cy");
        QVERIFY(s.open());
        ReferralBox* box = s.w().DBCombo1();
        // Opening the drop-down fills the list. Without it there would be no row 2 to pick.
        box->showPopup();
        QCOMPARE(box->list().rowCount(), 3);
        QCOMPARE(box->list().nameAt(2), QString("Clark, Cy  "));
        box->hidePopup();
        // The desktop hands the activation back when the drop-down closes.
        QVERIFY(tolva::test::showActive(&s.w()));
        box->pickRow(2);
        QCOMPARE(box->currentText(), QString("Clark, Cy  "));
        if (escapeAfter) {
            focusOn(box);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(box->currentText(), QString("<none>"));
        }
        // Moving on writes the link of Adams, the person shown. After Esc the picked Clark must
        // not be stored, although the pick came first.
        s.w().roster().GoNext();
        const QVariant stored = s.people.stored(adams, "REFERRED");
        if (escapeAfter)
            QVERIFY(isNull(stored));
        else
            QCOMPARE(stored.toLongLong(), clark);
    }

    void aPersonMayPickThemself() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams", "Ann");
        s.people.add("Baker");
        QVERIFY(s.open());
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        box->hidePopup();
        // The row is looked up by ID, so the test does not rest on where Adams stands. Nothing may
        // bar a person from being their own referrer.
        box->pickRow(box->list().rowOfId(adams));
        s.w().roster().GoNext();
        QCOMPARE(s.people.stored(adams, "REFERRED").toLongLong(), adams);
    }

    void identicalNamesKeepTheirOwnIds() {
        MainWindowRig s;
        const qlonglong first = s.people.add("Twin", "Tom", "Same");
        const qlonglong second = s.people.add("Twin", "Tom", "Same");
        QVERIFY(s.open());
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->list().nameAt(0), box->list().nameAt(1));
        // Nothing in two equal names says which comes first, so the IDs are compared as a set.
        QCOMPARE(QSet<qlonglong>({box->list().idAt(0), box->list().idAt(1)}),
                 QSet<qlonglong>({first, second}));
    }

    void theShownNameFollowsARenameAtTheNextPositionUpdate() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams", "Ann");
        s.people.add({{"LAST_NAME", "Baker"}, {"REFERRED", adams}});
        QVERIFY(s.open());
        s.w().roster().GoNext();
        QCOMPARE(s.w().DBCombo1()->currentText(), QString("Adams, Ann  "));
        renameBehindTheWindow(s.people.databasePath(), adams, "Abbott");
        // This brings the window up to date without moving it. The same person stays shown, and
        // the new name must come from the file.
        s.w().roster().NextPrevCheck();
        QCOMPARE(s.w().DBCombo1()->currentText(), QString("Abbott, Ann  "));
    }

    void theListIsReadAgainOnlyWhenTheFileChanged() {
        MainWindowRig s;
        s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        ReferralBox* box = s.w().DBCombo1();
        // A list that has not been read counts as out of date. Opening the drop-down brings it up
        // to date, and it stays so until something is written to the file.
        QVERIFY(box->list().isStale());
        box->showPopup();
        box->hidePopup();
        QVERIFY(!box->list().isStale());
        s.w().roster().GoNext();
        s.w().roster().GoPrev();
        QVERIFY(!box->list().isStale()); // moving writes nothing
        s.people.add("Aaron");
        // Nothing happens between the write and this check, so the list notices the change by
        // itself; the rows are read again only at the next opening.
        QVERIFY(box->list().isStale());
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->list().rowCount(), 3);
        QCOMPARE(box->list().nameAt(0), QString("Aaron,   "));
    }

    // The typed text is matched against the start of the whole row as shown, separators included,
    // and the first match in list order wins. "b" gives Bea Baker although Bob was stored earlier,
    // and "leeds, al  b" needs both blanks to reach the company.
    void typingInTheListGoesToTheFirstNameBeginningSo_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("current");
        QTest::newRow("one letter") << "b"
                                    << "Baker, Bea  ";
        QTest::newRow("several letters, any case") << "CLA"
                                                   << "Clark, Cy  ";
        QTest::newRow("past the comma") << "baker, bo"
                                        << "Baker, Bob  ";
        QTest::newRow("nobody: stays on the first row") << "zz"
                                                        << "Adams, Ann  ";
        // The list runs in last-name order, in which "Lee" comes before "Lee
        // Kim" although its text "Lee, Amy" sorts after "Lee Kim, Jo".
        QTest::newRow("a last name with a space") << "Lee Kim"
                                                  << "Lee Kim, Jo  ";
        // An "OBrien" without the apostrophe is in the list too, and the two must not be taken for
        // each other.
        QTest::newRow("a last name with an apostrophe") << "O'Brien"
                                                        << "O'Brien, Pat  ";
        QTest::newRow("a last name that others begin with") << "lee, a"
                                                            << "Lee, Amy  ";
        // Lee Kim and Leeds begin with these letters as well; Lee wins by coming first in the
        // list.
        QTest::newRow("the first of a last name") << "lee"
                                                  << "Lee, Amy  ";
        QTest::newRow("past the first name into the company") << "leeds, al  b"
                                                              << "Leeds, Al  Bolt";
        // Two people fit: Al Leeds without a company and the one at Bolt. The empty company sorts
        // first.
        QTest::newRow("a blank after the first name") << "leeds, al "
                                                      << "Leeds, Al  ";
    }
    void typingInTheListGoesToTheFirstNameBeginningSo() {
        QFETCH(QString, typed);
        MainWindowRig s;
        QList<tolva::test::PeopleFixture::Fields> people;
        // Bob is stored before Bea and Lee Kim before Lee, so a list in order of storing would
        // fail the rows above.
        for (const auto& [last, first] : QList<QPair<QString, QString>>{{"Adams", "Ann"},
                                                                        {"Baker", "Bob"},
                                                                        {"Baker", "Bea"},
                                                                        {"Clark", "Cy"},
                                                                        {"Cole", "Al"},
                                                                        {"Lee Kim", "Jo"},
                                                                        {"Lee", "Amy"},
                                                                        {"Leeds", "Al"},
                                                                        {"OBrien", "Ed"},
                                                                        {"O'Brien", "Pat"}})
            people << tolva::test::PeopleFixture::Fields{{"LAST_NAME", last}, {"FIRST_NAME", first}};
        people << tolva::test::PeopleFixture::Fields{
            {"LAST_NAME", "Leeds"}, {"FIRST_NAME", "Al"}, {"COMPANY", "Bolt"}};
        s.people.addAll(people);
        QVERIFY(s.open());
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        // Starting from row 0 gives the "nobody" row something definite to stay on. The text is
        // then handed over in one call, so no pause between keys can break the search in two.
        box->view()->setCurrentIndex(box->list().index(0));
        box->view()->keyboardSearch(typed);
        QTEST(box->list().nameAt(box->view()->currentIndex().row()), "current");
        box->hidePopup();
    }

    // Two people whose rows read the same: each row stands for its own person.
    void identicalRowsKeepTheirOwnPeople_data() {
        QTest::addColumn<int>("twin"); // 0 or 1: which of the two is linked
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("the first, clicked") << 0 << false;
        QTest::newRow("the second, clicked") << 1 << false;
        QTest::newRow("the first, by the keys") << 0 << true;
        QTest::newRow("the second, by the keys") << 1 << true;
    }
    void identicalRowsKeepTheirOwnPeople() {
        QFETCH(int, twin);
        MainWindowRig s;
        const QList<qlonglong> twins =
            s.people.addAll(QList<tolva::test::Person>{tolva::test::person("Smith", "John", "Smithson Ltd"),
                                                       tolva::test::person("Smith", "John", "Smithson Ltd")});
        const qlonglong young = s.people.add("Young");
        QVERIFY(s.open());
        // Letters count from 0, so 'Y' - 'A' is 24. The jump leads to Young, the person who is to
        // receive the link.
        s.w().roster().jumpToLetter('Y' - 'A');
        QCOMPARE(s.currentId(), young);
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        // Which twin stands first is left open, so the row is found by ID and then checked the
        // other way round.
        const int row = box->list().rowOfId(twins[twin]);
        QVERIFY(row >= 0);
        QCOMPARE(box->list().idAt(row), twins[twin]);
        QAbstractItemView* view = box->view();
        QFETCH(bool, byKeyboard);
        if (byKeyboard) {
            view->setCurrentIndex(box->list().index(row));
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            // visualRect gives viewport coordinates, which is why the click goes to the viewport
            // and not to the view.
            const QRect at = view->visualRect(box->list().index(row));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
        }
        // The box already holds the right ID before anything is stored. The file is checked once
        // the move has written it.
        QCOMPARE(box->typedValue().toLongLong(), twins[twin]);
        s.w().roster().GoPrev(); // writes the link
        QCOMPARE(s.people.field(young, people::REFERRED).toLongLong(), twins[twin]);
        s.w().roster().GoNext();
        QCOMPARE(s.currentId(), young);
        box->showPopup();
        // Opening again must lead back to the same twin. A search by text could stop at the other
        // one, whose row reads the same.
        QCOMPARE(box->view()->currentIndex().row(), row);
        box->hidePopup();
    }

    // A list of several pages opens on the person linked, far down, in
    // view; End and Home reach both ends of it.
    void aLongListOpensOnTheLinkAndReachesBothEnds() {
        MainWindowRig s;
        const QList<qlonglong> ids = s.people.addAll(numberedPeople(700));
        // Aaron is stored last but sorts first, so the window opens there, and every numbered
        // person moves down a row: Person 0520 is in row 521 of 701.
        s.people.add({{"LAST_NAME", "Aaron"}, {"REFERRED", ids[520]}});
        QVERIFY(s.open());
        QCOMPARE(s.w().DBCombo1()->currentText(), QString("Person 0520,   "));
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        QAbstractItemView* view = box->view();
        QCOMPARE(box->list().rowCount(), 701);
        QCOMPARE(view->currentIndex().row(), 521);
        // Being current is not enough, since the row could still lie outside the visible part.
        // Showing even a part of it satisfies this check.
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(box->list().nameAt(view->currentIndex().row()), QString("Person 0699,   "));
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(box->list().nameAt(view->currentIndex().row()), QString("Aaron,   "));
        box->hidePopup();
        // End and Home moved only the highlight. Closing the list without choosing must leave the
        // link alone.
        QCOMPARE(box->currentText(), QString("Person 0520,   "));
    }

    // Renamed and removed people, in a list of several pages, as the list
    // shows them the next time it opens.
    void changesAreSeenTheNextTimeTheListOpens() {
        MainWindowRig s;
        const QList<qlonglong> ids = s.people.addAll(numberedPeople(600));
        QVERIFY(s.open());
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->list().nameAt(599), QString("Person 0599,   "));
        renameBehindTheWindow(s.people.databasePath(), ids[599], "Abbott");
        {
            // The inner block ends this connection before the list opens again, so the deletion is
            // complete by then.
            auto database = db::Database::open(s.people.databasePath());
            auto rs = database->openRecordset("Data", db::RecordsetType::Dynaset);
            rs->findFirst("[ID] = " + QString::number(ids[300]));
            rs->deleteRow();
        }
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->list().rowCount(), 599);
        QCOMPARE(box->list().nameAt(0), QString("Abbott,   "));
        QCOMPARE(box->list().idAt(0), ids[599]);
        // An ID without a row gives -1, which tells the removed person from one in row 0.
        QCOMPARE(box->list().rowOfId(ids[300]), -1);
        // Abbott in row 0 pushes the others down by one, so Person 0299 is in row 300. Beyond the
        // removed Person 0300 the two shifts cancel out, and Person 0598 is in row 598.
        QCOMPARE(box->list().nameAt(300), QString("Person 0299,   "));
        QCOMPARE(box->list().nameAt(598), QString("Person 0598,   "));
    }

    // Leaving the box, or Enter in it, keeps the link it shows: the second
    // of two people of the same name stays linked, and no row is looked up.
    void leavingTheBoxKeepsTheLinkToATwin() {
        MainWindowRig s;
        const QList<qlonglong> twins =
            s.people.addAll(QList<tolva::test::Person>{tolva::test::person("Smith", "John", "Smithson Ltd"),
                                                       tolva::test::person("Smith", "John", "Smithson Ltd")});
        // Young is linked to the second twin stored. If leaving the box turned its text back into
        // a person, the other twin could be taken, and the ID below would show it.
        const qlonglong young = s.people.add({{"LAST_NAME", "Young"}, {"REFERRED", twins[1]}});
        QVERIFY(s.open());
        s.w().roster().jumpToLetter('Y' - 'A');
        QCOMPARE(s.currentId(), young);
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup(); // the list read, so the box could look the name up
        box->hidePopup();
        QVERIFY(tolva::test::showActive(&s.w()));
        QCOMPARE(box->currentText(), QString("Smith, John  Smithson Ltd"));
        focusOn(box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focusOn(s.box(2));
        QCOMPARE(box->typedValue().toLongLong(), twins[1]);
        // An unmodified box gives the move that follows no new link to write, and the stored one
        // stays.
        QVERIFY(!box->isModified());
        s.w().roster().GoPrev();
        QCOMPARE(s.people.field(young, people::REFERRED).toLongLong(), twins[1]);
    }

    void theBoxTextSurvivesOpeningTheList() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams", "Ann");
        s.people.add({{"LAST_NAME", "Baker"}, {"REFERRED", adams}});
        QVERIFY(s.open());
        s.w().roster().GoNext();
        ReferralBox* box = s.w().DBCombo1();
        box->showPopup();
        // The list opens on the linked person, found by ID. Setting that highlight must not count
        // as a pick, or the box would be marked as modified.
        QCOMPARE(box->view()->currentIndex().row(), box->list().rowOfId(adams));
        box->hidePopup();
        QCOMPARE(box->currentText(), QString("Adams, Ann  "));
        QVERIFY(!box->isModified());
    }
};

QTEST_MAIN(TestReferralBox)
#include "test_referralbox.moc"
