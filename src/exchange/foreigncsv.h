#pragma once

#include "exchange/importsession.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tolva::exchange {

// The comma-separated layouts other contact programs export (Google
// Contacts, Outlook, Thunderbird), read by column name rather than by place.
class ForeignLayout {
public:
    // The layout whose own column names the header holds at least three of
    // (the most, when two qualify); nullopt for any other header, which is
    // then read by place as Tolva's own files are. Names shared with
    // Tolva's short layout ("First Name", "Company", "Notes" ...) do not
    // count.
    static std::optional<ForeignLayout> recognise(const QStringList& header);

    QString program() const { return m_program; }

    // One row of the file as a person: first and last name, prefix,
    // suffix, company, title, the first postal address that has a value,
    // business, home and fax phones, the first e-mail and the notes; every
    // other non-empty column (but a display name made of the names), and a
    // value too long for its field, is added to the notes as
    // "Column: value", in the order of the columns. Empty for a row without
    // any value.
    std::optional<PersonSlots> person(const QStringList& row) const;

private:
    enum class Kind { Google, Outlook, Thunderbird };
    ForeignLayout(Kind kind, QString program, QStringList header)
        : m_kind(kind), m_program(std::move(program)), m_header(std::move(header)) {}

    Kind m_kind;
    QString m_program;
    QStringList m_header;
};

} // namespace tolva::exchange
