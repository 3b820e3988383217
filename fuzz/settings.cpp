// tolva.ini with any content: the reader may not crash, and what it read
// must survive being written and read again unchanged, in six lines (eight
// when the printer alignment is not zero).
//
// Input: the bytes of tolva.ini.

#include "store/settings.h"
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "fuzzinput.h"

#include <QFile>

using namespace tolva;

namespace {

// Puts every compared field into one string, which serves both as the equality key for same() and
// as the text of a failure report. Alignments are rounded to one decimal, so 0.12 and 0.1 both
// give "0.1" and count as equal.
QString describe(const Settings& s) {
    return QStringList{s.ownerName,
                       QString::number(s.printReturnAddress),
                       s.dataFolder,
                       s.returnAddressLine1,
                       s.returnAddressLine2,
                       s.returnAddressLine3,
                       QString::number(s.alignX, 'f', 1),
                       QString::number(s.alignY, 'f', 1)}
        .join(QStringLiteral(" | "));
}

bool same(const Settings& a, const Settings& b) {
    return describe(a) == describe(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = fuzz::scratchFolder();
    const QString path = folder + QStringLiteral("/tolva.ini");
    const QString dataDefault = QStringLiteral("/nowhere/data");
    {
        // The block closes the file, flushing it to disk, before LoadSettings opens it by path.
        // Truncate drops what a longer previous input left behind.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fuzz::fail("cannot write the input");
    }
    ScriptedPrompter prompts; // an empty file is told and deleted; nothing else asks
    const std::optional<Settings> first = LoadSettings(folder, dataDefault);
    if (!first) {
        // No settings is accepted only when the input was empty, the file is gone and exactly one
        // message was shown.
        if (size != 0 || QFile::exists(path) || prompts.messages.size() != 1)
            fuzz::fail("the settings were refused", QString::number(size));
        return 0;
    }
    if (size == 0 || !prompts.messages.isEmpty() || !prompts.inputPrompts.isEmpty())
        fuzz::fail("an empty file was taken, or a file that was there asked something");
    // The size test lets the root folder through: "/" passes, "/data/" fails.
    if (first->dataFolder.isEmpty() || (first->dataFolder.size() > 1 && first->dataFolder.endsWith('/')))
        fuzz::fail("a data folder that is empty or ends with /", first->dataFolder);

    SaveSettings(*first, folder);
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        fuzz::fail("the settings written cannot be read");
    const QByteArray bytes = written.readAll();
    // This tests the unrounded values, so 0.04 in either one calls for eight lines although
    // describe() shows 0.0.
    const qsizetype lines = first->alignX != 0 || first->alignY != 0 ? 8 : 6;
    // Equal counts of pairs, LF and CR rule out a bare one inside a value: six pairs plus a stray
    // LF give 7 against 6.
    if (bytes.count("\r\n") != lines || !bytes.endsWith("\r\n") || bytes.count('\n') != lines ||
        bytes.count('\r') != lines)
        fuzz::fail("the file written is not six lines, or eight with an alignment",
                   QString::fromUtf8(bytes.toHex()));
    // The same default goes to both loads, so a folder taken from it cannot cause a difference.
    const std::optional<Settings> again = LoadSettings(folder, dataDefault);
    if (!again || !same(*first, *again))
        fuzz::fail("the settings read back differ",
                   describe(*first) + QStringLiteral("\n") +
                       (again ? describe(*again) : QStringLiteral("nothing")));
    return 0;
}
