#include "support/peoplefixture.h"

#include "store/engine/database.h"
#include "store/peopledb.h"

namespace tolva::test {

PeopleFixture::PeopleFixture() {
    m_app.programFolder = m_folder.path();
    m_app.settings.ownerName = QStringLiteral("Test Owner");
    m_app.settings.dataFolder = m_folder.path();
    CreateFile(databasePath());
}

QString PeopleFixture::databasePath() const {
    return people::databasePath(m_folder.path());
}

qlonglong PeopleFixture::add(const Fields& fields) {
    return addAll({fields}).value(0);
}

qlonglong PeopleFixture::add(const QString& last, const QString& first, const QString& company) {
    Fields f{{QStringLiteral("LAST_NAME"), last}};
    if (!first.isEmpty())
        f.insert(QStringLiteral("FIRST_NAME"), first);
    if (!company.isEmpty())
        f.insert(QStringLiteral("COMPANY"), company);
    return add(f);
}

QList<qlonglong> PeopleFixture::addAll(const QList<Fields>& list) {
    QList<qlonglong> ids;
    auto database = db::Database::open(databasePath());
    database->beginTrans();
    {
        auto rs = database->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
        for (const Fields& p : list) {
            rs->addNew();
            ids << rs->value(QStringLiteral("ID")).toLongLong();
            for (auto it = p.begin(); it != p.end(); ++it)
                rs->setValue(it.key(), it.value());
            rs->update();
        }
        rs->close();
    }
    database->commitTrans();
    database->close();
    return ids;
}

QVariant PeopleFixture::stored(qlonglong id, const QString& field) const {
    auto database = db::Database::open(databasePath(), false, true);
    auto rs = database->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
    rs->findFirst(QStringLiteral("[ID] = ") + QString::number(id));
    if (rs->noMatch())
        return QStringLiteral("<no such person>");
    return rs->value(field);
}

int PeopleFixture::storedCount() const {
    return CountPeople(databasePath());
}

} // namespace tolva::test
