#include "store/referredindex.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/storelog.h"

namespace tolva::people {

void addReferredIndex(db::Database& database) {
    database.connection().exec(
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS \"%1\" ON \"Data\" (REFERRED, LAST_NAME, FIRST_NAME, COMPANY)")
            .arg(kReferredIndex));
}

bool ensureReferredIndex(const QString& path) {
    try {
        const bool present = db::Database::open(path, false, true)
                                 ->connection()
                                 .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' "
                                                        "AND name = ?1"),
                                         {kReferredIndex})
                                 .isValid();
        if (present)
            return false;
        addReferredIndex(*db::Database::open(path));
        qCInfo(lcStore) << "referral index added to" << path;
        return true;
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot add the referral index to" << path << ":" << e.message();
        return false;
    }
}

} // namespace tolva::people
