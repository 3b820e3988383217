/*
 * Recognises the header lines of three other contact programs and turns their rows into person
 * fields. recognise picks the program by counting known column names; person then gives one row to
 * a RowReader, lets the matching read function move columns into fields, and ends with finish,
 * which puts what found no field into the notes. The reader remembers which columns were taken, so
 * the order of calls in a read function decides which value gets a field and which becomes a note.
 */
#include "exchange/foreigncsv.h"

#include "exchange/fieldfit.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <vector>

namespace tolva::exchange {

namespace {

using people::Field;

// Names only that program writes, compared without regard to case.
const QStringList& ownNames(int kind) {
    // The index is the number that recognise casts to Kind, so this order has to match that enum
    // and the list of program names there.
    static const std::array<QStringList, 3> names = {
        QStringList{"Given Name", "Family Name", "Additional Name", "Name Prefix", "Name Suffix",
                    "Group Membership", "E-mail 1 - Type", "E-mail 1 - Value", "Phone 1 - Type",
                    "Phone 1 - Value", "Address 1 - Street", "Address 1 - City", "Address 1 - Postal Code",
                    "Organization 1 - Name", "Organization 1 - Title", "Organization Name",
                    "Organization Title"},
        QStringList{"Middle Name", "Business Street", "Business City", "Business State",
                    "Business Postal Code", "Business Phone", "Business Fax", "Home Street",
                    "Home Postal Code", "E-mail Address", "E-mail 2 Address", "E-mail Display Name",
                    "Mobile Phone"},
        QStringList{"Display Name", "Nickname", "Primary Email", "Secondary Email", "Screen Name",
                    "Work Phone", "Fax Number", "Pager Number", "Mobile Number", "Home ZipCode",
                    "Work Address", "Work City", "Work ZipCode"},
    };
    return names[size_t(kind)];
}

// What a layout takes from its columns: for each field, the columns that can
// fill it, the first with a value winning.
struct Rule {
    Field field;
    QStringList columns;
};

// A postal address: street, city, state, zip columns, in that order.
using AddressColumns = std::array<QString, 4>;

// One row seen through its header. Columns are looked up by trimmed, lower-case name.
class RowReader {
public:
    RowReader(const QStringList& header, const QStringList& row) : m_header(header), m_row(row) {
        // When a name occurs twice, insert keeps the last position; the earlier column is then
        // never taken, and finish notes its value.
        for (qsizetype i = 0; i < header.size(); ++i)
            m_at.insert(header[i].trimmed().toLower(), i);
    }

    // The value of a column, marking it taken; empty when the file has no such column.
    QString take(const QString& column) {
        const auto it = m_at.constFind(column.toLower());
        // A row may be shorter than the header; its missing columns read as empty.
        if (it == m_at.constEnd() || it.value() >= m_row.size())
            return {};
        // Marked whatever becomes of the value, so a caller of take has to store it, note it or
        // mean to drop it: finish will not see it again.
        m_taken.insert(it.value());
        return m_row[it.value()];
    }
    QString peek(const QString& column) const {
        const auto it = m_at.constFind(column.toLower());
        return it == m_at.constEnd() || it.value() >= m_row.size() ? QString() : m_row[it.value()];
    }

    // A value goes into the field whole or not at all: if the field is already filled or too
    // narrow, it becomes a note under its column's name.
    void put(Field f, const QString& value, const QString& column) {
        if (value.isEmpty())
            return;
        if (person[size_t(f)].isEmpty() && fitsField(f, value))
            person[size_t(f)] = value;
        else
            note(column, value);
    }
    void note(const QString& column, const QString& value) {
        if (!value.isEmpty())
            m_notes.push_back(
                {m_at.value(column.toLower(), m_header.size()), column + QStringLiteral(": ") + value});
    }
    // Takes all the listed columns, even after the field is filled. With "Given Name" Ann and
    // "First Name" Anna, FIRST_NAME becomes Ann and the notes get "First Name: Anna". A first
    // value too wide for the field is noted and leaves the field open to the next column.
    void apply(const Rule& rule) {
        for (const QString& c : rule.columns) {
            const QString v = take(c);
            if (!v.isEmpty() && person[size_t(rule.field)].isEmpty()) {
                put(rule.field, v, c);
            } else {
                note(c, v);
            }
        }
    }
    // The first address with any value fills ADDR to ZIP; the others go to the notes.
    void address(const std::vector<AddressColumns>& groups) {
        bool filled = false;
        for (const AddressColumns& g : groups) {
            bool any = false;
            // Only looks, because the group's columns are taken below, into fields or into notes.
            for (const QString& c : g)
                any = any || !peek(c).isEmpty();
            if (!any || filled) {
                for (const QString& c : g)
                    note(c, take(c));
                continue;
            }
            // In the column order of AddressColumns; the loop pairs the two by index.
            constexpr std::array<Field, 4> fields = {people::ADDR, people::CITY, people::STATE, people::ZIP};
            for (size_t i = 0; i < 4; ++i)
                put(fields[i], take(g[i]), g[i]);
            // Set even if a part was too wide and went to the notes, so a later address cannot
            // fill the gaps and mix two places.
            filled = true;
        }
    }

    // A display name made of the names already taken says nothing more.
    void dropDisplayName(const QString& column, const QString& middleColumn = {}) {
        // Compares with the fields as filled so far, so the name rules have to run first. For Ann,
        // Maria and Lee, both "Ann Lee" and "Ann Maria Lee" are dropped, while "Lee, Ann" stays
        // untaken and is noted by finish.
        const QString shown = peek(column);
        const QString first = person[people::FIRST_NAME];
        const QString last = person[people::LAST_NAME];
        const QString middle = middleColumn.isEmpty() ? QString() : peek(middleColumn);
        const auto joined = [](const QStringList& names) {
            QStringList parts;
            for (const QString& n : names)
                if (!n.isEmpty())
                    parts << n;
            return parts.join(QLatin1Char(' '));
        };
        // Taking the column and ignoring its value is what keeps it out of the notes.
        if (!shown.isEmpty() && (shown == joined({first, last}) || shown == joined({first, middle, last})))
            take(column);
    }

    std::optional<PersonSlots> finish() {
        bool any = false;
        for (const QString& v : m_row)
            any = any || !v.isEmpty();
        // Judged by the row, not by the fields: a row with text only in unknown columns still
        // gives a person, with that text in the notes.
        if (!any)
            return std::nullopt;
        // Notes the untaken columns that hold text. A value beyond the header is named by its
        // place counted from 1, so index 20 becomes "Column 21".
        for (qsizetype i = 0; i < m_row.size(); ++i)
            if (!m_taken.contains(i))
                if (!m_row[i].isEmpty())
                    m_notes.push_back(
                        {i, (i < m_header.size() ? m_header[i] : QStringLiteral("Column %1").arg(i + 1)) +
                                QStringLiteral(": ") + m_row[i]});
        if (!m_notes.empty()) {
            // In the order of the columns, after the file's own notes.
            std::stable_sort(m_notes.begin(), m_notes.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QStringList lines;
            if (!person[people::NOTES].isEmpty())
                lines << person[people::NOTES];
            for (const auto& n : m_notes)
                lines << n.second;
            person[people::NOTES] = lines.join(QStringLiteral("\r\n"));
        }
        return person;
    }

    PersonSlots person;

private:
    // Header and row are referred to, not copied, so both have to outlive the reader.
    const QStringList& m_header;
    const QStringList& m_row;
    QHash<QString, qsizetype> m_at;
    // Positions in the row already dealt with; finish notes the rest.
    QSet<qsizetype> m_taken;
    std::vector<std::pair<qsizetype, QString>> m_notes; // column, "Column: value"
};

void readGoogle(RowReader& r) {
    r.apply({people::FIRST_NAME, {"Given Name", "First Name"}});
    r.apply({people::LAST_NAME, {"Family Name", "Last Name"}});
    r.apply({people::PREFIX, {"Name Prefix"}});
    r.apply({people::SUFFIX, {"Name Suffix"}});
    r.apply({people::COMPANY, {"Organization 1 - Name", "Organization Name"}});
    r.apply({people::TITLE, {"Organization 1 - Title", "Organization Title"}});
    std::vector<AddressColumns> addresses;
    // Groups the file lacks read as empty. A tenth one would stay untaken and reach the notes
    // through finish.
    for (int i = 1; i <= 9; ++i) {
        const QString a = QStringLiteral("Address %1 - ").arg(i);
        addresses.push_back({a + "Street", a + "City", a + "Region", a + "Postal Code"});
    }
    r.address(addresses);
    for (int i = 1; i <= 9; ++i) {
        const QString typeColumn = QStringLiteral("Phone %1 - Type").arg(i);
        const QString valueColumn = QStringLiteral("Phone %1 - Value").arg(i);
        // Type and value are only peeked at until a field is chosen; a number skipped below keeps
        // both columns untaken, and finish notes them together.
        const QString type = r.peek(typeColumn).toLower();
        const QString value = r.peek(valueColumn);
        if (value.isEmpty())
            continue;
        // Fax is tested first, so "Home Fax" goes to FAX_PHONE and not to HOME_PHONE. A number
        // without a type counts as a work number. NOTES stands for no phone field.
        const Field f = type.contains(QLatin1String("fax"))                      ? people::FAX_PHONE
                        : type.contains(QLatin1String("home"))                   ? people::HOME_PHONE
                        : type.contains(QLatin1String("work")) || type.isEmpty() ? people::PHONE
                                                                                 : people::NOTES;
        if (f == people::NOTES)
            continue; // a mobile or other number: to the notes with its type
        // The type is dropped, as the field now tells it. A second work number finds PHONE filled
        // and is noted by put under its value column alone.
        r.take(typeColumn);
        r.put(f, r.take(valueColumn), valueColumn);
    }
    for (int i = 1; i <= 9; ++i) {
        const QString valueColumn = QStringLiteral("E-mail %1 - Value").arg(i);
        // Once E_MAIL is filled, later addresses stay untaken, and finish notes them with their
        // types. One too wide for the field is noted by put, and the next is tried.
        if (!r.peek(valueColumn).isEmpty() && r.person[people::E_MAIL].isEmpty()) {
            r.take(QStringLiteral("E-mail %1 - Type").arg(i));
            r.put(people::E_MAIL, r.take(valueColumn), valueColumn);
        }
    }
    r.apply({people::NOTES, {"Notes"}});
    // Has to follow the two name rules. "Additional Name" is only peeked at, so a middle name
    // still reaches the notes.
    r.dropDisplayName(QStringLiteral("Name"), QStringLiteral("Additional Name"));
}

void readOutlook(RowReader& r) {
    r.apply({people::FIRST_NAME, {"First Name"}});
    r.apply({people::LAST_NAME, {"Last Name"}});
    r.apply({people::PREFIX, {"Title"}}); // Outlook's "Title" is the name prefix
    r.apply({people::SUFFIX, {"Suffix"}});
    r.apply({people::COMPANY, {"Company"}});
    r.apply({people::TITLE, {"Job Title"}});
    // The order is the preference: with business and home addresses both present, business fills
    // the fields and home is noted column by column; with only a home address, that one fills
    // them.
    r.address({{"Business Street", "Business City", "Business State", "Business Postal Code"},
               {"Home Street", "Home City", "Home State", "Home Postal Code"},
               {"Other Street", "Other City", "Other State", "Other Postal Code"}});
    // Phone columns not named in these rules, such as "Mobile Phone", are left for finish to note.
    r.apply({people::PHONE, {"Business Phone"}});
    r.apply({people::FAX_PHONE, {"Business Fax"}});
    r.apply({people::HOME_PHONE, {"Home Phone"}});
    r.apply({people::E_MAIL, {"E-mail Address"}});
    r.apply({people::NOTES, {"Notes"}});
}

void readThunderbird(RowReader& r) {
    r.apply({people::FIRST_NAME, {"First Name"}});
    r.apply({people::LAST_NAME, {"Last Name"}});
    r.apply({people::COMPANY, {"Organization"}});
    r.apply({people::TITLE, {"Job Title"}});
    // Work comes before home, so the home address gets the fields only when all four work columns
    // are empty.
    r.address({{"Work Address", "Work City", "Work State", "Work ZipCode"},
               {"Home Address", "Home City", "Home State", "Home ZipCode"}});
    r.apply({people::PHONE, {"Work Phone"}});
    r.apply({people::FAX_PHONE, {"Fax Number"}});
    r.apply({people::HOME_PHONE, {"Home Phone"}});
    r.apply({people::E_MAIL, {"Primary Email"}});
    r.apply({people::NOTES, {"Notes"}});
    r.dropDisplayName(QStringLiteral("Display Name"));
}

} // namespace

std::optional<ForeignLayout> ForeignLayout::recognise(const QStringList& header) {
    // A set, so a column name repeated in the header counts once.
    QSet<QString> names;
    for (const QString& h : header)
        names.insert(h.trimmed().toLower());
    int best = -1;
    qsizetype bestCount = 0;
    for (int kind = 0; kind < 3; ++kind) {
        qsizetype n = 0;
        for (const QString& own : ownNames(kind))
            n += names.contains(own.toLower()) ? 1 : 0;
        // Two matching names are not enough, since other files may share a few. With two names of
        // the first kind and four of the second, the second is chosen; on a tie the earlier kind
        // stays, because only a higher count replaces it.
        if (n >= 3 && n > bestCount) {
            best = kind;
            bestCount = n;
        }
    }
    if (best < 0)
        return std::nullopt;
    static const std::array<QString, 3> programs = {QStringLiteral("Google Contacts"),
                                                    QStringLiteral("Outlook"), QStringLiteral("Thunderbird")};
    return ForeignLayout(Kind(best), programs[size_t(best)], header);
}

std::optional<PersonSlots> ForeignLayout::person(const QStringList& row) const {
    // A new reader for each row, so no field, note or taken mark carries over from one person to
    // the next.
    RowReader r(m_header, row);
    switch (m_kind) {
    case Kind::Google:
        readGoogle(r);
        break;
    case Kind::Outlook:
        readOutlook(r);
        break;
    case Kind::Thunderbird:
        readThunderbird(r);
        break;
    }
    return r.finish();
}

} // namespace tolva::exchange
