#pragma once

// What an import left in table Data, in a form a test can compare at a
// glance.

#include "store/engine/database.h"
#include "store/peopledb.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace tolva::test {

// One person as "FIELD=value" for every field with a value, in table order,
// ID left out; fields holding the empty text are counted at the end as
// "+N empty", so a person stored with empty texts and one stored without
// values look different.
inline QString describe(db::Recordset& rs) {
    QStringList parts;
    int empty = 0;
    for (int i = people::PREFIX; i < people::FieldCount; ++i) {
        const QVariant v = rs.value(i);
        if (v.isNull())
            continue;
        if (v.toString().isEmpty())
            ++empty;
        else
            parts << rs.fieldName(i) + QLatin1Char('=') + v.toString();
    }
    if (empty)
        parts << QStringLiteral("+%1 empty").arg(empty);
    return parts.join(QLatin1Char(' '));
}

// Every person of the file in the order they were added.
inline QStringList describeAll(const QString& databasePath) {
    auto db = db::Database::open(databasePath, false, true);
    auto rs =
        db->openRecordset(QStringLiteral("SELECT * FROM Data ORDER BY ID"), db::RecordsetType::Snapshot);
    QStringList out;
    for (; !rs->eof(); rs->moveNext())
        out << describe(*rs);
    return out;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace tolva::test
