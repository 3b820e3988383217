#pragma once

#include "store/engine/database.h"
#include "store/engine/recordset.h"
#include "store/peopledb.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace tolva::test {

// A real people database (roster.mdb built by CreateFile) in a folder, with
// helpers to add people and to read back what is stored, each on a
// connection of its own so only committed rows are seen.
class PeopleFile {
public:
    using Fields = std::initializer_list<std::pair<people::Field, QVariant>>;

    explicit PeopleFile(const QString& folder) : m_path(people::databasePath(folder)) {
        if (!CreateFile(m_path))
            qFatal("could not create %s", qPrintable(m_path));
    }

    const QString& path() const { return m_path; }

    // Adds one person; fields not named stay Null. Returns the new ID.
    qint64 add(Fields fields) {
        auto db = db::Database::open(m_path);
        auto rs = db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
        rs->addNew();
        const qint64 id = rs->value(people::ID).toLongLong();
        for (const auto& [field, value] : fields)
            rs->setValue(field, value);
        rs->update();
        return id;
    }

    // The stored value of a field, or an invalid QVariant when the person
    // is gone (see exists).
    QVariant field(qint64 id, people::Field f) const {
        auto db = db::Database::open(m_path, false, true);
        auto rs = db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Snapshot);
        if (rs->bof() && rs->eof())
            return {};
        rs->findFirst(QStringLiteral("[ID] = ") + QString::number(id));
        return rs->noMatch() ? QVariant() : rs->value(f);
    }

    bool exists(qint64 id) const {
        auto db = db::Database::open(m_path, false, true);
        auto rs = db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Snapshot);
        if (rs->bof() && rs->eof())
            return false;
        rs->findFirst(QStringLiteral("[ID] = ") + QString::number(id));
        return !rs->noMatch();
    }

    int count() const { return CountPeople(m_path); }

private:
    QString m_path;
};

} // namespace tolva::test
