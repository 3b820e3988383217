/*
 * Checks the two functions that turn plain numbers into what is shown about the current position:
 * buildStatusTexts gives the sentence and the short counter, arrowVisibility tells which arrows
 * appear. Both take a position counted from 0, with -1 for a new person, and need neither a
 * database nor a window.
 */
#include "roster/statusline.h"

#include <QTest>

using namespace tolva;

class TestStatusLine : public QObject {
    Q_OBJECT
private slots:
    void sentences_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("recLook");
        QTest::newRow("whole table, third of 250") << 2 << 250 << 250 << "<all>"
                                                   << "Person 3 of 250 persons."
                                                   << "3/250";
        // The group is smaller than the table, so the long sentence is used and the total follows
        // in brackets; position 2 reads as 3.
        QTest::newRow("keyword group of 10 out of 250")
            << 2 << 10 << 250 << "SMITH"
            << "Person 3 of 'SMITH' group of 10 out of 250 total persons."
            << "3/10 (250)";
        // The shown number is position + 1, so -1 comes out as 0.
        QTest::newRow("empty table, blank new person") << -1 << 0 << 0 << "<all>"
                                                       << "Person 0 of 0 persons."
                                                       << "0/0";
        QTest::newRow("new person in a group shows n = 0")
            << -1 << 10 << 250 << "SMITH"
            << "Person 0 of 'SMITH' group of 10 out of 250 total persons."
            << "0/10 (250)";
        // The counts choose the sentence, not the box text: 250 out of 250 gives the short one
        // although the box holds a keyword.
        QTest::newRow("keyword matching everybody gives the short sentence") << 0 << 250 << 250 << "A"
                                                                             << "Person 1 of 250 persons."
                                                                             << "1/250";
        QTest::newRow("large numbers have no separators") << 999998 << 1000000 << 1000000 << "<all>"
                                                          << "Person 999999 of 1000000 persons."
                                                          << "999999/1000000";
        QTest::newRow("box text is quoted as it stands")
            << 0 << 2 << 5 << "JOHN SMITH"
            << "Person 1 of 'JOHN SMITH' group of 2 out of 5 total persons."
            << "1/2 (5)";
    }
    void sentences() {
        QFETCH(int, position);
        QFETCH(int, group);
        QFETCH(int, total);
        QFETCH(QString, box);
        const StatusTexts t = buildStatusTexts(position, group, total, box);
        QTEST(t.statusText, "status");
        QTEST(t.recLook, "recLook");
    }

    void arrows_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("first of several") << 5 << 0 << false << true;
        QTest::newRow("middle") << 5 << 2 << true << true;
        // The last position is group - 1, here 4, and hides the next arrow.
        QTest::newRow("last of several") << 5 << 4 << true << false;
        // Position 0 is both first and last here, so neither arrow has anywhere to go.
        QTest::newRow("group of one") << 1 << 0 << false << false;
        QTest::newRow("empty group hides both") << 0 << -1 << false << false;
        // Position -1 alone does not hide the arrows: with five people in the group both show,
        // while the empty group above hides both at the same position.
        QTest::newRow("new person in a group shows both") << 5 << -1 << true << true;
    }
    void arrows() {
        QFETCH(int, group);
        QFETCH(int, position);
        const ArrowVisibility v = arrowVisibility(group, position);
        QTEST(v.previous, "previous");
        QTEST(v.next, "next");
    }
};

QTEST_GUILESS_MAIN(TestStatusLine)
#include "test_statusline.moc"
