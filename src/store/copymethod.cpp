#include "store/copymethod.h"

#include "base/error.h"
#include "store/dbfiles.h"
#include "store/engine/connection.h"
#include "store/peopledb.h"
#include "store/storelog.h"

#include <thread>

namespace tolva {
namespace {

std::optional<int> noteOf(db::Database& file) {
    const std::optional<QString> note = file.property(kPageCopiesProperty);
    bool isCount = false;
    const int count = note ? note->toInt(&isCount) : 0;
    if (!isCount || count < 0)
        return std::nullopt;
    return count;
}

} // namespace

CopyPlan planCopy(db::Database::PageUse use, std::optional<int> pageCopies) {
    const bool fewFreePages =
        use.pages > 0 && double(use.freePages) < kFreeShareWorthCompacting * double(use.pages);
    const bool compactedLately =
        pageCopies && *pageCopies >= 0 && *pageCopies < kPageCopiesBetweenCompactions;
    CopyPlan plan;
    if (fewFreePages && compactedLately)
        plan = {CopyMethod::PageCopy, *pageCopies + 1, {}};
    plan.basis = QStringLiteral("%1 free pages of %2, %3 page copies since the last compaction")
                     .arg(use.freePages)
                     .arg(use.pages)
                     .arg(pageCopies ? QString::number(*pageCopies) : QStringLiteral("no count of"));
    return plan;
}

CopyPlan planCopy(const QString& database) {
    try {
        auto file = db::Database::open(database, false, true);
        return planCopy(file->pageUse(), noteOf(*file));
    } catch (const Error& e) {
        return {CopyMethod::Compaction, 0, QStringLiteral("the file cannot be read: ") + e.message()};
    }
}

std::optional<int> pageCopiesSinceCompaction(const QString& path) {
    return noteOf(*db::Database::open(path, false, true));
}

void notePageCopiesSinceCompaction(const QString& path, int count, db::Flush flush) {
    auto file = db::Database::open(path);
    if (flush == db::Flush::ByCaller)
        file->connection().exec(QStringLiteral("PRAGMA synchronous=OFF"));
    file->setProperty(kPageCopiesProperty, QString::number(count));
}

CopyFindings examineCopy(const QString& copy) {
    CopyFindings findings;
    findings.check = db::Database::open(copy, false, true)->quickCheck();
    if (findings.check == QLatin1String("ok"))
        findings.people = countPeopleAnew(copy);
    return findings;
}

CopyFindings flushAndExamine(const QString& copy, StartupFileOps& ops) {
    std::optional<Error> flushFailed;
    CopyFindings findings;
    {
        const std::jthread flusher([&] {
            try {
                ops.flush(copy);
            } catch (const Error& e) {
                flushFailed = e;
            }
        });
        try {
            findings = examineCopy(copy);
        } catch (const Error& e) {
            findings = {QStringLiteral("the copy cannot be read: ") + e.message(), 0};
        }
    }
    if (flushFailed)
        throw *flushFailed;
    return findings;
}

CopyFindings writeCopy(const QString& database, const QString& temp, const CopyPlan& plan,
                       StartupFileOps& ops) {
    if (plan.method == CopyMethod::PageCopy)
        ops.copyPages(database, temp);
    else
        ops.compact(database, temp);
    notePageCopiesSinceCompaction(temp, plan.pageCopiesAfter, db::Flush::ByCaller);
    return flushAndExamine(temp, ops);
}

QString describe(CopyMethod method) {
    return method == CopyMethod::PageCopy ? QStringLiteral("a page copy") : QStringLiteral("a compaction");
}

} // namespace tolva
