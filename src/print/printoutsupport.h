#pragma once

// Small pieces shared by the printouts' files.

#include "base/prompter.h"
#include "store/engine/database.h"
#include "store/groupqueries.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tolva::print::detail {

// A field as it prints: Null prints nothing.
inline QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// The engine's LTrim and RTrim: blanks only, tabs and line ends stay.
inline QString trimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}
inline QString trimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// A box of the shown person; a short list gives empty texts.
inline QString box(const QStringList& person, int field) {
    return person.value(field);
}

// A read-only, forward-only set on a connection of its own, both closed
// with the object: the rows of Jet SQL text, or of the stored query TolvaIT
// with its pattern f set to a group.
class ReadOnlyRows {
public:
    struct TolvaItGroup {
        QString pattern;
    };
    ReadOnlyRows(const QString& databasePath, const QString& sql)
        : m_database(db::Database::open(databasePath, false, true)),
          m_rows(m_database->openRecordset(sql, db::RecordsetType::Snapshot, db::kForwardOnly)) {}
    ReadOnlyRows(const QString& databasePath, const TolvaItGroup& group)
        : m_database(db::Database::open(databasePath, false, true)) {
        m_rows = openTolvaIT(*m_database, group.pattern, db::RecordsetType::Snapshot, db::kForwardOnly);
    }
    ~ReadOnlyRows() {
        try {
            m_rows->close();
            m_database->close();
        } catch (const Error&) {
            // Closing a read-only set cannot lose anything.
        }
    }
    ReadOnlyRows(const ReadOnlyRows&) = delete;
    ReadOnlyRows& operator=(const ReadOnlyRows&) = delete;

    db::Recordset& rows() { return *m_rows; }

private:
    std::unique_ptr<db::Database> m_database;
    std::unique_ptr<db::Recordset> m_rows;
};

// Pending window events run, user input excepted: a printout in progress is
// never started again from under itself.
inline void letWindowEventsRun() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The normal cursor for its lifetime inside a WaitCursor.
class NormalCursor {
public:
    NormalCursor() { prompter().setWaitCursor(false); }
    ~NormalCursor() { prompter().setWaitCursor(true); }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;
};

} // namespace tolva::print::detail
