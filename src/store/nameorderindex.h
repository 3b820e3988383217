#pragma once

#include <QString>
#include <QStringList>

namespace tolva::db {
class Database;
}

namespace tolva::people {

// An index of table Data on LAST_NAME, FIRST_NAME, COMPANY: the order of the
// referral list (REFER's last name, first name) and of the find window's list
// (last name, first name, company), so both read a page of a million people
// by a seek. It is a plain SQLite index beside the nine of the schema: the
// stock sqlite3 shell keeps it in step, and the file's table definition still
// lists exactly the nine.
inline const QString kNameOrderIndex = QStringLiteral("tolva_name_order");

// The columns of the index, in its order.
inline const QStringList kNameOrderColumns = {QStringLiteral("LAST_NAME"), QStringLiteral("FIRST_NAME"),
                                              QStringLiteral("COMPANY")};

// Creates the index on the open, writable database unless it has it.
void addNameOrderIndex(db::Database& database);

// For files made before the index existed: adds it to the file at path when
// it is missing. A file that cannot take it (read-only, full disk) is left
// as it is and the lists read it more slowly; the failure is logged. True
// when the index was added.
bool ensureNameOrderIndex(const QString& path);

} // namespace tolva::people
