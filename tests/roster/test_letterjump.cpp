#include "mainwin/ui/picturebutton.h"
#include "support/mainwindowrig.h"

#include <QLabel>

using namespace tolva;

// Moves of the main window that start on a new person, on a real people
// file: the letter row and the two arrows.
class TestLetterJump : public QObject {
    Q_OBJECT

    static bool onNewPerson(FrmEdit& w) { return w.Data1().recordset().editMode() == db::EditMode::AddNew; }

private slots:
    // A letter nobody's last name begins with leaves the window where it
    // was, also on the blank person offered for an empty table.
    void letterFromABlankNewPerson_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("letter");
        QTest::addColumn<bool>("newAfter");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("empty table: the blank person stays") << QStringList{} << 0 << true << "";
        QTest::newRow("nobody under Q: the blank person stays")
            << QStringList{"Abel", "Bell"} << 16 << true << "";
        QTest::newRow("B finds Bell") << QStringList{"Abel", "Bell"} << 1 << false << "Bell";
    }
    void letterFromABlankNewPerson() {
        QFETCH(QStringList, stored);
        QFETCH(int, letter);
        QFETCH(bool, newAfter);
        QFETCH(QString, shownAfter);
        test::MainWindowRig rig;
        for (const QString& name : stored)
            rig.people.add({{people::LAST_NAME, name}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        if (!stored.isEmpty())
            w.roster().AddPerson();
        QVERIFY(onNewPerson(w));
        QTest::mousePress(w.Jmp(letter), Qt::LeftButton);
        QCOMPARE(onNewPerson(w), newAfter);
        QCOMPARE(w.Text(2)->text(), shownAfter);
        QCOMPARE(w.state().CurrentPosition, w.Data1().recordset().absolutePosition());
        QCOMPARE(rig.people.count(), stored.size());
        QVERIFY(rig.prompter.messages.isEmpty());
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    // Leaving a new person with a last name stores it; the counts and the
    // status line then count it, also when the move bounces off an end.
    void movingOffATypedNewPersonCountsIt_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("previous, bouncing off the first") << "previous"
                                                          << "Abel";
        QTest::newRow("next") << "next"
                              << "Bell";
        QTest::newRow("letter") << "letter"
                                << "Cole";
    }
    void movingOffATypedNewPersonCountsIt() {
        QFETCH(QString, move);
        QFETCH(QString, shownAfter);
        test::MainWindowRig rig;
        rig.people.add({{people::LAST_NAME, "Abel"}});
        rig.people.add({{people::LAST_NAME, "Bell"}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        w.roster().AddPerson();
        w.Text(2)->setFocus();
        QTest::keyClicks(w.Text(2), "Cole");
        if (move == "previous")
            QTest::mouseClick(w.Picture(2), Qt::LeftButton);
        else if (move == "next")
            QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        else
            QTest::mousePress(w.Jmp(2), Qt::LeftButton);
        QCOMPARE(rig.people.count(), 3);
        QCOMPARE(w.Text(2)->text(), shownAfter);
        QCOMPARE(w.state().TotalCount, 3);
        QCOMPARE(w.state().GroupCount, 3);
        const int position = w.Data1().recordset().absolutePosition();
        QCOMPARE(w.state().CurrentPosition, position);
        QCOMPARE(w.hlp()->text(), QString("Person %1 of 3 persons.").arg(position + 1));
    }
};

QTEST_MAIN(TestLetterJump)
#include "test_letterjump.moc"
