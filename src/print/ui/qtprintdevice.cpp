/*
 * Turns a printout's calls into a printer job, a PDF or an on-screen preview. prepareJob settles
 * the output file when one is needed, beginDocument opens the output, beginPage and the draw calls
 * fill it, endDocument completes it, and finishJob shows a recorded preview. For the preview the
 * draw calls are only stored in m_preview, to be replayed by showPreview; otherwise they go
 * through m_renderer and m_writer to a spool file, a save file or the caller's stream. Failures
 * are thrown by fail, and abortDocument discards what was begun.
 */
#include "print/ui/qtprintdevice.h"

#include "base/error.h"
#include "base/ownfiles.h"
#include "base/prompter.h"
#include "base/ui/qtprompter.h"
#include "print/ui/cupsjob.h"
#include "print/ui/pagerenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

namespace tolva::print {

namespace {

const QString kFilePrompt = QStringLiteral("Enter filename for PDF file");

// The writer does not own out, which must stay open until the writer is gone. The resolution is
// set before any painting and must match the one given to PageRenderer, which turns centimetres
// into dots with it.
std::unique_ptr<QPdfWriter> pdfWriterOn(QIODevice* out) {
    auto writer = std::make_unique<QPdfWriter>(out);
    writer->setResolution(QtPrintDevice::kDotsPerInch);
    writer->setCreator(kProgramTitle);
    writer->setTitle(kProgramTitle);
    return writer;
}

// The margins of the layout, raised to the printer's minimum on each side.
QPageLayout withinPrinterMargins(QPageLayout layout, const QMarginsF& minimum) {
    // Each side takes the larger value: with a margin of 12, a minimum of 18 gives 18 and a
    // minimum of 9 leaves 12.
    const QMarginsF m = layout.margins(QPageLayout::Point);
    layout.setMargins(QMarginsF(std::max(m.left(), minimum.left()), std::max(m.top(), minimum.top()),
                                std::max(m.right(), minimum.right()),
                                std::max(m.bottom(), minimum.bottom())));
    return layout;
}

// The printer's own entry for a page size, matched by the sheet's size;
// null when the printer offers no such paper.
QPageSize offeredPageSize(const QPrinterInfo& printer, const QPageSize& wanted) {
    // The entry of that very name first: a printer may list one sheet
    // under several names (AnsiA before Letter).
    for (const QPageSize& size : printer.supportedPageSizes())
        if (size.key() == wanted.key())
            return size;
    for (const QPageSize& size : printer.supportedPageSizes())
        if (size.isEquivalentTo(wanted))
            return size;
    // Last resort, for sizes that differ by rounding: 595 x 842 points matches 594 x 841, but not
    // a sheet 612 wide. Width is compared with width, so a sheet listed the other way round does
    // not match. It comes after the exact passes so that a near match cannot win over a true one.
    const QSizeF want = wanted.size(QPageSize::Point);
    for (const QPageSize& size : printer.supportedPageSizes()) {
        const QSizeF have = size.size(QPageSize::Point);
        if (qAbs(have.width() - want.width()) < 1.5 && qAbs(have.height() - want.height()) < 1.5)
            return size;
    }
    // A default QPageSize is invalid, which is what beginPage tests for.
    return {};
}

} // namespace

QtPrintDevice::QtPrintDevice() {
    const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    // With no default printer the first installed one is taken; with none at all, value(0) gives a
    // null QPrinterInfo, which later code checks with isNull.
    m_printer = !fallback.isNull() ? fallback : all.value(0);
    // Must come before setStartPaper, because it fills m_printerDefault, whose orientation is read
    // there.
    setDestination(Destination::Printer);
    // The printer's own paper until a printout sets one.
    setStartPaper(0, m_printerDefault.orientation() == QPageLayout::Landscape ? paper::kLandscape
                                                                              : paper::kPortrait);
}

QtPrintDevice::~QtPrintDevice() {
    abortDocument();
}

QStringList QtPrintDevice::installedPrinters() const {
    return QPrinterInfo::availablePrinterNames();
}

// An index outside the current list returns false and leaves both the printer and the destination
// as they were.
bool QtPrintDevice::makeCurrent(int index) {
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    if (index < 0 || index >= all.size())
        return false;
    m_printer = all[index];
    setDestination(Destination::Printer);
    return true;
}

void QtPrintDevice::choosePdfFile() {
    setDestination(Destination::PdfFile);
}
void QtPrintDevice::choosePreview() {
    setDestination(Destination::Preview);
}

void QtPrintDevice::setPdfStream(QIODevice* out) {
    m_stream = out;
    setDestination(Destination::PdfStream);
}

void QtPrintDevice::setDestination(Destination d) {
    m_destination = d;
    // Letter without margins stands in wherever there is no printer to ask, so paper code 0 means
    // Letter for PDF and preview output.
    m_printerDefault = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    if (d == Destination::Printer && !m_printer.isNull())
        m_printerDefault = QPrinter(m_printer, QPrinter::HighResolution).pageLayout();
    // Every document is drawn as PDF at one resolution (a printer's job goes
    // to the service as PDF too), so the fonts are measured at it.
    if (!m_metrics)
        m_metrics = std::make_unique<ResolutionMetrics>(kDotsPerInch);
}

// For PDF output the name is the generic entry until a file has been opened once, then the path of
// the latest one. m_pdfFile survives a change of destination, so the path shows again when PDF
// output is chosen later.
QString QtPrintDevice::currentPrinterName() const {
    switch (m_destination) {
    case Destination::Printer:
        return m_printer.isNull() ? QStringLiteral("No printer") : m_printer.printerName();
    case Destination::PdfFile:
        return m_pdfFile.isEmpty() ? kPdfFileEntry : m_pdfFile;
    case Destination::Preview:
        return kPreviewEntry;
    case Destination::PdfStream:
        return kPdfFileEntry;
    }
    return {};
}

// Asks until a file can be opened for writing; cancelling or leaving the box empty returns false
// and the job should not go on. The other destinations need no question and return true at once.
bool QtPrintDevice::prepareJob(const QString& dataFolder) {
    m_previewReady = false;
    // Dropping a QSaveFile that was never committed discards its partial data, so nothing from an
    // earlier job carries over.
    m_file.reset();
    if (m_destination != Destination::PdfFile)
        return true;
    QString prompt = kFilePrompt;
    for (;;) {
        const std::optional<QString> answer = prompter().inputBox(prompt, kProgramTitle);
        if (!answer || answer->trimmed().isEmpty())
            return false;
        QString name = answer->trimmed();
        // Only the last path component is searched for a dot: "v1.2/list" becomes "v1.2/list.pdf",
        // while "list.txt" keeps its own ending. A relative name is then resolved against the data
        // folder, and an absolute one stays where it points.
        if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
            name += QStringLiteral(".pdf");
        const QString path = QDir::cleanPath(QDir(dataFolder).absoluteFilePath(name));
        auto file = std::make_unique<QSaveFile>(path);
        // The open is tried last, so a folder or one of the program's own files is turned down
        // before anything is created on disk.
        if (!QFileInfo(path).isDir() && !isProgramFile(path, dataFolder) &&
            file->open(QIODevice::WriteOnly)) {
            m_file = std::move(file);
            m_pdfFile = path;
            return true;
        }
        prompt = QStringLiteral("Bad file name") + QLatin1Char('\r') + kFilePrompt;
    }
}

void QtPrintDevice::finishJob() {
    if (m_previewReady) {
        // Cleared before the dialog runs its own event loop, so a call to finishJob from within it
        // does not open a second preview.
        m_previewReady = false;
        showPreview();
    }
}

void QtPrintDevice::fail(const QString& reason) {
    throw Error(Error::Code::Io, reason);
}

// Only a real printer has minimum margins to respect; PDF and preview pages keep kMarginPoints on
// each side.
QPageLayout QtPrintDevice::layoutFor(int paperCode, int orientation) const {
    const QPageLayout layout = pageLayoutFor(paperCode, orientation, m_printerDefault, kMarginPoints);
    if (m_destination != Destination::Printer)
        return layout;
    return withinPrinterMargins(layout, m_printerDefault.minimumMargins());
}

QPointF QtPrintDevice::printableOffset(int paperCode, int orientation) {
    // The factor turns points into centimetres, 72 points being 2.54 cm: a margin of 12 points
    // gives an offset of about 0.42 cm.
    return layoutFor(paperCode, orientation).paintRect(QPageLayout::Point).topLeft() * (2.54 / 72);
}

void QtPrintDevice::drawRule(double x1, double y1, double x2, double y2) {
    if (m_destination == Destination::Preview) {
        // last() needs a page in the list, so beginPage must have run first.
        m_preview.pages.last().lines.append({x1, y1, x2, y2});
        return;
    }
    m_renderer->drawLine(x1, y1, x2, y2);
}

QSizeF QtPrintDevice::printableSize(int paperCode, int orientation) {
    // For example, Letter upright with 12-point margins leaves 588 x 768 points, about 20.74 x
    // 27.09 cm.
    const QRectF area = layoutFor(paperCode, orientation).paintRect(QPageLayout::Point);
    return area.size() * (2.54 / 72);
}

// Clears what an earlier document left behind, renderer before writer before spool, since each one
// uses the next. m_file is kept, because prepareJob has already opened it for this document.
void QtPrintDevice::beginDocument() {
    m_renderer.reset();
    m_writer.reset();
    m_spool.reset();
    m_jobPaper.reset();
    QIODevice* out = nullptr;
    switch (m_destination) {
    case Destination::Preview:
        m_preview = RecordedDocument();
        return;
    case Destination::Printer:
        if (m_printer.isNull())
            fail(QStringLiteral("no printer is installed"));
        if (QPrinterInfo::printerInfo(m_printer.printerName()).isNull())
            fail(QStringLiteral("the printer is no longer installed"));
        // Spooled to a file of our own and handed on only when whole, so a
        // printout that fails half-way sends nothing.
        m_spool =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tolva-job-XXXXXX.pdf"));
        if (!m_spool->open())
            fail(QStringLiteral("no room for the print job (%1)").arg(m_spool->errorString()));
        out = m_spool.get();
        break;
    case Destination::PdfFile:
        out = m_file.get();
        break;
    case Destination::PdfStream:
        out = m_stream;
        break;
    }
    // Reached for PDF output when prepareJob has not opened a file. endDocument gives the file up,
    // so each PDF document needs a prepareJob of its own.
    if (!out)
        fail(QStringLiteral("no file to write the PDF to"));
    m_writer = pdfWriterOn(out);
    m_renderer = std::make_unique<PageRenderer>(*m_writer, kDotsPerInch);
}

void QtPrintDevice::beginPage(int paperCode, int orientation) {
    if (m_destination == Destination::Preview) {
        m_preview.pages.append({paperCode, orientation, printableSize(paperCode, orientation), {}, {}});
        return;
    }
    const QPageLayout layout = layoutFor(paperCode, orientation);
    if (m_destination == Destination::Printer && !m_jobPaper) {
        // The job asks for the first page's paper; one the printer does not
        // have is refused here, before anything is drawn, rather than
        // scaled by the printer onto whatever it has.
        const QPageSize offered = offeredPageSize(m_printer, layout.pageSize());
        if (!offered.isValid())
            fail(QStringLiteral("the printer has no %1 paper").arg(layout.pageSize().name()));
        // Set once per document, so later pages neither repeat the check nor change the paper the
        // job asks for.
        m_jobPaper = JobPaper{offered.key(), layout.orientation() == QPageLayout::Landscape};
    }
    if (!m_renderer->beginPage(layout))
        fail(QStringLiteral("the page could not be begun"));
}

void QtPrintDevice::drawText(double x, double y, const QString& text, const PrintFont& font,
                             double maxWidth) {
    if (m_destination == Destination::Preview) {
        m_preview.pages.last().texts.append({x, y, text, font, false, maxWidth});
        return;
    }
    m_renderer->drawText(x, y, text, font, maxWidth);
}

void QtPrintDevice::endDocument() {
    switch (m_destination) {
    case Destination::Preview:
        m_preview.ended = true;
        m_previewReady = true;
        return;
    case Destination::Printer: {
        // Painting has to end while the writer still exists, and the renderer goes before the
        // writer it draws on. Only then is the spool flushed and checked, so that buffered data
        // which does not fit on the disk is noticed.
        const bool drawn = m_renderer->end();
        m_renderer.reset();
        m_writer.reset();
        const bool written = drawn && m_spool->flush() && m_spool->error() == QFileDevice::NoError;
        // Held by a local from here on, so the temporary file is removed on each way out,
        // including the throws below. That also means it is deleted as soon as submitPdfJob has
        // returned.
        std::unique_ptr<QTemporaryFile> spool = std::move(m_spool);
        if (!written)
            fail(QStringLiteral("the print job could not be written (%1)").arg(spool->errorString()));
        spool->close();
        // Looked up again because the printer may have been removed while the pages were being
        // drawn.
        if (QPrinterInfo::printerInfo(m_printer.printerName()).isNull())
            fail(QStringLiteral("the printer is no longer installed"));
        m_lastJob = submitPdfJob(m_printer.printerName(), spool->fileName(), kProgramTitle,
                                 m_jobPaper.value_or(JobPaper{m_printerDefault.pageSize().key(), false}));
        return;
    }
    case Destination::PdfFile: {
        const bool drawn = m_renderer->end();
        m_renderer.reset();
        m_writer.reset();
        // The file replaces an old one only when every byte of it was written:
        // a short write (a full disk) shows in the file's error even where
        // the commit would go ahead.
        const bool written = drawn && m_file->flush() && m_file->error() == QFileDevice::NoError;
        // The PDF writer gives no reason of its own for a short write.
        QString reason = QStringLiteral("not all of it could be written; is the disk full?");
        if (!written)
            m_file->cancelWriting();
        // commit is what puts the new file in place of the old one. If it fails after a complete
        // write, the file's own error text replaces the prepared reason, and it has to be read
        // before m_file is reset.
        const bool ok = written && m_file->commit();
        if (written && !ok)
            reason = m_file->errorString();
        m_file.reset();
        if (!ok)
            fail(QStringLiteral("the file could not be written (%1)").arg(reason));
        return;
    }
    case Destination::PdfStream:
        // The stream belongs to the caller, so it is neither closed nor released here.
        m_renderer->end();
        m_renderer.reset();
        m_writer.reset();
        return;
    }
}

// Also called by the destructor, so it must work with no document in progress, where the resets do
// nothing. Clearing m_previewReady keeps finishJob from showing an abandoned preview.
void QtPrintDevice::abortDocument() {
    m_renderer.reset();
    m_writer.reset();
    m_spool.reset(); // the spooled job is removed unsent
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset(); // the partial file beside the destination goes with it
    }
    m_preview = RecordedDocument();
    m_previewReady = false;
}

void QtPrintDevice::showPreview() {
    // A copy, so the pages stay fixed while the dialog runs, even if m_preview is cleared or
    // refilled meanwhile.
    const RecordedDocument document = m_preview;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(kProgramTitle + QStringLiteral(" - ") + kPreviewEntry);
    // The dialog asks for painting again whenever its settings change, so each request replays the
    // whole record with a new renderer. Positions are in centimetres, which lets the target's own
    // resolution be used instead of kDotsPerInch. The target's current layout is the fallback, so
    // pages with paper code 0 follow its page size.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        PageRenderer renderer(*target, target->resolution());
        for (const RecordedPage& page : document.pages) {
            renderer.beginPage(
                pageLayoutFor(page.paperSize, page.orientation, target->pageLayout(), kMarginPoints));
            for (const RecordedText& t : page.texts)
                renderer.drawText(t.x, t.y, t.text, t.font, t.room);
            for (const RecordedLine& l : page.lines)
                renderer.drawLine(l.x1, l.y1, l.x2, l.y2);
        }
        renderer.end();
    });
    // Called once the painting is connected and before exec, which blocks until the dialog is
    // closed.
    if (onPreview)
        onPreview(dialog);
    dialog.exec();
}

} // namespace tolva::print
