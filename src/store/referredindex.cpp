#include "store/referredindex.h"

#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

namespace tolva::people {

void addReferredIndex(db::Database& database) {
    database.connection().exec(
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS \"%1\" ON \"Data\" (REFERRED, LAST_NAME, FIRST_NAME, COMPANY)")
            .arg(kReferredIndex));
}

} // namespace tolva::people
