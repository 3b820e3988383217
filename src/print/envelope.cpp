/*
 * Prints one envelope: the return address at the top left if the settings ask for it, then the
 * recipient from the texts in p. Paper and orientation are set before any text, because a page
 * opens with those in force at its first output. The guard object outlives EndDoc(), so Letter
 * comes back after the envelope is closed.
 */
#include "print/printouts.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"
#include "store/peopledb.h"

namespace tolva::print {

using namespace detail;
using people::Field;

namespace {

// Letter in portrait once the envelope is done, even when it failed: an
// envelope left in force would spoil every later printout.
class LetterAfterwards {
public:
    explicit LetterAfterwards(PrintDevice& device) : m_device(device) {}
    ~LetterAfterwards() {
        m_device.setPaperSize(paper::kLetter);
        m_device.setOrientation(paper::kPortrait);
    }
    LetterAfterwards(const LetterAfterwards&) = delete;
    LetterAfterwards& operator=(const LetterAfterwards&) = delete;

private:
    PrintDevice& m_device;
};

// Sets the column alone; the lines stack because each printed line moves the device down.
void printAt(PrintDevice& device, double x, const QString& line) {
    device.setCurrentX(x);
    device.printText(line);
}

} // namespace

void PrnEnvel(PrintDevice& device, const Settings& settings, const QStringList& p) {
    WaitCursor wait;
    LetterAfterwards restore(device);
    device.setPaperSize(paper::kEnvelope10);
    device.setOrientation(paper::kLandscape);
    SetPrinterFont(device, 7, QStringLiteral("Arial"), 12, false);
    if (settings.printReturnAddress != 0) {
        device.setCurrentY(0.5);
        printAt(device, 0.5, settings.ownerName);
        printAt(device, 0.5, settings.returnAddressLine1);
        printAt(device, 0.5, settings.returnAddressLine2);
        printAt(device, 0.5, settings.returnAddressLine3);
    }
    device.setCurrentY(4.5);
    printAt(device, 10,
            trimRight(box(p, Field::FIRST_NAME)) + QLatin1Char(' ') + trimLeft(box(p, Field::LAST_NAME)));
    const QString company = box(p, Field::COMPANY);
    // A single character, such as a lone blank, counts as no company. Skipping the call leaves no
    // gap, as the address then takes that line.
    if (company.size() > 1)
        printAt(device, 10, company);
    printAt(device, 10, box(p, Field::ADDR));
    printAt(device, 10,
            trimRight(box(p, Field::CITY)) + QStringLiteral(", ") + box(p, Field::STATE) + QLatin1Char(' ') +
                box(p, Field::ZIP));
    device.EndDoc();
}

} // namespace tolva::print
