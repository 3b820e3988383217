#pragma once

// Reads a PDF back with poppler's tools (pdftotext -bbox), as a user's PDF
// viewer would: the pages with their sizes and every word with its box, in
// points from the top-left corner of the sheet.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace tolva::test {

struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct PdfPage {
    double width = 0, height = 0;
    QList<PdfWord> words;
    QStringList texts() const {
        QStringList out;
        for (const auto& w : words)
            out << w.text;
        return out;
    }
};

// The pages of the PDF at path; empty when poppler cannot read it (the
// error goes to *error).
inline QList<PdfPage> readPdf(const QString& path, QString* error = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext: ") + QString::fromLocal8Bit(p.readAllStandardError()) +
                     p.errorString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(QString::fromLatin1(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfPage> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.append({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
            continue;
        }
        if (pages.isEmpty())
            continue;
        QString word = m.captured(7);
        word.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        pages.last().words.append({word, m.captured(3).toDouble(), m.captured(4).toDouble(),
                                   m.captured(5).toDouble(), m.captured(6).toDouble()});
    }
    return pages;
}

inline double cmToPoints(double cm) {
    return cm / 2.54 * 72;
}

} // namespace tolva::test
