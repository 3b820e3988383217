/*
 * Gives record sets access by column name: the name is looked up first, then the position-taking
 * virtual of the concrete set does the work.
 */
#include "store/engine/recordset.h"

#include "base/error.h"

namespace tolva::db {

namespace {

int indexOrRaise(const Recordset& rs, const QString& name) {
    const int i = rs.fieldIndex(name);
    // fieldIndex() answers -1 for an unknown name, which must not reach the virtuals as a
    // position.
    if (i < 0)
        throw Error(Error::Code::NotFound,
                    QStringLiteral("Item '%1' not found in this collection.").arg(name));
    return i;
}

} // namespace

Error noSuchColumn(int i) {
    return Error(Error::Code::NotFound, QStringLiteral("Item %1 not found in this collection.").arg(i));
}

QVariant Recordset::value(const QString& name) const {
    return value(indexOrRaise(*this, name));
}

void Recordset::setValue(const QString& name, const QVariant& v) {
    setValue(indexOrRaise(*this, name), v);
}

} // namespace tolva::db
