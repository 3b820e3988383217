#include "exchange/csvimport.h"

#include "exchange/csvexport.h"
#include "exchange/foreigncsv.h"
#include "exchange/valuereader.h"

#include <QFile>
#include <deque>
#include <limits>
#include <span>

namespace tolva::exchange {

namespace {

using people::Field;

constexpr std::array<Field, 13> kShortFields = {
    people::FIRST_NAME, people::LAST_NAME, people::COMPANY, people::ADDR,      people::CITY,
    people::STATE,      people::ZIP,       people::PHONE,   people::FAX_PHONE, people::HOME_PHONE,
    people::E_MAIL,     people::TITLE,     people::NOTES,
};
constexpr std::array<Field, 13> kFirstThirteen = {
    people::PREFIX,    people::FIRST_NAME, people::LAST_NAME, people::SUFFIX, people::COMPANY,
    people::ADDR,      people::CITY,       people::STATE,     people::ZIP,    people::PHONE,
    people::FAX_PHONE, people::HOME_PHONE, people::E_MAIL,
};
constexpr std::array<Field, 2> kRestOfTheHeader = {people::TITLE, people::NOTES};

class CsvSource {
public:
    explicit CsvSource(const QString& path) : m_file(path) {}

    void open() {
        if (!m_file.open(QIODevice::ReadOnly))
            throw Error(Error::Code::Io, QStringLiteral("The file %1 cannot be read: %2")
                                             .arg(m_file.fileName(), m_file.errorString()));
        charset = detectCharset(m_file);
        m_reader.emplace(m_file, charset);
    }

    bool atEnd() { return m_ahead.empty() && (!m_reader || m_reader->atEnd()); }

    // Fills the slots of fields in turn; a read that fails part-way leaves
    // the slots it did not reach as they were.
    void read(std::span<const Field> fields, PersonSlots& person) {
        for (const Field f : fields) {
            std::optional<QString> v = nextValue();
            if (!v)
                throw Error(Error::Code::Io, QStringLiteral("The file ends in the middle of a person."));
            person[size_t(f)] = std::move(*v);
        }
    }

    // The values of the next line (a quoted value may hold line breaks);
    // empty at the end of the file.
    QStringList readLine() {
        QStringList line;
        while (!m_ahead.empty()) {
            line << m_ahead.front();
            m_ahead.pop_front();
        }
        while (m_reader && (line.isEmpty() || !m_lineEnded)) {
            std::optional<QString> v = m_reader->next();
            if (!v)
                break;
            line << *v;
            m_lineEnded = m_reader->endedLine();
        }
        return line;
    }
    // Gives values back, to be read again as the stream's next ones.
    void unread(const QStringList& values) {
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            m_ahead.push_front(*it);
    }

    Charset charset = Charset::Utf8;

private:
    std::optional<QString> nextValue() {
        if (!m_ahead.empty()) {
            QString v = std::move(m_ahead.front());
            m_ahead.pop_front();
            return v;
        }
        return m_reader ? m_reader->next() : std::nullopt;
    }

    QFile m_file;
    std::optional<CsvValueReader> m_reader;
    std::deque<QString> m_ahead;
    bool m_lineEnded = true;
};

QString nameOf(const PersonSlots& person) {
    return person[people::FIRST_NAME] + QLatin1Char(' ') + person[people::LAST_NAME];
}

// A file another contact program exported: one person a line, read by the
// header's column names.
bool importForeign(CsvSource& source, const ForeignLayout& layout, ImportSession& session) {
    for (;;) {
        QStringList row;
        if (!session.attempt([&] { row = source.readLine(); }))
            return false;
        if (row.isEmpty())
            return true;
        std::optional<PersonSlots> person;
        if (!session.attempt([&] { person = layout.person(row); }))
            return false;
        if (!person)
            continue; // a line of empty values
        if (!session.attempt(
                [&] { session.store(*person, ImportSession::Fill::FilledAndName, nameOf(*person)); }) ||
            session.abandoned())
            return false;
    }
}

} // namespace

CsvImportResult importCsv(const QString& path, ImportSession& session) {
    CsvImportResult result;
    const auto abandon = [&] {
        result.abandoned = true;
        return result;
    };
    CsvSource source(path);
    PersonSlots person;
    qint32 packReferrerId = 0;
    qint64 packId = -1;

    if (!session.attempt([&] { source.open(); }))
        return abandon();
    result.charset = source.charset;
    {
        QStringList header;
        if (!session.attempt([&] { header = source.readLine(); }))
            return abandon();
        if (const std::optional<ForeignLayout> foreign = ForeignLayout::recognise(header)) {
            qCInfo(lcImport).noquote() << path << "is read as a file of" << foreign->program();
            result.layout = CsvLayout::Foreign;
            if (!importForeign(source, *foreign, session))
                return abandon();
            if (!session.attempt([&] { session.finish(); }))
                return abandon();
            return result;
        }
        source.unread(header); // Tolva's own layouts are a stream of values
    }
    if (!session.attempt([&] { source.read(kFirstThirteen, person); }))
        return abandon();
    if (person[people::PREFIX].left(5).toUpper() == QLatin1String("FIRST"))
        result.layout = CsvLayout::Short;
    else if (!session.attempt([&] { source.read(kRestOfTheHeader, person); }))
        return abandon();
    const bool isShort = result.layout == CsvLayout::Short;
    const std::span<const Field> layout =
        isShort ? std::span<const Field>(kShortFields) : std::span<const Field>(kExportFields);

    for (bool first = true;; first = false) {
        bool more = false;
        if (!session.attempt([&] { more = !source.atEnd(); }))
            return abandon();
        if (!more)
            break;
        if (!session.attempt([&] {
                source.read(layout, person);
                if (isShort)
                    person[people::PREFIX] = person[people::SUFFIX] = QString();
            }))
            return abandon();
        if (!first) {
            if (packId >= 0) // a failed commit may have stored the pack's person again
                packReferrerId = qint32(std::max<qint64>(session.idNow(packId), 0));
            person[people::REFERRED] = QString::number(packReferrerId);
        }
        qint64 id = -1;
        // The first person stores only the values with text, and its last
        // name always: a person of Tolva's own export may have none, and the
        // table's key needs one (the empty text).
        if (!session.attempt([&] {
                // The first person's name is shown once its data-pack ID is taken.
                id = session.store(person,
                                   first ? ImportSession::Fill::FilledAndName : ImportSession::Fill::Every,
                                   first ? std::nullopt : std::optional(nameOf(person)));
            }) ||
            session.abandoned())
            return abandon();
        if (id < 0)
            continue; // refused, and the user went on
        if (first && person[people::TITLE].toUpper() == QLatin1String("DATA PACK") && !session.attempt([&] {
                if (id > std::numeric_limits<qint32>::max())
                    throw Error(Error::Code::TypeMismatch,
                                QStringLiteral("The data pack's ID %1 is too large to refer to.").arg(id));
                packReferrerId = qint32(id);
                packId = id;
            }))
            return abandon();
        if (first)
            session.setProgressText(nameOf(person));
    }
    if (!session.attempt([&] { session.finish(); }))
        return abandon();
    return result;
}

} // namespace tolva::exchange
