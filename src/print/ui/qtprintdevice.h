#pragma once

#include "print/fontmetrics.h"
#include "print/printdevice.h"
#include "print/recordingdevice.h"
#include "print/ui/cupsjob.h"

#include <QPageLayout>
#include <QPrinterInfo>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QSaveFile;
class QTemporaryFile;

namespace tolva::print {

class PageRenderer;

// The print device of the running program, over Qt's printing. Its output
// goes to one of:
// - an installed printer, from QPrinterInfo in the service's order (the
//   system's default printer at start);
// - "PDF file": each printout asks for a file name with the input box and
//   writes a PDF there, beside the old file first and renamed over it only
//   when it is whole;
// - "Preview on screen": each printout opens Qt's print preview of its
//   pages, from which the user can print anywhere;
// - a PDF stream given by the caller (tests, the benchmark).
// Pages are laid out 1/6 inch in from the sheet's edges (or the printer's
// own minimum margins when larger); fonts are measured at the output's
// resolution, so what the printouts compute is what lands on paper.
class QtPrintDevice : public PrintDevice {
public:
    enum class Destination { Printer, PdfFile, Preview, PdfStream };
    static inline const QString kPdfFileEntry = QStringLiteral("PDF file");
    static inline const QString kPreviewEntry = QStringLiteral("Preview on screen");
    static constexpr int kDotsPerInch = 1200;
    static constexpr double kMarginPoints = 12; // 1/6 inch

    QtPrintDevice();
    ~QtPrintDevice() override;

    QStringList installedPrinters() const override;
    bool makeCurrent(int index) override;
    QString currentPrinterName() const override;

    void choosePdfFile();
    void choosePreview();
    // Every document from now on goes as PDF to out (not owned), until
    // another destination is chosen.
    void setPdfStream(QIODevice* out);
    Destination destination() const { return m_destination; }
    // The file the last PDF-file printout wrote (or was about to).
    QString pdfFileName() const { return m_pdfFile; }
    // The printing service's number of the last job handed to a printer.
    int lastJobId() const { return m_lastJob; }

    // The preview calls this with its dialog before it runs it (tests close
    // it from here); unset, the dialog simply runs.
    std::function<void(QPrintPreviewDialog&)> onPreview;

    bool prepareJob(const QString& dataFolder) override;
    void finishJob() override;

protected:
    TextMetrics metrics(const PrintFont& font) override { return m_metrics->metrics(font); }
    double textWidth(const PrintFont& font, const QString& text) override {
        return m_metrics->textWidth(font, text);
    }
    QSizeF printableSize(int paperCode, int orientation) override;
    void beginDocument() override;
    void beginPage(int paperCode, int orientation) override;
    void drawText(double x, double y, const QString& text, const PrintFont& font, double maxWidth) override;
    void drawRule(double x1, double y1, double x2, double y2) override;
    QPointF printableOffset(int paperCode, int orientation) override;
    void endDocument() override;
    void abortDocument() override;

private:
    QPageLayout layoutFor(int paperCode, int orientation) const;
    void setDestination(Destination d);
    [[noreturn]] void fail(const QString& reason);
    void showPreview();

    Destination m_destination = Destination::Printer;
    QPrinterInfo m_printer;
    QPageLayout m_printerDefault; // the current printer's own page and margins
    QIODevice* m_stream = nullptr;
    QString m_pdfFile;
    int m_lastJob = 0;
    std::unique_ptr<ResolutionMetrics> m_metrics;

    // The document being made.
    std::unique_ptr<QTemporaryFile> m_spool; // a printer's job, until it is whole
    std::optional<JobPaper> m_jobPaper;      // the paper the job asks for
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPagedPaintDevice> m_writer; // a QPdfWriter
    std::unique_ptr<PageRenderer> m_renderer;
    RecordedDocument m_preview; // pages kept for the preview
    bool m_previewReady = false;
};

} // namespace tolva::print
