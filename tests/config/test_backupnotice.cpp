/*
 * Puts a folder into one of three states, asks noBackupNotice about it as an ordinary user, and
 * compares the answer with the full text or an empty string.
 */
#include "config/backupnotice.h"
#include "store/ordinaryuser.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <optional>

using namespace tolva;
using namespace tolva::test;

// A data folder that cannot be written gets no backup: the user hears of it.
class TestBackupNotice : public QObject {
    Q_OBJECT
private slots:
    void toldOnlyForAFolderThatCannotBeWritten_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("told");
        QTest::newRow("writable") << "writable" << false;
        QTest::newRow("read-only") << "read-only" << true;
        QTest::newRow("missing") << "missing" << false;
    }
    void toldOnlyForAFolderThatCannotBeWritten() {
        QFETCH(QString, folder);
        QFETCH(bool, told);
        TempFolder tree;
        const QString path = tree.file(folder);
        // In the "missing" row nothing is created, so the later permission change on the path has
        // nothing to act on.
        if (folder != "missing")
            QDir().mkpath(path);
        openToEverybody(tree.path());
        if (folder == "writable")
            openToEverybody(path);
        // Mode 0505 lets owner and others list and enter the folder but gives nobody the write
        // bit.
        if (folder == "read-only")
            QFile::setPermissions(path,
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        QString notice;
        {
            // Root would pass the permission check, so the identity is switched for this call
            // alone.
            AsOrdinaryUser ordinary;
            notice = noBackupNotice(path);
        }
        // Comes before the comparisons because a failing QCOMPARE returns at once and would skip
        // it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!told) {
            QCOMPARE(notice, QString());
            return;
        }
        QCOMPARE(notice, "The data folder cannot be written, so no automatic backup will be made:\r" + path +
                             "\rMake the folder writable, or move the data to a folder you can write with "
                             "Configure Tolva");
    }
};

QTEST_GUILESS_MAIN(TestBackupNotice)
#include "test_backupnotice.moc"
