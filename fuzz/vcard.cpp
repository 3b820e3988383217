// A vCard file with any content, read as the import reads it: card after
// card, each mapped to a person. Nothing may crash, hang or leak; a card
// that cannot be read or has no name is an Error, after which the reader
// goes on with the next card, and the reader always comes to an end.
// The file is then imported, and must keep the import's promises; and
// people made from the same bytes, with referrals, must come back from a
// vCard export value for value (importcheck.h).
//
// Input: the bytes of the file.

#include "base/error.h"
#include "exchange/vcardimport.h"
#include "exchange/vcardreader.h"
#include "fuzzinput.h"
#include "importcheck.h"

#include <QBuffer>

using namespace tolva;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::import::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    exchange::VCardReader reader(in);
    // Every card holds at least one line, so there can be no more cards
    // than lines; more means the reader stands still.
    const qsizetype most = bytes.count('\n') + bytes.count('\r') + 2;
    for (qsizetype n = 0;; ++n) {
        if (n > most)
            fuzz::fail("the reader gives more cards than the file has lines");
        try {
            const std::optional<exchange::VCard> card = reader.next();
            if (!card)
                break;
            const exchange::CardPerson person = exchange::personOfCard(*card);
            (void)person;
        } catch (const Error&) {
            // A broken card or one without a name; the next one is read.
        }
    }
    fuzz::import::importInput(data, size, QStringLiteral(".vcf"));
    fuzz::import::checkRoundTrip(data, size, QStringLiteral(".vcf"), true);
    return 0;
}
