#pragma once

#include "mainwin/appstate.h"
#include "support/tempfolder.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace tolva::test {

// A real people database in a scratch folder, built with CreateFile and
// filled through the engine, plus an AppState pointing at it.
class PeopleFixture {
public:
    using Fields = QMap<QString, QVariant>; // field name -> value

    PeopleFixture();

    QString folder() const { return m_folder.path(); }
    QString databasePath() const;

    // Adds one person; returns the new ID.
    qlonglong add(const Fields& fields);
    qlonglong add(const QString& last, const QString& first = {}, const QString& company = {});
    // Adds everyone in one transaction; returns the IDs in order.
    QList<qlonglong> addAll(const QList<Fields>& people);

    // Reads a stored field back on a connection of its own.
    QVariant stored(qlonglong id, const QString& field) const;
    int storedCount() const;

    // Settings and program folder both in the scratch folder.
    AppState& app() { return m_app; }

private:
    TempFolder m_folder;
    AppState m_app;
};

} // namespace tolva::test
