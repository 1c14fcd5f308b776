#include "authoring/WordSheet.h"
#include "authoring/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "scrambler/LibraryFiles.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <thread>
#include <vector>

namespace lexivox::authoring {

namespace {

constexpr int kResolution = 300; // dots per inch of the page's coordinates

struct SheetUnit
{
    const ContentBook *book;
    const ContentUnit *unit;
    int pages;
};

// The window's font for `control`, at `points`.
QFont fontOf(const char *control, study_window::FontSpec fallback, double points)
{
    const study_window::ControlSpec *spec = study_window::findControl(QString::fromLatin1(control));
    QFont font = study_window::windowFont(spec ? spec->font : fallback);
    font.setPointSizeF(points);
    return font;
}

// Whether a character is drawn in the Chinese face: Han characters, CJK
// punctuation and full-width forms. Everything else (Latin letters, digits,
// blanks, ASCII punctuation) is drawn in the Latin face.
bool isChineseCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return c.script() == QChar::Script_Han || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF) ||
           (u >= 0x2E80 && u <= 0x2FDF) || c.isSurrogate();
}

// The two faces of the sheet's texts, as in the window: Latin text in the
// Latin face, Chinese in the Chinese one.
struct Faces
{
    QFont latin;
    QFont chinese;
};

// A text cut into runs of one face each.
struct Run
{
    QString text;
    bool chinese = false;
};

std::vector<Run> runsOf(const QString &text)
{
    std::vector<Run> runs;
    for (const QChar c : text) {
        const bool chinese = isChineseCharacter(c);
        if (runs.empty() || runs.back().chinese != chinese)
            runs.push_back({QString(), chinese});
        runs.back().text += c;
    }
    return runs;
}

double widthOf(const std::vector<Run> &runs, const QFontMetricsF &latin, const QFontMetricsF &chinese)
{
    double width = 0;
    for (const Run &run : runs)
        width += (run.chinese ? chinese : latin).horizontalAdvance(run.text);
    return width;
}

// Draws `text` centred in `box`, each run in its face, at the largest size
// from `points` down to `smallest` at which it fits; at the smallest, the
// text is cut off with an ellipsis.
void drawFitted(QPainter &painter, Faces faces, double points, double smallest, const QRectF &box, const QString &text)
{
    double size = points;
    for (;; size -= 1.0) {
        size = std::max(size, smallest);
        faces.latin.setPointSizeF(size);
        faces.chinese.setPointSizeF(size);
        const QFontMetricsF latin(faces.latin, painter.device());
        const QFontMetricsF chinese(faces.chinese, painter.device());
        if (widthOf(runsOf(text), latin, chinese) <= box.width() || size <= smallest)
            break;
    }
    const QFontMetricsF latin(faces.latin, painter.device());
    const QFontMetricsF chinese(faces.chinese, painter.device());
    std::vector<Run> runs = runsOf(text);
    if (widthOf(runs, latin, chinese) > box.width()) {
        // Characters off the end until what is left and the ellipsis fit.
        QString shown = text;
        const QString ellipsis(QChar(0x2026));
        while (!shown.isEmpty() && widthOf(runsOf(shown + ellipsis), latin, chinese) > box.width())
            shown.chop(1);
        runs = runsOf(shown + ellipsis);
    }
    const double width = widthOf(runs, latin, chinese);
    double ascent = 0;
    double descent = 0;
    for (const Run &run : runs) {
        const QFontMetricsF &metrics = run.chinese ? chinese : latin;
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    double x = box.center().x() - width / 2;
    const double baseline = box.center().y() + (ascent - descent) / 2;
    for (const Run &run : runs) {
        painter.setFont(run.chinese ? faces.chinese : faces.latin);
        painter.drawText(QPointF(x, baseline), run.text);
        x += (run.chinese ? chinese : latin).horizontalAdvance(run.text);
    }
}

// The units the sheet prints, each with its number of pages.
Result<std::vector<SheetUnit>> sheetUnits(const LibraryContent &content, const SheetOptions &options)
{
    const int bookCount = int(content.books.size());
    if (options.unit > 0 && options.book <= 0)
        return Error{ToolErrorKind::BadSource, tr("--unit needs --book")};
    if (options.book > bookCount || options.book < 0)
        return Error{ToolErrorKind::BadSource,
                     tr("there is no book %1; the library has %2").arg(options.book).arg(bookCount)};
    std::vector<SheetUnit> units;
    for (int b = 0; b < bookCount; ++b) {
        if (options.book > 0 && b + 1 != options.book)
            continue;
        const ContentBook &book = content.books[std::size_t(b)];
        const int unitCount = int(book.units.size());
        if (options.unit > unitCount || options.unit < 0)
            return Error{ToolErrorKind::BadSource, tr("book %1 %2 has no unit %3; it has %4")
                                                   .arg(b + 1)
                                                   .arg(quotedText(book.name))
                                                   .arg(options.unit)
                                                   .arg(unitCount)};
        for (int u = 0; u < unitCount; ++u) {
            if (options.unit > 0 && u + 1 != options.unit)
                continue;
            const ContentUnit &unit = book.units[std::size_t(u)];
            const int words = int(unit.words.size());
            units.push_back({&book, &unit, std::max(1, (words + kWordsPerPage - 1) / kWordsPerPage)});
        }
    }
    if (units.empty())
        return Error{ToolErrorKind::BadSource, tr("the library has no units to print")};
    return units;
}

// Where everything stands on a page, and the faces it is drawn in.
struct SheetLayout
{
    QRectF page;
    double headerHeight = 0;
    double footerHeight = 0;
    QRectF grid;
    double cellWidth = 0;
    double cellHeight = 0;
    double pad = 0;
    QPen frame;
    Faces faces;
    QFont footer;
};

SheetLayout sheetLayout(const QPdfWriter &writer)
{
    SheetLayout layout;
    // The window's fonts, smaller: the English of LabelEnglish, the Chinese of
    // LabelChinese; Latin text in the one, Chinese in the other, wherever it stands.
    layout.faces = {fontOf("LabelEnglish", {study_window::kArialFamily, 60}, 22),
                    fontOf("LabelChinese", {study_window::kKaiFamily, 42}, 20)};
    layout.footer = study_window::windowFont(study_window::kWindowFont);
    layout.footer.setPointSizeF(9);

    const QRectF page(QPointF(0, 0), QSizeF(writer.pageLayout().paintRectPixels(kResolution).size()));
    layout.page = page;
    layout.headerHeight = page.height() * 0.06;
    layout.footerHeight = page.height() * 0.035;
    layout.grid = QRectF(page.left(), page.top() + layout.headerHeight, page.width(),
                         page.height() - layout.headerHeight - layout.footerHeight);
    layout.cellWidth = layout.grid.width() / kSheetColumns;
    layout.cellHeight = layout.grid.height() / kSheetRows;
    layout.pad = layout.cellWidth * 0.05;
    layout.frame = QPen(QColor(190, 190, 190), kResolution / 150.0);
    return layout;
}

// One word's cell: a frame, the picture above, the English and the Chinese below.
void drawWord(QPainter &painter, const SheetLayout &layout, const QRectF &cell, const ContentWord &word,
              const PictureSource &pictures)
{
    const double pad = layout.pad;
    painter.setPen(layout.frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(pad / 4, pad / 4, -pad / 4, -pad / 4));

    const QRectF pictureBox(cell.left() + pad, cell.top() + pad, cell.width() - 2 * pad, cell.height() * 0.62 - pad);
    const QImage picture = pictures ? pictures(word.english) : QImage();
    if (!picture.isNull()) {
        const QSizeF fitted = QSizeF(picture.size()).scaled(pictureBox.size(), Qt::KeepAspectRatio);
        const QRectF target(pictureBox.center().x() - fitted.width() / 2, pictureBox.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.drawImage(target, picture);
    }
    painter.setPen(Qt::black);
    const double textTop = cell.top() + cell.height() * 0.62;
    drawFitted(painter, layout.faces, 22, 8,
               QRectF(cell.left() + pad, textTop, cell.width() - 2 * pad, cell.height() * 0.19), word.english);
    drawFitted(painter, layout.faces, 20, 8,
               QRectF(cell.left() + pad, textTop + cell.height() * 0.19, cell.width() - 2 * pad, cell.height() * 0.16),
               word.chinese);
}

// Page `part` of a unit's pages: its caption, its words, the page number of `total`.
void drawPage(QPainter &painter, const SheetLayout &layout, const SheetUnit &sheet, int part, int pageNumber, int total,
              const PictureSource &pictures)
{
    const QRectF &page = layout.page;
    painter.setPen(Qt::black);
    QString title = sheet.book->name + QStringLiteral("  ·  ") + sheet.unit->caption;
    if (sheet.pages > 1)
        title += QStringLiteral("  (%1/%2)").arg(part + 1).arg(sheet.pages);
    drawFitted(painter, layout.faces, 16, 8, QRectF(page.left(), page.top(), page.width(), layout.headerHeight * 0.8),
               title);

    const std::size_t first = std::size_t(part * kWordsPerPage);
    const std::size_t last = std::min(sheet.unit->words.size(), first + kWordsPerPage);
    for (std::size_t i = first; i < last; ++i) {
        const int slot = int(i - first);
        const QRectF cell(layout.grid.left() + (slot % kSheetColumns) * layout.cellWidth,
                          layout.grid.top() + (slot / kSheetColumns) * layout.cellHeight, layout.cellWidth,
                          layout.cellHeight);
        drawWord(painter, layout, cell, sheet.unit->words[i], pictures);
    }
    painter.setPen(Qt::black);
    painter.setFont(layout.footer);
    painter.drawText(QRectF(page.left(), page.bottom() - layout.footerHeight, page.width(), layout.footerHeight),
                     Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("%1 / %2").arg(pageNumber).arg(total));
}

// The pictures of a sheet's words, looked for on a thread of its own while
// the sheet is set up; path() waits for the search to end.
class PicturesFound
{
public:
    PicturesFound(const scrambler::LibraryFiles &files, QStringList english)
        : m_files(files), m_english(std::move(english)),
          m_thread([this] { m_paths = m_files.findWordPictures(m_english); })
    {
    }

    QString path(const QString &english)
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_paths.value(english);
    }

private:
    const scrambler::LibraryFiles &m_files;
    const QStringList m_english;
    QHash<QString, QString> m_paths;
    std::jthread m_thread; // last: it starts once the rest is there, and is joined first
};

} // namespace

Result<int> writeWordSheet(const LibraryContent &content, const PictureSource &pictures, const SheetOptions &options,
                           const QString &pdfPath)
{
    const Result<std::vector<SheetUnit>> selected = sheetUnits(content, options);
    if (!selected)
        return selected.error();
    const std::vector<SheetUnit> &units = selected.value();
    int total = 0;
    for (const SheetUnit &unit : units)
        total += unit.pages;

    QPdfWriter writer(pdfPath);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setResolution(kResolution);
    writer.setCreator(QStringLiteral("Lexivox"));
    writer.setTitle(content.settings.caption.isEmpty() ? tr("Word sheet") : content.settings.caption);
    QPainter painter;
    if (!painter.begin(&writer))
        return Error{ErrorKind::WriteFailed, tr("cannot write %1").arg(shown(pdfPath))};
    const SheetLayout layout = sheetLayout(writer);
    int pageNumber = 0;
    for (const SheetUnit &sheet : units) {
        for (int part = 0; part < sheet.pages; ++part) {
            if (pageNumber > 0)
                writer.newPage();
            ++pageNumber;
            drawPage(painter, layout, sheet, part, pageNumber, total, pictures);
        }
    }
    if (!painter.end())
        return Error{ErrorKind::WriteFailed, tr("cannot write %1").arg(shown(pdfPath))};
    return pageNumber;
}

Result<int> writeLibrarySheet(const QString &libraryFolder, const QString &password, int jet3CodePage,
                              const SheetOptions &options, const QString &pdfPath, CheckReport &report)
{
    // Only the part printed is read: a unit's sheet reads that unit's words alone.
    const LibraryReading reading =
        readLibrary(libraryFolder, password, jet3CodePage, report, LibraryPart{options.book, options.unit, 0, false});
    if (!reading.opened || report.hasErrors())
        return Error{ErrorKind::BadData, tr("%1 cannot be read as a library").arg(shown(libraryFolder))};
    const scrambler::LibraryFiles files(libraryFolder);
    // The pictures of the words printed are found together, in one pass over
    // the picture folder, which may hold the pictures of 100,000 words.
    QStringList texts;
    for (const ContentBook &book : reading.content.books) {
        for (const ContentUnit &unit : book.units) {
            for (const ContentWord &word : unit.words)
                texts.append(word.english);
        }
    }
    PicturesFound found(files, std::move(texts));
    const PictureSource pictures = [&found](const QString &english) {
        if (!scrambler::isSafeMediaName(english))
            return QImage();
        const QString path = found.path(english);
        if (path.isEmpty())
            return QImage();
        Result<ClearFile> clear = readClear(path);
        if (!clear)
            return QImage();
        QByteArray bytes = std::move(clear).value().bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return reader.read();
    };
    return writeWordSheet(reading.content, pictures, options, pdfPath);
}

} // namespace lexivox::authoring
