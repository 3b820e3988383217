#include "base/error.h"
#include "base/scriptedprompter.h"
#include "config/datamove.h"
#include "store/engine/database.h"
#include "store/filesizelimit.h"
#include "store/ordinaryuser.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::test;

namespace {

QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Copy steps that fail on demand and log themselves next to the hooks.
class FaultyCopyOps : public CopyFileOps {
public:
    explicit FaultyCopyOps(QStringList& log) : m_log(log) {}
    QString failing; // "copy", "flush", "check", "rename" or "remove"
    // The copy comes out a sound people file of the source's size, but one
    // person short, as a copy that lost a page of rows and was mended would.
    bool losesAPerson = false;

    bool copy(const QString& from, const QString& to) override {
        m_log << "copy";
        if (losesAPerson)
            return CopyFileOps::copy(from, to) && dropLastPerson(to) &&
                   QFileInfo(to).size() == QFileInfo(from).size();
        if (failing != "copy")
            return CopyFileOps::copy(from, to);
        // Part of the file written, then the disk is full.
        CopyFileOps::copy(from, to);
        QFile(to).resize(QFileInfo(from).size() / 2);
        return false;
    }
    bool flush(const QString& path) override {
        return step("flush", [&] { return CopyFileOps::flush(path); });
    }
    bool check(const QString& c, const QString& s, int n) override {
        return step("check", [&] { return CopyFileOps::check(c, s, n); });
    }
    bool rename(const QString& from, const QString& to) override {
        return step("rename", [&] { return CopyFileOps::rename(from, to); });
    }
    bool remove(const QString& path) override {
        return step("remove", [&] { return CopyFileOps::remove(path); });
    }

private:
    // A row deleted leaves its page free inside the file, so the size stays.
    static bool dropLastPerson(const QString& path) {
        sqlite3* h = nullptr;
        const bool done = sqlite3_open(path.toUtf8().constData(), &h) == SQLITE_OK &&
                          sqlite3_exec(h, "DELETE FROM Data WHERE ID = (SELECT max(ID) FROM Data)", nullptr,
                                       nullptr, nullptr) == SQLITE_OK &&
                          sqlite3_changes(h) == 1;
        sqlite3_close(h);
        return done;
    }
    template <class F> bool step(const QString& name, F&& f) {
        m_log << name;
        return failing == name ? false : f();
    }
    QStringList& m_log;
};

// An old data folder with its data file, backup and lock file; a main
// window stand-in holding a connection with an uncommitted person that its
// close commits; hooks that log what LockMove asks of the program.
struct MoveRig {
    TempFolder tree;
    QString oldFolder = tree.file("old");
    Settings settings;
    ScriptedPrompter prompter;
    QStringList log;
    QStringList loadedOn;
    QStringList claimed;        // folders the move claimed for this program
    QStringList released;       // claims given up again
    bool heldElsewhere = false; // another Tolva holds every folder claimed
    bool editSaves = true;      // what is typed in the main window can be written
    // Set: tolva.ini cannot be written (the hook raises with this text).
    QString settingsFault;
    QStringList savedFolders; // DataFolder of each settings write
    std::unique_ptr<db::Database> mainConnection;

    MoveRig() {
        QDir().mkpath(oldFolder);
        makePeopleDatabase(people::databasePath(oldFolder), samplePeople());
        QFile::copy(people::databasePath(oldFolder), oldFolder + "/rostback.mdb");
        QFile lock(oldFolder + "/roster.ldb");
        lock.open(QIODevice::WriteOnly);
        lock.write("lock");
        settings.dataFolder = oldFolder;
        openMainConnection();
    }

    void openMainConnection() {
        mainConnection = db::Database::open(people::databasePath(settings.dataFolder));
        mainConnection->beginTrans();
        auto rs = mainConnection->openRecordset("Data");
        rs->addNew();
        rs->setValue(people::LAST_NAME, "Pending");
        rs->update();
        rs->close();
    }

    DataMoveHooks hooks() {
        return {[this] { log << "closeFind"; },
                [this] {
                    log << "closeMain";
                    if (mainConnection->inTransaction())
                        mainConnection->commitTrans();
                    mainConnection->close();
                    mainConnection.reset();
                },
                [this] {
                    log << "load";
                    loadedOn << settings.dataFolder;
                },
                [this] { log << "front"; },
                [this](const QString& folder) {
                    claimed << folder;
                    return !heldElsewhere;
                },
                [this](const Settings& s) {
                    if (!settingsFault.isEmpty())
                        throw Error(Error::Code::Io, settingsFault);
                    savedFolders << s.dataFolder;
                },
                [this](const QString& folder) { released << folder; },
                [this] {
                    log << "saveEdit";
                    if (!editSaves)
                        prompter.message("cannot save the edit");
                    return editSaves;
                }};
    }

    MoveOutcome move(const QString& typed, CopyFileOps& ops) {
        return LockMove(typed, settings, hooks(), ops);
    }
    MoveOutcome move(const QString& typed) { return LockMove(typed, settings, hooks()); }

    QString oldFile() const { return people::databasePath(oldFolder); }
};

const QStringList kOldFiles{"rostback.mdb", "roster.ldb", "roster.mdb"};
const QStringList kClose{"saveEdit", "closeFind", "front", "closeMain", "front"};

QString staysIn(const QString& folder) {
    return "The data stays in " + folder + ".";
}

// Lets through every message but the ones that start with `watched`,
// which it counts.
struct WarningCounter {
    static inline QString watched;
    static inline int count = 0;
    QtMessageHandler previous;
    explicit WarningCounter(const QString& text) {
        watched = text;
        count = 0;
        previous = qInstallMessageHandler(handler);
    }
    ~WarningCounter() { qInstallMessageHandler(previous); }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.startsWith(watched))
            ++count;
    }
};

} // namespace

class TestDataMove : public QObject {
    Q_OBJECT
private slots:
    void sameFolderIsLeftAlone_data();
    void sameFolderIsLeftAlone();
    void sameFolderThroughBindMount();
    void outcomes_data();
    void outcomes();
    void failedCopyKeepsOldFolder_data();
    void failedCopyKeepsOldFolder();
    void copyMissingAPersonIsRefused_data();
    void copyMissingAPersonIsRefused();
    void copyCutShortByFullDisk();
    void oldFilesThatStayAreNamed();
    void folderOfAnotherTolvaIsRefused_data();
    void folderOfAnotherTolvaIsRefused();
    void unusableTargetChangesNothing_data();
    void unusableTargetChangesNothing();
    void movedDataIsPrivate();
    void folderNamesAreTakenExactly();
    void backupThatCannotBeMadeIsToldNow();
    void unwrittenSettingsKeepTheOldFolder_data();
    void unwrittenSettingsKeepTheOldFolder();
    void editThatCannotBeSavedStopsTheMove();
    void oldLockFileGoesWithItsLock();
};

void TestDataMove::sameFolderIsLeftAlone_data() {
    QTest::addColumn<QString>("typed"); // "@" stands for the old folder, "#" for the tree
    QTest::newRow("as it is") << "@";
    QTest::newRow("trailing slash") << "@/";
    QTest::newRow("two trailing slashes") << "@//";
    QTest::newRow("through dot") << "@/./";
    QTest::newRow("through dot-dot") << "@/../old";
    QTest::newRow("through a symbolic link") << "#/link";
    QTest::newRow("link with trailing slash") << "#/link/";
}

void TestDataMove::sameFolderIsLeftAlone() {
    QFETCH(QString, typed);
    MoveRig rig;
    QVERIFY(QFile::link(rig.oldFolder, rig.tree.file("link")));
    const QByteArray before = digestOf(rig.oldFile());
    rig.mainConnection->rollback();
    typed.replace("@", rig.oldFolder).replace("#", rig.tree.path());

    QCOMPARE(rig.move(typed), MoveOutcome::SameFolder);
    QVERIFY(rig.prompter.questions.isEmpty());
    QVERIFY(rig.log.isEmpty());
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QCOMPARE(digestOf(rig.oldFile()), before);
}

void TestDataMove::sameFolderThroughBindMount() {
    MoveRig rig;
    const QString mountPoint = rig.tree.file("bound");
    QDir().mkpath(mountPoint);
    if (::geteuid() != 0 || QProcess::execute("mount", {"--bind", rig.oldFolder, mountPoint}) != 0)
        QSKIP("a bind mount needs root and a system that allows mounting; not tried");
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mountPoint}); });
    rig.mainConnection->rollback();
    QCOMPARE(rig.move(mountPoint + "/"), MoveOutcome::SameFolder);
    QVERIFY(rig.log.isEmpty());
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
}

void TestDataMove::outcomes_data() {
    QTest::addColumn<QString>("target");      // none, empty, missing, file
    QTest::addColumn<QList<bool>>("answers"); // move?, overwrite?
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("messages"); // "~" at the end: the message starts so
    QTest::addColumn<bool>("oldFilesStay");
    QTest::addColumn<int>("peopleAtTarget"); // 5: the old file with the pending person
    QTest::addColumn<QStringList>("newFiles");

    const QStringList moved{"rostback.mdb", "roster.mdb"};
    QTest::newRow("move to an empty folder")
        << "empty" << QList<bool>{true} << int(MoveOutcome::Moved) << QStringList{} << false << 5 << moved;
    QTest::newRow("move to a folder not yet made")
        << "missing" << QList<bool>{true} << int(MoveOutcome::Moved) << QStringList{} << false << 5 << moved;
    // The people that were there are kept beside the copy, and the user
    // learns where.
    QTest::newRow("overwrite yes")
        << "file" << QList<bool>{true, true} << int(MoveOutcome::Overwritten)
        << QStringList{"The data file that was there is kept as\r@/roster-replaced-~"} << true << 5
        << QStringList{"rostback.mdb", "roster-replaced-*.mdb", "roster.mdb"};
    QTest::newRow("overwrite no uses the file there")
        << "file" << QList<bool>{true, false} << int(MoveOutcome::UsedExisting) << QStringList{} << true << 2
        << QStringList{"roster.mdb"};
    QTest::newRow("no, no file there: new file")
        << "empty" << QList<bool>{false} << int(MoveOutcome::CreatedNew) << QStringList{kCreatedNewFile}
        << true << 0 << QStringList{"roster.mdb"};
    QTest::newRow("no, folder not yet made: new file")
        << "missing" << QList<bool>{false} << int(MoveOutcome::CreatedNew) << QStringList{kCreatedNewFile}
        << true << 0 << QStringList{"roster.mdb"};
    QTest::newRow("no, file there: it is used")
        << "file" << QList<bool>{false} << int(MoveOutcome::UsedExisting) << QStringList{kUsingFoundFile}
        << true << 2 << QStringList{"roster.mdb"};
}

void TestDataMove::outcomes() {
    QFETCH(QString, target);
    QFETCH(QList<bool>, answers);
    QFETCH(int, outcome);
    QFETCH(QStringList, messages);
    QFETCH(bool, oldFilesStay);
    QFETCH(int, peopleAtTarget);
    QFETCH(QStringList, newFiles);

    MoveRig rig;
    const QString newFolder = rig.tree.file(target == "missing" ? "new/deeper" : "new");
    if (target != "missing")
        QDir().mkpath(newFolder);
    if (target == "file")
        makePeopleDatabase(people::databasePath(newFolder), {person("There"), person("Also there")});
    for (bool a : answers)
        rig.prompter.setNextAnswer(a);

    QCOMPARE(int(rig.move(newFolder)), outcome);

    QCOMPARE(rig.prompter.questions.first(), kMoveQuestion);
    QCOMPARE(rig.prompter.questionTitles.first(), kMoveTitle);
    if (answers.size() == 2) {
        QCOMPARE(rig.prompter.questions.at(1), kOverwriteQuestion);
        QCOMPARE(rig.prompter.questionTitles.at(1), "Overwrite " + people::databasePath(newFolder));
    }
    QCOMPARE(rig.prompter.pendingAnswers(), 0);
    QCOMPARE(rig.prompter.messages.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        QString expected = messages[i];
        expected.replace("@", newFolder);
        if (expected.endsWith("~"))
            QVERIFY2(rig.prompter.messages[i].startsWith(expected.chopped(1)),
                     qPrintable(rig.prompter.messages[i]));
        else
            QCOMPARE(rig.prompter.messages[i], expected);
    }
    QCOMPARE(rig.settings.dataFolder, newFolder);
    // tolva.ini names the new folder before the program works there.
    QCOMPARE(rig.savedFolders, QStringList{newFolder});
    QVERIFY(rig.released.isEmpty());
    // The windows close before any file is touched and come back on the
    // new folder; the move ends with a beep.
    QCOMPARE(rig.log.mid(0, 5), kClose);
    QCOMPARE(rig.log.last(), "load");
    QCOMPARE(rig.loadedOn, QStringList{newFolder});
    QCOMPARE(rig.prompter.beeps, 1);
    QCOMPARE(rig.prompter.waitDepth, 0);

    QCOMPARE(CountPeople(people::databasePath(newFolder)), peopleAtTarget);
    QStringList files = filesIn(newFolder);
    files.replaceInStrings(QRegularExpression("^roster-replaced-\\d{8}-\\d{6}\\.mdb$"),
                           "roster-replaced-*.mdb");
    QCOMPARE(files, newFiles);
    // A copy of the people brings its backup at once.
    if (newFiles.contains("rostback.mdb"))
        QCOMPARE(CountPeople(newFolder + "/rostback.mdb"), 5);
    if (target == "file" && answers == QList<bool>{true, true}) {
        const QStringList kept = QDir(newFolder).entryList({"roster-replaced-*.mdb"});
        QCOMPARE(CountPeople(newFolder + "/" + kept.value(0)), 2);
    }
    QCOMPARE(filesIn(rig.oldFolder), oldFilesStay ? kOldFiles : QStringList{});
    if (oldFilesStay)
        QCOMPARE(CountPeople(rig.oldFile()), 5);
}

void TestDataMove::failedCopyKeepsOldFolder_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("overwrite");
    for (const char* step : {"copy", "flush", "check", "rename"}) {
        QTest::addRow("move, %s fails", step) << QString(step) << false;
        QTest::addRow("overwrite, %s fails", step) << QString(step) << true;
    }
}

void TestDataMove::failedCopyKeepsOldFolder() {
    QFETCH(QString, failing);
    QFETCH(bool, overwrite);
    MoveRig rig;
    const QString newFolder = rig.tree.file("new");
    QDir().mkpath(newFolder);
    if (overwrite)
        makePeopleDatabase(people::databasePath(newFolder), {person("There")});
    const QByteArray targetBefore = digestOf(people::databasePath(newFolder));
    rig.prompter.setNextAnswer(true);
    rig.prompter.setNextAnswer(true);
    FaultyCopyOps ops(rig.log);
    ops.failing = failing;

    QCOMPARE(rig.move(newFolder, ops), MoveOutcome::CopyFailed);

    // The problem, its reason, and what happens now.
    QCOMPARE(rig.prompter.messages.size(), 1);
    const QStringList told = rig.prompter.messages[0].split('\r');
    QCOMPARE(told.size(), 3);
    QCOMPARE(told[0], kCopyError);
    QVERIFY(!told[1].isEmpty());
    QCOMPARE(told[2], staysIn(rig.oldFolder));
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(rig.loadedOn, QStringList{rig.oldFolder});
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QCOMPARE(CountPeople(rig.oldFile()), 5);
    // No half-made copy is left, and a file that was there is untouched.
    QCOMPARE(filesIn(newFolder), overwrite ? QStringList{"roster.mdb"} : QStringList{});
    QCOMPARE(digestOf(people::databasePath(newFolder)), targetBefore);
    QVERIFY(rig.log.indexOf(failing) > rig.log.indexOf("closeMain"));
}

void TestDataMove::copyMissingAPersonIsRefused_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("move") << false;
    QTest::newRow("overwrite") << true;
}

// A copy that is a sound file is not yet a copy of the data: one person
// short, it never takes the target's place.
void TestDataMove::copyMissingAPersonIsRefused() {
    QFETCH(bool, overwrite);
    MoveRig rig;
    const QString newFolder = rig.tree.file("new");
    QDir().mkpath(newFolder);
    if (overwrite)
        makePeopleDatabase(people::databasePath(newFolder), {person("There")});
    const QByteArray targetBefore = digestOf(people::databasePath(newFolder));
    rig.prompter.setNextAnswer(true);
    rig.prompter.setNextAnswer(true);
    FaultyCopyOps ops(rig.log);
    ops.losesAPerson = true;

    QCOMPARE(rig.move(newFolder, ops), MoveOutcome::CopyFailed);

    QVERIFY2(rig.log.contains("check"), qPrintable(rig.log.join(", ")));
    // The file there is set aside before the copy and put back after it
    // failed (its digest below); a move has nothing to rename at all.
    if (!overwrite)
        QVERIFY(!rig.log.contains("rename"));
    QCOMPARE(rig.prompter.messages.size(), 1);
    QCOMPARE(rig.prompter.messages[0].split('\r').value(0), kCopyError);
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(rig.loadedOn, QStringList{rig.oldFolder});
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QCOMPARE(CountPeople(rig.oldFile()), 5);
    QCOMPARE(filesIn(newFolder), overwrite ? QStringList{"roster.mdb"} : QStringList{});
    QCOMPARE(digestOf(people::databasePath(newFolder)), targetBefore);
}

void TestDataMove::copyCutShortByFullDisk() {
    MoveRig rig;
    const QString newFolder = rig.tree.file("new");
    rig.prompter.setNextAnswer(true);
    rig.mainConnection->commitTrans();
    const qint64 size = QFileInfo(rig.oldFile()).size();
    QVERIFY(size > 8192);
    MoveOutcome outcome;
    {
        // No file of this process may grow past half the data file.
        FileSizeLimit limit(size / 2);
        outcome = LockMove(newFolder, rig.settings, rig.hooks());
    }
    QCOMPARE(outcome, MoveOutcome::CopyFailed);
    QCOMPARE(rig.prompter.messages,
             QStringList{kCopyError + "\rthe copy could not be written (File too large)\r" +
                         staysIn(rig.oldFolder)});
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QCOMPARE(CountPeople(rig.oldFile()), 5);
    QCOMPARE(filesIn(newFolder), QStringList{});
}

void TestDataMove::oldFilesThatStayAreNamed() {
    MoveRig rig;
    const QString newFolder = rig.tree.file("new");
    rig.prompter.setNextAnswer(true);
    FaultyCopyOps ops(rig.log);
    ops.failing = "remove";

    QCOMPARE(rig.move(newFolder, ops), MoveOutcome::Moved);
    // The checked copy is in use; the user learns which old files stay.
    QCOMPARE(rig.settings.dataFolder, newFolder);
    QCOMPARE(CountPeople(people::databasePath(newFolder)), 5);
    QCOMPARE(rig.prompter.messages.size(), 1);
    QVERIFY(rig.prompter.messages[0].startsWith("Old data files could not be removed:"));
    QVERIFY(rig.prompter.messages[0].contains(rig.oldFile()));
    QVERIFY(rig.prompter.messages[0].contains(rig.oldFolder + "/rostback.mdb"));
}

void TestDataMove::unusableTargetChangesNothing_data() {
    QTest::addColumn<QString>("target"); // what stands at "new"
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("message"); // the start of it
    const QString noNewFile = "A new data file cannot be made in @\r";
    QTest::newRow("move to a plain file")
        << "plain file" << true << kCopyError + "\r@ is a file, not a folder.";
    QTest::newRow("new file in a plain file")
        << "plain file" << false << noNewFile + "@ is a file, not a folder.";
    QTest::newRow("move to a read-only folder")
        << "read-only folder" << true << kCopyError + "\rThe folder @ is read-only.";
    QTest::newRow("new file in a read-only folder")
        << "read-only folder" << false << noNewFile + "The folder @ is read-only.";
    QTest::newRow("use a damaged file") << "damaged file" << false << "The data file found there is damaged";
    QTest::newRow("keep a damaged file") << "damaged file" << true << "The data file found there is damaged";
    QTest::newRow("use a read-only file")
        << "read-only file" << false << "The data file found there cannot be written:";
    QTest::newRow("keep a read-only file")
        << "read-only file" << true << "The data file found there cannot be written:";
    QTest::newRow("empty path, move") << "nothing typed" << true << kCopyError + "\rNo folder was given.";
    QTest::newRow("empty path, new file")
        << "nothing typed" << false << "A new data file cannot be made in \rNo folder was given.";
}

// Another running Tolva has its data file open there: a copy over it or a
// second program on it would ruin that program's work, so nothing is asked
// and nothing is touched, with or without a data file at the target.
void TestDataMove::folderOfAnotherTolvaIsRefused_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("data file there") << true;
    QTest::newRow("no data file there") << false;
}

void TestDataMove::folderOfAnotherTolvaIsRefused() {
    QFETCH(bool, fileThere);
    MoveRig rig;
    const QString other = rig.tree.file("other");
    QDir().mkpath(other);
    if (fileThere)
        makePeopleDatabase(people::databasePath(other), samplePeople());
    const QStringList otherFiles = filesIn(other);
    const QByteArray before = digestOf(rig.oldFile());
    rig.mainConnection->rollback();
    rig.heldElsewhere = true;

    QCOMPARE(rig.move(other), MoveOutcome::Refused);
    QCOMPARE(rig.claimed, QStringList{other});
    QVERIFY(rig.prompter.questions.isEmpty());
    QVERIFY(rig.log.isEmpty());
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QCOMPARE(digestOf(rig.oldFile()), before);
    QCOMPARE(filesIn(other), otherFiles);
}

void TestDataMove::unusableTargetChangesNothing() {
    QFETCH(QString, target);
    QFETCH(bool, move);
    QFETCH(QString, message);
    MoveRig rig;
    QString typed = rig.tree.file("new");
    if (target == "plain file") {
        QFile f(typed);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (target == "read-only folder") {
        QDir().mkpath(typed);
        openToEverybody(rig.tree.path());
        QFile::setPermissions(typed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    } else if (target == "damaged file") {
        QDir().mkpath(typed);
        QFile f(people::databasePath(typed));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    } else if (target == "read-only file") {
        QDir().mkpath(typed);
        makePeopleDatabase(people::databasePath(typed), samplePeople());
        openToEverybody(rig.tree.path());
        QFile::setPermissions(people::databasePath(typed),
                              QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);
        ::chmod(QFile::encodeName(typed).constData(), 0777);
    } else {
        typed.clear();
    }
    rig.prompter.setNextAnswer(move);
    rig.prompter.setNextAnswer(false); // keep the file there, when asked

    MoveOutcome outcome;
    {
        // Root writes into read-only folders; an ordinary user does not.
        std::optional<AsOrdinaryUser> ordinary;
        if (target.startsWith("read-only"))
            ordinary.emplace();
        outcome = rig.move(typed);
    }
    QCOMPARE(outcome, MoveOutcome::Refused);
    QCOMPARE(rig.prompter.messages.size(), 1);
    message.replace("@", typed);
    QVERIFY2(rig.prompter.messages[0].startsWith(message), qPrintable(rig.prompter.messages[0]));
    QVERIFY2(rig.prompter.messages[0].endsWith(staysIn(rig.oldFolder)), qPrintable(rig.prompter.messages[0]));
    // The folder is not this program's: its claim is given up.
    QCOMPARE(rig.released, rig.claimed);
    // The main window was never closed: its connection is still open.
    QVERIFY(!rig.log.contains("closeMain"));
    rig.mainConnection->rollback();
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QFile::setPermissions(rig.tree.file("new"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The people are nobody else's business: folders the move makes are open to
// the user alone, and the copy keeps the data file's own mode.
void TestDataMove::movedDataIsPrivate() {
    MoveRig rig;
    QVERIFY(QFile::setPermissions(rig.oldFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString newFolder = rig.tree.file("made/by/move");
    rig.prompter.setNextAnswer(true);
    QCOMPARE(rig.move(newFolder), MoveOutcome::Moved);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const QString& folder : {rig.tree.file("made"), rig.tree.file("made/by"), newFolder})
        QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(people::databasePath(newFolder)), 0640);
    QCOMPARE(modeOf(newFolder + "/rostback.mdb"), 0640);
}

// A blank is part of a folder's name; only the one trailing '/' goes.
void TestDataMove::folderNamesAreTakenExactly() {
    MoveRig rig;
    const QString plain = rig.tree.file("data");
    QDir().mkpath(plain);
    rig.prompter.setNextAnswer(true);
    QCOMPARE(rig.move(plain + " /"), MoveOutcome::Moved);
    QCOMPARE(rig.settings.dataFolder, plain + " ");
    QCOMPARE(CountPeople(people::databasePath(plain + " ")), 5);
    QCOMPARE(filesIn(plain), QStringList{});
}

void TestDataMove::backupThatCannotBeMadeIsToldNow() {
    MoveRig rig;
    const QString newFolder = rig.tree.file("new");
    rig.prompter.setNextAnswer(true);
    // The data file's copy goes in; the backup's copy finds the disk full.
    struct FullAfterOneCopy : CopyFileOps {
        int copies = 0;
        bool copy(const QString& from, const QString& to) override {
            if (++copies == 1)
                return CopyFileOps::copy(from, to);
            setLastError("No space left on device");
            return false;
        }
    } ops;

    QCOMPARE(rig.move(newFolder, ops), MoveOutcome::Moved);
    QCOMPARE(rig.prompter.messages,
             QStringList{"The data was moved, but no backup could be made in " + newFolder +
                         ": the copy could not be written (No space left on device)\r"
                         "Tolva tries again at the next start."});
    QCOMPARE(filesIn(newFolder), QStringList{"roster.mdb"});
    QCOMPARE(CountPeople(people::databasePath(newFolder)), 5);
    // The old backup is the only one there is: it stays.
    QCOMPARE(filesIn(rig.oldFolder), QStringList{"rostback.mdb"});
}

// When tolva.ini cannot name the new folder, the next start would open the
// old one: the program stays there, with every file as it was.
void TestDataMove::unwrittenSettingsKeepTheOldFolder_data() {
    QTest::addColumn<QString>("target"); // empty, file
    QTest::addColumn<QList<bool>>("answers");
    QTest::newRow("move") << "empty" << QList<bool>{true};
    QTest::newRow("overwrite") << "file" << QList<bool>{true, true};
    QTest::newRow("use the file there") << "file" << QList<bool>{false};
    QTest::newRow("new file") << "empty" << QList<bool>{false};
}

void TestDataMove::unwrittenSettingsKeepTheOldFolder() {
    QFETCH(QString, target);
    QFETCH(QList<bool>, answers);
    MoveRig rig;
    const QString newFolder = rig.tree.file("new");
    QDir().mkpath(newFolder);
    if (target == "file")
        makePeopleDatabase(people::databasePath(newFolder), {person("There")});
    const QStringList newBefore = filesIn(newFolder);
    const QByteArray targetBefore = digestOf(people::databasePath(newFolder));
    for (bool a : answers)
        rig.prompter.setNextAnswer(a);
    rig.settingsFault = "Settings file cannot be written";

    QCOMPARE(rig.move(newFolder), MoveOutcome::NotSaved);
    QCOMPARE(rig.prompter.messages,
             QStringList{"The data was not moved: the settings file cannot be written\r"
                         "Settings file cannot be written\r" +
                         staysIn(rig.oldFolder)});
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QCOMPARE(rig.loadedOn, QStringList{rig.oldFolder});
    QCOMPARE(rig.released, QStringList{newFolder});
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
    QCOMPARE(CountPeople(rig.oldFile()), 5);
    QCOMPARE(filesIn(newFolder), newBefore);
    QCOMPARE(digestOf(people::databasePath(newFolder)), targetBefore);
}

// What is typed into the main window is never dropped: a move that cannot
// write it first closes nothing.
void TestDataMove::editThatCannotBeSavedStopsTheMove() {
    MoveRig rig;
    rig.editSaves = false;
    rig.prompter.setNextAnswer(true);
    QCOMPARE(rig.move(rig.tree.file("new")), MoveOutcome::Refused);
    QCOMPARE(rig.log, QStringList{"saveEdit"});
    QCOMPARE(rig.prompter.messages, QStringList{"cannot save the edit"});
    QCOMPARE(rig.settings.dataFolder, rig.oldFolder);
    QVERIFY(rig.mainConnection);
    rig.mainConnection->rollback();
    QCOMPARE(filesIn(rig.oldFolder), kOldFiles);
}

// The old folder's lock file is this program's own lock: it goes when the
// lock is given up on the reload, without a warning that it was gone.
void TestDataMove::oldLockFileGoesWithItsLock() {
    MoveRig rig;
    QFile::remove(rig.oldFolder + "/roster.ldb");
    auto lock = std::make_unique<QLockFile>(rig.oldFolder + "/roster.ldb");
    QVERIFY(lock->tryLock(0));
    const QString newFolder = rig.tree.file("new");
    rig.prompter.setNextAnswer(true);
    DataMoveHooks hooks = rig.hooks();
    hooks.loadMainWindow = [&] { lock.reset(); };
    WarningCounter warnings("Could not remove our own lock file");
    QCOMPARE(LockMove(newFolder, rig.settings, hooks), MoveOutcome::Moved);
    QCOMPARE(WarningCounter::count, 0);
    QCOMPARE(filesIn(rig.oldFolder), QStringList{});
}

QTEST_GUILESS_MAIN(TestDataMove)
#include "test_datamove.moc"
