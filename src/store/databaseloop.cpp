// Step 4 of the start-up: a usable roster.mdb, checked, repaired, restored
// from the backup or built anew, and never at the cost of the only copy.

#include "base/prompter.h"
#include "store/earlycopy.h"
#include "store/keepbackup.h"
#include "store/peopledb.h"
#include "store/salvage.h"
#include "store/startup.h"
#include "store/storelog.h"
#include "store/usermessages.h"

#include <QFileInfo>

namespace tolva {
namespace {

// Checks, repairs and restores before the question of CreateFile: each round
// either ends or changes the files, so a few are plenty.
constexpr int kMaxRounds = 4;

QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\r'));
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

bool StartupSequence::ensureDatabase(const StartupPaths& paths) {
    bool restoreTried = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        switch (checkOnce(paths, restoreTried)) {
        case Step::Checked:
            refBar(30);
            return true;
        case Step::Built:
            return true;
        case Step::End:
            return false;
        case Step::Again:
            break;
        }
    }
    // Still no usable file after every way tried: it is replaced only on the
    // user's word, and kept even then.
    return createFile(paths);
}

StartupSequence::Step StartupSequence::checkOnce(const StartupPaths& paths, bool& restoreTried) {
    DatabaseCheck check;
    const bool usable = check.FileOK(paths.database);
    if (m_earlyCopy) {
        // No file step while the copy's thread is at work; and a file that
        // fails its check is about to change, which leaves the copy useless.
        m_earlyCopy->wait();
        if (!usable)
            dropEarlyCopy(paths);
    }
    if (usable)
        return Step::Checked;
    switch (check.verdict()) {
    case FileVerdict::InUse:
        // It may be sound: not a file is touched.
        prompter().message(fileInUseMessage(paths.database));
        return Step::End;
    case FileVerdict::Missing: {
        const std::optional<QString> source = restoreTried ? std::nullopt : backupToRestore(paths);
        if (!source)
            return createFile(paths) ? Step::Built : Step::End;
        restoreTried = true;
        return restoreFrom(paths, *source, {}, {});
    }
    case FileVerdict::Usable:
    case FileVerdict::Damaged:
        break;
    }
    return repairOrRestore(paths, restoreTried);
}

StartupSequence::Step StartupSequence::repairOrRestore(const StartupPaths& paths, bool& restoreTried) {
    SalvagedCopy copy = salvageCopy(paths.database, paths.repair, *m_ops);
    const QString aside = freeAsideName(paths.database, QStringLiteral("damaged"), *m_ops);
    // A repair that read every person is as good as the file was.
    if (copy.complete) {
        if (acceptRepair(paths, copy.path, aside))
            return Step::Again;
        clearFile(copy.path, *m_ops);
        copy = {};
    }

    const std::optional<QString> source = restoreTried ? std::nullopt : backupToRestore(paths);
    if (source) {
        restoreTried = true;
        QString lost;
        if (copy.built()) {
            // The backup wins, yet what the repair found is kept too: it may
            // hold people added since the backup was made.
            const QString keptRepair = freeAsideName(paths.database, QStringLiteral("repaired"), *m_ops);
            const bool kept = m_ops->rename(copy.path, keptRepair);
            if (!kept)
                clearFile(copy.path, *m_ops);
            lost = QStringLiteral("The damaged file is kept as %1; ").arg(nameOf(aside)) +
                   (kept ? QStringLiteral("its repair is kept as %1").arg(nameOf(keptRepair)) +
                               QLatin1Char('\r') + asidePeopleLine(keptRepair, *source)
                         : QStringLiteral("its repair held only %1 people").arg(copy.people));
        }
        return restoreFrom(paths, *source, lost, aside);
    }

    if (copy.built()) {
        if (acceptRepair(paths, copy.path, aside)) {
            prompter().message(
                joined({QStringLiteral("Data file damaged and repaired"),
                        QStringLiteral("The repaired file holds %1 people; the damaged file is "
                                       "kept as %2")
                            .arg(copy.people)
                            .arg(nameOf(aside)),
                        QStringLiteral("Check that nobody is missing; if people are, close Tolva and put "
                                       "a copy of your own in place of roster.mdb")}));
            return Step::Again;
        }
        clearFile(copy.path, *m_ops);
    }
    return createFile(paths) ? Step::Built : Step::End;
}

std::optional<QString> StartupSequence::backupToRestore(const StartupPaths& paths) {
    if (m_ops->exists(paths.backup))
        return paths.backup;
    // With no backup, the compacted copy an interrupted start left may be the
    // only file with people in it.
    if (!m_ops->exists(paths.temp))
        return std::nullopt;
    DatabaseCheck check;
    try {
        if (check.FileOK(paths.temp) && CountPeople(paths.temp) > 0)
            return paths.temp;
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot count the people of" << paths.temp << ":" << e.message();
    }
    return std::nullopt;
}

StartupSequence::Step StartupSequence::restoreFrom(const StartupPaths& paths, const QString& source,
                                                   const QString& lost, const QString& asideName) {
    QStringList message{QStringLiteral("Data file missing or damaged")};
    message << (source == paths.backup
                    ? QStringLiteral("About to restore from auto-backup")
                    : QStringLiteral("About to restore from %1, the copy an interrupted start "
                                     "left")
                          .arg(nameOf(source)));
    const bool damagedThere = m_ops->exists(paths.database);
    // The damaged file is kept under a new name, with its journal, so that
    // nothing of it is lost and nothing of it is played back into the
    // restored file; the message names it and what it holds.
    const QString aside = !damagedThere || !asideName.isEmpty()
                              ? asideName
                              : freeAsideName(paths.database, QStringLiteral("damaged"), *m_ops);
    if (!lost.isEmpty())
        message << lost;
    else if (damagedThere)
        message << QStringLiteral("The damaged file is kept as %1").arg(nameOf(aside))
                << asidePeopleLine(paths.database, source);
    prompter().message(joined(message));

    bool restored = false;
    if (damagedThere) {
        restored = moveWithCompanions(paths.database, aside, *m_ops);
        if (restored)
            qCInfo(lcStore) << "damaged data file kept as" << aside;
    } else {
        // A journal whose database is gone would be played into the backup.
        restored = clearCompanions(paths.database, *m_ops);
    }
    restored = restored && m_ops->rename(source, paths.database);
    if (restored)
        return Step::Again;

    m_backupKept = true;
    qCWarning(lcStore) << "cannot restore" << source;
    prompter().message(joined(
        {QStringLiteral("Auto-backup could not be restored"), QStringLiteral("It is kept as ") + source}));
    return createFile(paths) ? Step::Built : Step::End;
}

bool StartupSequence::acceptRepair(const StartupPaths& paths, const QString& repaired,
                                   const QString& asideName) {
    // The marker goes first: from here until the rotation has kept the old
    // backup, every start keeps it, whenever the program is stopped.
    if (!markBackupToKeep(paths.folder, QStringLiteral("roster.mdb was replaced by a repaired copy")))
        return false;
    // The damaged file is copied, not moved, so that roster.mdb stands at
    // every moment; its journal goes with the copy and must not meet the
    // repaired file.
    if (!copyWithCompanions(paths.database, asideName, *m_ops) || !clearCompanions(paths.database, *m_ops) ||
        !m_ops->replace(repaired, paths.database)) {
        qCWarning(lcStore) << "cannot put the repaired copy in place of" << paths.database;
        return false;
    }
    qCInfo(lcStore) << "roster.mdb repaired; the damaged file is kept as" << asideName;
    return true;
}

bool StartupSequence::createFile(const StartupPaths& paths) {
    const std::function<void(int)> bar = [this](int per) { refBar(per); };
    return CreateFile(paths.database, bar, m_ops);
}

} // namespace tolva
