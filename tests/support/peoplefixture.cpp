/*
 * Builds people files for tests and reads them back through the store engine. New rows go through
 * one path: makePeopleDatabase creates the file, and addPeople and the fixture's add and addAll
 * hand their lists to addRows, which returns the new IDs in list order. The fixture keeps a folder
 * path and an application state pointing at it, but no open database. Each lookup opens the file
 * anew, so it sees what has been committed rather than something held in memory.
 */
#include "support/peoplefixture.h"

#include "store/engine/database.h"

#include <stdexcept>

namespace tolva::test {

namespace {

// One transaction for the whole list, not one commit per row.
template <typename Key>
QList<qlonglong> addRows(const QString& path, const QList<QMap<Key, QVariant>>& list) {
    // Key is either a people::Field or a column name; it decides which setValue overload the loop
    // below calls.
    QList<qlonglong> ids;
    auto database = db::Database::open(path);
    database->beginTrans();
    {
        auto rs = database->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
        for (const auto& p : list) {
            rs->addNew();
            // The ID is taken between addNew() and update(), while the recordset still stands on
            // the new row.
            ids << rs->value(people::ID).toLongLong();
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

// The person's row in a read-only dynaset, or null when the ID is gone.
std::unique_ptr<db::Recordset> rowOf(db::Database& database, qlonglong id) {
    // The recordset comes from the caller's database, so callers declare the database first and
    // the recordset is destroyed before it.
    auto rs = database.openRecordset(QStringLiteral("Data"), db::RecordsetType::Snapshot);
    // An empty table has both bof and eof set; it is answered here, before any search.
    if (rs->bof() && rs->eof())
        return nullptr;
    rs->findFirst(QStringLiteral("[ID] = ") + QString::number(id));
    // The move is needed because a unique_ptr named inside a conditional expression would
    // otherwise be copied, which does not compile.
    return rs->noMatch() ? nullptr : std::move(rs);
}

} // namespace

// An empty first name or company is left out of the map, so addRows never sets that field; the
// last name is stored even when empty.
Person person(const QString& last, const QString& first, const QString& company) {
    Person p;
    p[people::LAST_NAME] = last;
    if (!first.isEmpty())
        p[people::FIRST_NAME] = first;
    if (!company.isEmpty())
        p[people::COMPANY] = company;
    return p;
}

QList<qlonglong> addPeople(const QString& path, const QList<Person>& list) {
    return addRows(path, list);
}

// Throws when the file cannot be created, so a test does not go on without its people.
void makePeopleDatabase(const QString& path, const QList<Person>& list) {
    if (!CreateFile(path))
        throw std::runtime_error("CreateFile refused " + path.toStdString());
    addPeople(path, list);
}

QList<Person> samplePeople() {
    QList<Person> list{person("Smith", "Ann", "Acme"), person("Jones", "Bob"), person("Adams"),
                       person("Brown", "Cy", "Brown & Sons")};
    list[1][people::NOTES] = QStringLiteral("met at the fair\nlikes tea");
    list[1][people::PHONE] = QStringLiteral("555-1234");
    list[2][people::CITY] = QStringLiteral("Springfield");
    list[3][people::REFERRED] = 1;
    return list;
}

// Numbers are padded to four digits: 7 gives "Person 0007", so up to 10000 people sort by name in
// the order they were made.
QList<Person> manyPeople(int n) {
    QList<Person> list;
    for (int i = 0; i < n; ++i)
        list << person(QStringLiteral("Person %1").arg(i, 4, 10, QLatin1Char('0')), "First",
                       "A company with a long name");
    return list;
}

// Nulls become "<null>", which keeps them apart from empty strings when two results are compared.
QList<QStringList> allRows(const QString& path) {
    QList<QStringList> rows;
    auto database = db::Database::open(path, false, true);
    auto rs = database->openRecordset(QStringLiteral("Data"), db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << row;
    }
    rs->close();
    database->close();
    return rows;
}

// The folder path is read from the temporary folder, so m_ownFolder has to be initialised before
// m_folderPath.
PeopleFixture::PeopleFixture() : m_ownFolder(std::in_place), m_folderPath(m_ownFolder->path()) {
    create();
}

// Uses the caller's folder and leaves m_ownFolder empty, but still creates a new people file
// there.
PeopleFixture::PeopleFixture(const QString& folder) : m_folderPath(folder) {
    create();
}

void PeopleFixture::create() {
    m_app.programFolder = m_folderPath;
    m_app.settings.ownerName = QStringLiteral("Test Owner");
    m_app.settings.dataFolder = m_folderPath;
    makePeopleDatabase(databasePath());
}

QString PeopleFixture::databasePath() const {
    return people::databasePath(m_folderPath);
}

qlonglong PeopleFixture::add(const Fields& fields) {
    return addAll(QList<Fields>{fields}).value(0);
}

qlonglong PeopleFixture::add(const Person& fields) {
    return addAll(QList<Person>{fields}).value(0);
}

qlonglong PeopleFixture::add(const QString& last, const QString& first, const QString& company) {
    return add(person(last, first, company));
}

QList<qlonglong> PeopleFixture::addAll(const QList<Fields>& list) {
    return addRows(databasePath(), list);
}

QList<qlonglong> PeopleFixture::addAll(const QList<Person>& list) {
    return addRows(databasePath(), list);
}

// A missing person gives a marker text here, whereas field() gives an invalid QVariant.
QVariant PeopleFixture::stored(qlonglong id, const QString& name) const {
    auto database = db::Database::open(databasePath(), false, true);
    auto rs = rowOf(*database, id);
    return rs ? rs->value(name) : QVariant(QStringLiteral("<no such person>"));
}

QVariant PeopleFixture::field(qlonglong id, people::Field f) const {
    auto database = db::Database::open(databasePath(), false, true);
    auto rs = rowOf(*database, id);
    return rs ? rs->value(f) : QVariant();
}

bool PeopleFixture::exists(qlonglong id) const {
    auto database = db::Database::open(databasePath(), false, true);
    return rowOf(*database, id) != nullptr;
}

int PeopleFixture::storedCount() const {
    return CountPeople(databasePath());
}

} // namespace tolva::test
