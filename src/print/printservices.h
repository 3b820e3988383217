#pragma once

#include "print/printdevice.h"

#include <QString>
#include <array>
#include <functional>

namespace tolva::print {

// The table of installed printer names behind the printer window: cells 1
// to PrinterCount hold the names in the service's order; cell 0 is never
// used, so it holds at most 10 names.
struct PrinterTable {
    static constexpr int kCells = 11;
    std::array<QString, kCells> PrinterNames;
    qint16 PrinterCount = 0;
};

// Fills the table from the device's installed printers (the first 10).
void ListPrinters(PrinterTable& table, const PrintDevice& device);

// Makes the first installed printer whose name is exactly PrinterNames[Y]
// current and beeps once; when none has that name any more (or Y is no
// filled cell), shows "PRINTER SELECTION ERROR:" + Y and leaves the current
// printer as it was. Returns whether a printer was made current.
bool listCLICK(PrinterTable& table, PrintDevice& device, int Y);

// The set-up step of every printout, in this order: an empty line in the
// font still in force, the unit, the size when it is 8 points or less, the
// typeface, the size, the weight.
void SetPrinterFont(PrintDevice& device, int scaleMode, const QString& fontName, double fontSize,
                    bool fontBold);

// Runs one printout on device: asks the device to prepare the job (a PDF
// file's name), runs it, then lets the device finish (the preview). A
// failure of the printing service is shown as "The printout could not be
// printed" + "\r" + the printer's name and the reason; the document is
// discarded unsent and the program goes on. A printout the user cancelled
// (PrintCancelled) is discarded the same way, without a message. Returns
// true when the printout ran to its end.
bool runPrintout(PrintDevice& device, const QString& dataFolder, const std::function<void()>& printout);

} // namespace tolva::print
