#pragma once

// Real people databases for tests: built with CreateFile, filled through the
// engine and read back on connections of their own, so a test sees only
// what was committed.

#include "store/appstate.h"
#include "store/peopledb.h"
#include "support/tempfolder.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tolva::test {

using Person = QMap<int, QVariant>; // field position (people::Field) -> value

Person person(const QString& last, const QString& first = {}, const QString& company = {});

// Adds the people in one transaction; returns their new IDs in order.
QList<qlonglong> addPeople(const QString& path, const QList<Person>& list);

// A new people database at path holding the given people.
void makePeopleDatabase(const QString& path, const QList<Person>& list = {});

// Four people with notes, a phone, a city and a referral between them.
QList<Person> samplePeople();
// n people named "Person 0000" on, each with a first name and a long company.
QList<Person> manyPeople(int n);

// Every row of Data, every field as text (Null as "<null>"), in key order.
QList<QStringList> allRows(const QString& path);

// A people database (roster.mdb) in a scratch folder of its own or in a
// given folder, plus an AppState whose settings and program folder are that
// folder.
class PeopleFixture {
public:
    using Fields = QMap<QString, QVariant>; // field name -> value

    PeopleFixture();
    explicit PeopleFixture(const QString& folder);

    QString folder() const { return m_folderPath; }
    QString databasePath() const;
    QString path() const { return databasePath(); }

    // Adds one person; fields not named stay Null. Returns the new ID.
    qlonglong add(const Fields& fields);
    qlonglong add(const Person& fields);
    qlonglong add(const QString& last, const QString& first = {}, const QString& company = {});
    // Adds everyone in one transaction; returns the IDs in order.
    QList<qlonglong> addAll(const QList<Fields>& people);
    QList<qlonglong> addAll(const QList<Person>& people);

    // A stored field by name; "<no such person>" when the ID is gone.
    QVariant stored(qlonglong id, const QString& field) const;
    // A stored field by position; an invalid QVariant when the ID is gone.
    QVariant field(qlonglong id, people::Field f) const;
    bool exists(qlonglong id) const;
    int storedCount() const;
    int count() const { return storedCount(); }

    AppState& app() { return m_app; }

private:
    void create();

    std::optional<TempFolder> m_ownFolder;
    QString m_folderPath;
    AppState m_app;
};

} // namespace tolva::test
