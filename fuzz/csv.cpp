// An import file with any content, read as the import reads it: the
// character set judged, then the stream of values to its end. Nothing may
// crash, hang or leak, and the values must survive the export's writer:
// written out quoted and read back, they are the same values in the same
// order. The file is then imported, and must keep the import's promises;
// and people made from the same bytes must come back from a CSV export
// value for value (importcheck.h).
//
// Input: the bytes of the file.

#include "base/error.h"
#include "exchange/charset.h"
#include "exchange/csvwriter.h"
#include "exchange/valuereader.h"
#include "fuzzinput.h"
#include "importcheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>
#include <vector>

using namespace tolva;

namespace {

QStringList readValues(QByteArray bytes, std::optional<exchange::Charset> given) {
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const exchange::Charset charset = given ? *given : exchange::detectCharset(in);
    exchange::CsvValueReader reader(in, charset);
    QStringList values;
    while (std::optional<QString> v = reader.next())
        values << *v;
    if (!reader.atEnd())
        fuzz::fail("values left after the reader's last one");
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::import::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList values =
        readValues(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), std::nullopt);

    QByteArray written;
    {
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        exchange::CsvWriter writer(out, exchange::Charset::Utf8);
        constexpr int kPerLine = 15;
        for (int at = 0; at < values.size(); at += kPerLine) {
            std::vector<QByteArray> line;
            for (int k = at; k < std::min<int>(at + kPerLine, int(values.size())); ++k)
                line.push_back(values[k].toUtf8());
            if (!writer.writeLine(line))
                fuzz::fail("the writer refused UTF-8 text");
        }
        writer.flush();
    }
    const QStringList again = readValues(written, exchange::Charset::Utf8);
    if (again != values)
        fuzz::fail("values written and read back differ",
                   values.join(QStringLiteral("|")) + QStringLiteral("\n") + again.join(QStringLiteral("|")));

    fuzz::import::importInput(data, size, QStringLiteral(".csv"));
    fuzz::import::checkRoundTrip(data, size, QStringLiteral(".csv"), false);
    return 0;
}
