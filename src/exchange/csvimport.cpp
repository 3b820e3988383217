#include "exchange/csvimport.h"

#include "exchange/csvexport.h"
#include "exchange/valuereader.h"

#include <QFile>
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

    bool atEnd() { return !m_reader || m_reader->atEnd(); }

    // Fills the slots of fields in turn; a read that fails part-way leaves
    // the slots it did not reach as they were.
    void read(std::span<const Field> fields, PersonSlots& person) {
        for (const Field f : fields) {
            std::optional<QString> v = m_reader ? m_reader->next() : std::nullopt;
            if (!v)
                throw Error(Error::Code::Io, QStringLiteral("The file ends in the middle of a person."));
            person[size_t(f)] = std::move(*v);
        }
    }

    Charset charset = Charset::Utf8;

private:
    QFile m_file;
    std::optional<CsvValueReader> m_reader;
};

QString nameOf(const PersonSlots& person) {
    return person[people::FIRST_NAME] + QLatin1Char(' ') + person[people::LAST_NAME];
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

    if (!session.attempt([&] { source.open(); }))
        return abandon();
    result.charset = source.charset;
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
        if (!first)
            person[people::REFERRED] = QString::number(packReferrerId);
        qint64 id = -1;
        if (!session.attempt([&] {
                id = session.store(person, first ? ImportSession::Fill::Filled : ImportSession::Fill::Every);
            }))
            return abandon();
        if (id < 0)
            continue; // refused, and the user went on
        if (first && person[people::TITLE].toUpper() == QLatin1String("DATA PACK") && !session.attempt([&] {
                if (id > std::numeric_limits<qint32>::max())
                    throw Error(Error::Code::TypeMismatch,
                                QStringLiteral("The data pack's ID %1 is too large to refer to.").arg(id));
                packReferrerId = qint32(id);
            }))
            return abandon();
        session.setProgressText(nameOf(person));
    }
    if (!session.attempt([&] { session.finish(); }))
        return abandon();
    return result;
}

} // namespace tolva::exchange
