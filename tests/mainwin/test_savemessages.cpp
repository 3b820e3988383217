#include "store/ordinaryuser.h"
#include "support/mainwindowrig.h"

#include <QFile>
#include <QtTest>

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
};

QTEST_MAIN(TestSaveMessages)
#include "test_savemessages.moc"
