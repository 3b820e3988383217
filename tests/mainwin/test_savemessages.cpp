#include "store/ordinaryuser.h"
#include "support/busytimeout.h"
#include "support/mainwindowrig.h"

#include <QFile>
#include <QtTest>
#include <sqlite3.h>

using namespace tolva;
using namespace tolva::test;

// A save the engine refuses is told in words the user can act on, and what
// was typed stays in the boxes.
class TestSaveMessages : public QObject {
    Q_OBJECT
private slots:
    void aReadOnlyDataFolderIsToldAndTheEditKept() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams");
        s.people.add("Baker");
        openToEverybody(s.people.folder());
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(
            QFile::setPermissions(s.people.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(s.people.folder(), readOnly));
        {
            AsOrdinaryUser nobody;
            QVERIFY(s.open());
            focusOn(s.box(5));
            QTest::keyClicks(s.box(5), "Acme Tools");
            QTest::mouseClick(s.w().Picture(3), Qt::LeftButton);
            QCOMPARE(
                s.prompter.messages,
                QStringList{"The data file cannot be written: it or its folder is read-only\r" +
                            s.people.path() +
                            "\rMake them writable, then save again. What you typed is still on the screen."});
            QCOMPARE(s.box(2)->text(), QString("Adams"));
            QCOMPARE(s.box(5)->text(), QString("Acme Tools"));
        }
        QVERIFY(QFile::setPermissions(s.people.folder(), readOnly | QFile::WriteOwner));
        QVERIFY(s.people.stored(adams, "COMPANY").isNull());
    }

    // Another program holds the file (a sqlite3 shell inside BEGIN
    // EXCLUSIVE) while a person is edited: the click that leaves the box and
    // moves on is told once, and the save goes through once the other
    // program lets go.
    void aFileLockedWhileEditingIsToldAndTheEditSavedLater() {
        ShortBusyTimeout shortWait; // the refusal is the same after a shorter wait
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        focusOn(s.box(5));
        QTest::keyClicks(s.box(5), "Acme Tools");
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(s.people.path().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Data SET NOTES = NOTES WHERE 0;", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        QTest::mouseClick(s.w().Picture(3), Qt::LeftButton);
        QCOMPARE(
            s.prompter.messages,
            QStringList{"The data file is in use by another program\r" + s.people.path() +
                        "\rClose that program, then save again. What you typed is still on the screen."});
        QCOMPARE(s.box(2)->text(), QString("Adams"));
        QCOMPARE(s.box(5)->text(), QString("Acme Tools"));
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QTest::mouseClick(s.w().Picture(3), Qt::LeftButton);
        QCOMPARE(s.prompter.messages.size(), 1);
        QCOMPARE(s.box(2)->text(), QString("Baker"));
        QCOMPARE(s.people.stored(adams, "COMPANY").toString(), QString("Acme Tools"));
    }
};

QTEST_MAIN(TestSaveMessages)
#include "test_savemessages.moc"
