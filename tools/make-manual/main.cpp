// Builds the user's manual (manual.pdf) from the chapters in docs/manual: a title page with the
// version, a table of contents with page numbers, the chapters each on a new page, the pictures
// at print resolution and a page number on every page. Qt's own Markdown reader and PDF writer
// do the work, so the build needs nothing beyond Qt.
//
//   make-manual OUT.pdf MANUAL_DIR VERSION
//
// The chapters are the files "NN-*.md" of MANUAL_DIR, in the order of their names; pictures
// are referenced relative to MANUAL_DIR. A missing picture is reported and left blank.
#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kResolution = 300;    // dots per inch of the PDF's layout
constexpr int kMinPictureDpi = 150; // a picture is never printed coarser than this
constexpr double kFooterInches = 0.35;

struct Heading {
    int level;
    QString text;
    QTextBlock block;
};

void fail(const QString& message) {
    std::fprintf(stderr, "make-manual: %s\n", qPrintable(message));
}

// Markdown takes "<word" outside code as HTML, which swallows the text after it: such a line
// is refused, naming the file and line.
bool hasRawHtml(const QString& name, const QString& text) {
    static const QRegularExpression code("`[^`]*`");
    static const QRegularExpression tag("</?[A-Za-z]");
    const QStringList lines = text.split('\n');
    bool fenced = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().startsWith("```"))
            fenced = !fenced;
        if (fenced || line.startsWith("    "))
            continue;
        if (QString(line).remove(code).contains(tag)) {
            fail(QString("%1:%2: text in angle brackets is read as HTML; write it in backticks")
                     .arg(name)
                     .arg(i + 1));
            return true;
        }
    }
    return false;
}

QString readChapters(const QDir& dir, bool* ok) {
    QString all;
    const QStringList files = dir.entryList({"[0-9][0-9]-*.md"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        fail("no chapters (NN-*.md) in " + dir.path());
        *ok = false;
    }
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            fail("cannot read " + f.fileName());
            *ok = false;
            continue;
        }
        const QString text = QString::fromUtf8(f.readAll());
        if (hasRawHtml(name, text))
            *ok = false;
        all += text + "\n\n";
    }
    return all;
}

// Every picture loaded from the manual's folder and sized for print: as wide as the text at
// most, never coarser than kMinPictureDpi, and never taller than most of a page.
void placePictures(QTextDocument& doc, const QDir& dir, double textWidth, double pageHeight) {
    struct Place {
        int position, length;
        QTextImageFormat format;
    };
    std::vector<Place> places;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat())
                places.push_back({f.position(), f.length(), f.charFormat().toImageFormat()});
        }
    for (Place& p : places) {
        const QString name = p.format.name();
        const QImage image(dir.filePath(name));
        if (image.isNull()) {
            // Still a manual, so that the pictures can be taken with a built program; the
            // manual's test names the missing picture.
            fail("warning: picture missing or unreadable: " + dir.filePath(name));
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        double width = std::min(textWidth, image.width() * double(kResolution) / kMinPictureDpi);
        double height = width * image.height() / image.width();
        if (height > pageHeight * 0.62) {
            height = pageHeight * 0.62;
            width = height * image.width() / image.height();
        }
        // The layout scales image sizes from the screen's resolution to the printer's.
        const double screenDpi = QGuiApplication::primaryScreen()
                                     ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                                     : 96.0;
        const double toFormat = screenDpi / kResolution;
        p.format.setWidth(width * toFormat);
        p.format.setHeight(height * toFormat);
        QTextCursor c(&doc);
        c.setPosition(p.position);
        c.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        c.setCharFormat(p.format);
    }
}

// Each chapter starts on a new page; chapters and sections are listed in the contents.
std::vector<Heading> headings(QTextDocument& doc) {
    std::vector<Heading> out;
    bool first = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level < 1 || level > 2)
            continue;
        if (level == 1 && !first) {
            QTextCursor c(b);
            QTextBlockFormat f;
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.mergeBlockFormat(f);
        }
        first = first && level != 1;
        out.push_back({level, b.text().trimmed(), b});
    }
    return out;
}

int pageOf(QTextDocument& doc, const QTextBlock& b, double pageHeight) {
    return int(doc.documentLayout()->blockBoundingRect(b).top() / pageHeight);
}

QString contentsHtml(const std::vector<Heading>& list, const std::vector<int>& pages) {
    QString html = "<h1>Contents</h1><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">";
    for (size_t i = 0; i < list.size(); ++i) {
        const Heading& h = list[i];
        const QString page = pages.empty() ? QString("000") : QString::number(pages[i]);
        const QString text = h.text.toHtmlEscaped();
        if (h.level == 1)
            html += "<tr><td style=\"padding-top:8px\"><b>" + text +
                    "</b></td><td align=\"right\" style=\"padding-top:8px\"><b>" + page +
                    "</b></td></tr>";
        else
            html += "<tr><td style=\"padding-left:24px\">" + text + "</td><td align=\"right\">" +
                    page + "</td></tr>";
    }
    return html + "</table>";
}

void drawPages(QPainter& p, QTextDocument& doc, double pageHeight, int firstNumber,
               const QString& footer, QPdfWriter& writer, bool& firstPage) {
    const int count = doc.pageCount();
    const double footerTop = writer.height() - kFooterInches * kResolution * 0.6;
    for (int i = 0; i < count; ++i) {
        if (!firstPage)
            writer.newPage();
        firstPage = false;
        p.save();
        const QRectF clip(0, i * pageHeight, doc.pageSize().width(), pageHeight);
        p.translate(0, -i * pageHeight);
        p.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
        QFont f("DejaVu Sans");
        f.setPointSizeF(8);
        p.setFont(f);
        p.setPen(QColor(0x55, 0x5f, 0x6a));
        const QRectF band(0, footerTop, writer.width(), writer.height() - footerTop);
        p.drawLine(QPointF(0, footerTop), QPointF(writer.width(), footerTop));
        p.drawText(band, Qt::AlignLeft | Qt::AlignBottom, footer);
        p.drawText(band, Qt::AlignRight | Qt::AlignBottom, QString("Page %1").arg(firstNumber + i));
    }
}

void drawTitlePage(QPainter& p, QPdfWriter& writer, const QString& version) {
    const double w = writer.width(), h = writer.height();
    p.fillRect(QRectF(0, h * 0.18, w, h * 0.22), QColor(0x24, 0x36, 0x4a));
    QFont big("DejaVu Sans");
    big.setPointSizeF(40);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(0xe8, 0xee, 0xf4));
    p.drawText(QRectF(0, h * 0.18, w, h * 0.14), Qt::AlignCenter, "MERVO");
    QFont sub("DejaVu Sans");
    sub.setPointSizeF(16);
    p.setFont(sub);
    p.setPen(QColor(0xe0, 0x8a, 0x1e));
    p.drawText(QRectF(0, h * 0.30, w, h * 0.08), Qt::AlignCenter, "User's manual");
    p.setPen(QColor(0x24, 0x36, 0x4a));
    QFont body("DejaVu Sans");
    body.setPointSizeF(12);
    p.setFont(body);
    p.drawText(QRectF(0, h * 0.46, w, h * 0.05), Qt::AlignCenter, "Version " + version);
    p.drawText(QRectF(0, h * 0.51, w, h * 0.12), Qt::AlignCenter | Qt::TextWordWrap,
               "The companion program of the MERVO Lua framework\nfor Prepar3D with FSUIPC 6");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        fail("usage: make-manual OUT.pdf MANUAL_DIR VERSION");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    const QString version = QString::fromLocal8Bit(argv[3]);

    bool ok = true;
    const QString markdown = readChapters(dir, &ok);
    if (!ok)
        return 1;

    // Written beside the target and renamed at the end: a failed build leaves the old manual.
    const QString partial = out + ".part";
    QFile::remove(partial);
    {
        QPdfWriter writer(partial);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 18, 20, 16), QPageLayout::Millimeter));
        writer.setTitle("MERVO " + version + " - User's manual");
        writer.setCreator("MERVO make-manual");
        const double pageWidth = writer.width();
        const double pageHeight = writer.height() - kFooterInches * kResolution;

        QFont base("DejaVu Sans");
        base.setPointSizeF(10);
        // No ligatures: a reader searching the PDF for "file" must find it.
        base.setStyleStrategy(QFont::PreferNoShaping);
        const QString style = "h1 { color: #24364a; } h2 { color: #24364a; } "
                              "code { font-family: 'DejaVu Sans Mono'; }";

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDefaultFont(base);
        doc.setDefaultStyleSheet(style);
        doc.setDocumentMargin(0);
        doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        placePictures(doc, dir, pageWidth, pageHeight);
        const std::vector<Heading> list = headings(doc);
        doc.setPageSize(QSizeF(pageWidth, pageHeight));

        QTextDocument contents;
        contents.documentLayout()->setPaintDevice(&writer);
        contents.setDefaultFont(base);
        contents.setDocumentMargin(0);
        contents.setHtml(contentsHtml(list, {}));
        contents.setPageSize(QSizeF(pageWidth, pageHeight));
        const int contentsPages = contents.pageCount();
        // Page 1 is the title page, the contents follow, then the chapters.
        const int firstChapterPage = 2 + contentsPages;
        std::vector<int> pages;
        for (const Heading& h : list)
            pages.push_back(firstChapterPage + pageOf(doc, h.block, pageHeight));
        contents.setHtml(contentsHtml(list, pages));
        contents.setPageSize(QSizeF(pageWidth, pageHeight));

        QPainter p;
        if (!p.begin(&writer)) {
            fail("cannot write " + partial);
            return 1;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawTitlePage(p, writer, version);
        bool firstPage = false;
        const QString footer = "MERVO " + version + " - User's manual";
        drawPages(p, contents, pageHeight, 2, footer, writer, firstPage);
        drawPages(p, doc, pageHeight, firstChapterPage, footer, writer, firstPage);
        p.end();
    }
    QFile::remove(out);
    if (!QFile::rename(partial, out)) {
        fail("cannot write " + out);
        return 1;
    }
    return 0;
}
