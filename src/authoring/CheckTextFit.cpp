#include "authoring/CheckTextFit.h"
#include "authoring/Translate.h"

#include "authoring/OnCores.h"

#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRectF>

#include <cmath>
#include <optional>

namespace lexivox::authoring {

namespace {

using study_window::ControlContent;
using study_window::ControlSpec;

// A combo box shows its text beside the drop-down button, inside its frame.
constexpr int kComboChromePixels = 24;

// What is left between a text and its control's edge at the smallest zoom
// before the check warns: fonts are drawn at other sizes on other screens.
constexpr double kNearMissShare = 0.05;

struct Measure
{
    const ControlSpec *control = nullptr;
    QFontMetricsF metrics;
    QRect box; // pixels
    // The font's, taken once: each asks the font database, behind one lock
    // that every measuring thread shares.
    double lineSpacing = 0;
    double ascent = 0;
};

// A control's measure at the window's zoom.
std::optional<Measure> measureFor(ControlContent content, double zoom)
{
    for (const ControlSpec &control : study_window::windowControls()) {
        if (control.content == content) {
            const QFontMetricsF metrics(study_window::windowFont(control.font, zoom));
            return Measure{&control, metrics, study_window::twipsToPixels(control.twips, zoom), metrics.lineSpacing(),
                           metrics.ascent()};
        }
    }
    return std::nullopt;
}

// How a text lies in its control, laid out once for every question asked of
// it: a list's field is one line as wide as the text; a label's text takes
// the lines it wraps to, whose ink ends `inkBelow` under the last baseline.
struct Laid
{
    QRectF needed;
    int lines = 1;
    double inkBelow = 0; // for more than one line
};

Laid layOut(const Measure &measure, const QString &text)
{
    const ControlSpec &control = *measure.control;
    if (control.kind == study_window::ControlKind::ComboBox)
        return {QRectF(0, 0, measure.metrics.horizontalAdvance(text), measure.lineSpacing), 1, 0};
    const int flags = int(control.alignment) | (control.wordWrap ? int(Qt::TextWordWrap) : 0);
    Laid laid;
    laid.needed = measure.metrics.boundingRect(QRectF(measure.box), flags, text);
    laid.lines = std::max(1, int(std::lround(laid.needed.height() / measure.lineSpacing)));
    if (laid.lines > 1)
        laid.inkBelow = std::max(0.0, measure.metrics.tightBoundingRect(text).bottom());
    return laid;
}

// The room a text takes in its control, and the room there is: across for
// a single line or a list's field, down for a text that wraps.
struct Room
{
    double taken = 0;
    double there = 0;
    bool across = true;
};

Room roomOf(const Measure &measure, const Laid &laid)
{
    if (measure.control->kind == study_window::ControlKind::ComboBox)
        return {laid.needed.width(), double(measure.box.width() - kComboChromePixels), true};
    if (laid.lines == 1)
        return {laid.needed.width(), double(measure.box.width()), true};
    return {(laid.lines - 1) * measure.lineSpacing + measure.ascent + laid.inkBelow, double(measure.box.height()),
            false};
}

// Why `text`, which fits, comes close to its control's edge at the smallest
// zoom, or an empty string.
QString nearMiss(const Measure &smallest, const QString &text, const Laid &laid)
{
    if (text.isEmpty())
        return {};
    const Room room = roomOf(smallest, laid);
    if (room.taken <= (1.0 - kNearMissShare) * room.there)
        return {};
    return (room.across ? tr("is %1 pixels wide in %2, which is %3 pixels wide at the window's smallest zoom: it "
                             "comes within 5 % of the edge, and a screen that draws it a little larger cuts it off")
                        : tr("is %1 pixels high in %2, which is %3 pixels high at the window's smallest zoom: it "
                             "comes within 5 % of the edge, and a screen that draws it a little larger cuts it off"))
        .arg(std::ceil(room.taken))
        .arg(QString(smallest.control->name))
        .arg(room.there);
}

// Why `text` does not fit, or an empty string.
QString misfit(const Measure &measure, const QString &text, const Laid &laid)
{
    if (text.isEmpty())
        return {};
    const ControlSpec &control = *measure.control;
    const QString name = QString(control.name);
    if (control.kind == study_window::ControlKind::ComboBox) {
        const double width = laid.needed.width();
        const int room = measure.box.width() - kComboChromePixels;
        if (width > room)
            return tr("is %1 pixels wide in %2, which shows about %3: its end is cut off")
                .arg(std::ceil(width))
                .arg(name)
                .arg(room);
        return {};
    }
    const double lineHeight = measure.lineSpacing;
    const int lines = laid.lines;
    // The label draws its lines from the top; what counts is where the ink of
    // the last line ends, not the line's full height with its leading. (A
    // single line is drawn with its ink inside the label, moved up as far as
    // it takes: its height is the font's, the same for every word.)
    const double inkBottom = (lines - 1) * lineHeight + measure.ascent + laid.inkBelow;
    if (lines > 1 && inkBottom > measure.box.height() + 0.5) {
        // Lines 1..firstCut show whole.
        int firstCut = 1;
        while (firstCut < lines && (firstCut * lineHeight + measure.ascent + laid.inkBelow) <= measure.box.height())
            ++firstCut;
        return tr("wraps to %1 lines in %2, which is %3 pixels high: line %4 is cut off")
            .arg(lines)
            .arg(name)
            .arg(measure.box.height())
            .arg(firstCut + 1);
    }
    if (laid.needed.width() > measure.box.width() + 0.5)
        return tr("is %1 pixels wide in %2, which is %3 pixels wide: it is cut off at the sides")
            .arg(std::ceil(laid.needed.width()))
            .arg(name)
            .arg(measure.box.width());
    return {};
}

// What the findings call the text a control shows.
QString textName(ControlContent content)
{
    switch (content) {
    case ControlContent::ChineseText:
        return tr("Chinese text");
    case ControlContent::UnitCaptions:
        return tr("unit caption");
    case ControlContent::BookNames:
        return tr("book name");
    default:
        break;
    }
    return tr("English text");
}

void addFinding(const QString &where, const QString &message, CheckReport &report)
{
    report.add(Level::Warning, QStringLiteral("text-fit"), where, message, tr("shorten it"));
}

QString unitPlaceOf(int book, int unit)
{
    return tr("book %1, unit %2").arg(book).arg(unit);
}

QString bookPlaceOf(int book)
{
    return tr("book %1").arg(book);
}

} // namespace

struct TextFitter::Measures
{
    // Each at the window's own size and at its smallest zoom, or at one zoom alone.
    struct Measured
    {
        Measured(ControlContent content, std::optional<double> only)
            : full(measureFor(content, only.value_or(1.0))),
              smallest(only ? std::nullopt : measureFor(content, study_window::kSmallestZoom)), single(only)
        {
        }
        std::optional<Measure> full;
        std::optional<Measure> smallest;
        bool single = false;
    };
    explicit Measures(std::optional<double> only)
        : english(ControlContent::EnglishText, only), chinese(ControlContent::ChineseText, only),
          animation(ControlContent::WordAnimation, only), books(ControlContent::BookNames, only),
          units(ControlContent::UnitCaptions, only)
    {
    }
    Measured english;
    Measured chinese;
    Measured animation;
    Measured books;
    Measured units;
    QString englishText = textName(ControlContent::EnglishText);
    QString chineseText = textName(ControlContent::ChineseText);
    QString unitCaption = textName(ControlContent::UnitCaptions);
    QString bookName = textName(ControlContent::BookNames);
};

namespace {

void misfitOf(const TextFitter::Measures::Measured &measure, const QString &text, const QString &what,
              std::vector<TextFitter::Misfit> &out)
{
    if (!measure.full || (!measure.single && !measure.smallest))
        return;
    if (text.isEmpty())
        return;
    bool cut = true;
    QString why = misfit(*measure.full, text, layOut(*measure.full, text));
    if (why.isEmpty() && measure.single)
        return;
    if (why.isEmpty()) {
        // One layout at the smallest zoom answers both questions.
        const Laid smallest = layOut(*measure.smallest, text);
        why = misfit(*measure.smallest, text, smallest);
        if (!why.isEmpty()) {
            why = tr("%1 at the window's smallest zoom").arg(why);
        } else {
            why = nearMiss(*measure.smallest, text, smallest);
            cut = false;
        }
    }
    if (!why.isEmpty())
        out.push_back({tr("the %1 %2 %3").arg(what, quotedText(text), why), cut});
}

} // namespace

TextFitter::TextFitter()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_measures = std::make_unique<Measures>(std::nullopt);
}

TextFitter::TextFitter(double zoom)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_measures = std::make_unique<Measures>(zoom);
}

TextFitter::~TextFitter() = default;

std::vector<TextFitter::Misfit> TextFitter::english(const QString &text) const
{
    std::vector<Misfit> out;
    if (m_measures) {
        misfitOf(m_measures->english, text, m_measures->englishText, out);
        misfitOf(m_measures->animation, text, m_measures->englishText, out);
    }
    return out;
}

std::vector<TextFitter::Misfit> TextFitter::chinese(const QString &text) const
{
    std::vector<Misfit> out;
    if (m_measures)
        misfitOf(m_measures->chinese, text, m_measures->chineseText, out);
    return out;
}

std::vector<TextFitter::Misfit> TextFitter::unitCaption(const QString &text) const
{
    std::vector<Misfit> out;
    if (m_measures)
        misfitOf(m_measures->units, text, m_measures->unitCaption, out);
    return out;
}

std::vector<TextFitter::Misfit> TextFitter::bookName(const QString &text) const
{
    std::vector<Misfit> out;
    if (m_measures)
        misfitOf(m_measures->books, text, m_measures->bookName, out);
    return out;
}

void TextFitter::add(const QString &where, const QString &message, CheckReport &report)
{
    addFinding(where, message, report);
}

QString TextFitter::unitPlace(int book, int unit)
{
    return unitPlaceOf(book, unit);
}

QString TextFitter::bookPlace(int book)
{
    return bookPlaceOf(book);
}

namespace {

// The books of a library, or some of them, with their numbers (1-based).
using NumberedBooks = std::vector<std::pair<int, const ContentBook *>>;

void fitBooks(const NumberedBooks &books, CheckReport &report)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    struct Found
    {
        QString where;
        QString message;
    };
    const auto take = [](const std::vector<TextFitter::Misfit> &misfits, const QString &where,
                         std::vector<Found> &out) {
        for (const TextFitter::Misfit &misfit : misfits)
            out.push_back({where, misfit.message});
    };

    // Every unit's caption and words measured on all cores, a run of units at
    // a time, each thread with measures of its own (fonts and their metrics
    // are not shared between threads); the findings follow in the library's
    // order.
    std::vector<std::pair<std::size_t, std::size_t>> units; // book (in `books`), unit
    for (std::size_t b = 0; b < books.size(); ++b) {
        for (std::size_t u = 0; u < books[b].second->units.size(); ++u)
            units.push_back({b, u});
    }
    constexpr std::size_t kUnitsPerRun = 64;
    std::vector<std::vector<std::vector<Found>>> found((units.size() + kUnitsPerRun - 1) / kUnitsPerRun);
    onEveryCore(found.size(), [&](std::size_t run) {
        const TextFitter fitter;
        const std::size_t first = run * kUnitsPerRun;
        const std::size_t last = std::min(units.size(), first + kUnitsPerRun);
        found[run].resize(last - first);
        for (std::size_t i = first; i < last; ++i) {
            const auto [b, u] = units[i];
            const auto &[bookNumber, book] = books[b];
            const ContentUnit &unit = book->units[u];
            std::vector<Found> &out = found[run][i - first];
            take(fitter.unitCaption(unit.caption), TextFitter::unitPlace(bookNumber, int(u + 1)), out);
            for (std::size_t w = 0; w < unit.words.size(); ++w) {
                const ContentWord &word = unit.words[w];
                const std::vector<TextFitter::Misfit> english = fitter.english(word.english);
                const std::vector<TextFitter::Misfit> chinese = fitter.chinese(word.chinese);
                // The word's place is made only for a misfit.
                if (!english.empty() || !chinese.empty()) {
                    const QString where = placeInBook(bookNumber, *book, u, w);
                    take(english, where, out);
                    take(chinese, where, out);
                }
            }
        }
    });

    const TextFitter fitter;
    std::size_t next = 0;
    for (const auto &[bookNumber, book] : books) {
        std::vector<Found> bookFound;
        take(fitter.bookName(book->name), TextFitter::bookPlace(bookNumber), bookFound);
        for (std::size_t u = 0; u < book->units.size(); ++u, ++next) {
            for (const Found &misfit : found[next / kUnitsPerRun][next % kUnitsPerRun])
                bookFound.push_back(misfit);
        }
        for (const Found &misfit : bookFound)
            TextFitter::add(misfit.where, misfit.message, report);
    }
}

} // namespace

void checkTextFit(const LibraryContent &content, CheckReport &report)
{
    // A few books at a time, some thirty thousand words: the threads that
    // measure them end after each pass, and with them the glyphs their
    // fonts have cached (each thread's own), which for a library of a
    // million words would otherwise grow to every character it holds, on
    // every thread.
    constexpr std::size_t kWordsPerPass = 32768;
    NumberedBooks books;
    std::size_t words = 0;
    for (std::size_t b = 0; b < content.books.size(); ++b) {
        books.push_back({int(b + 1), &content.books[b]});
        for (const ContentUnit &unit : content.books[b].units)
            words += unit.words.size();
        if (words >= kWordsPerPass || b + 1 == content.books.size()) {
            fitBooks(books, report);
            books.clear();
            words = 0;
        }
    }
}

void checkBookTextFit(int bookNumber, const ContentBook &book, CheckReport &report)
{
    fitBooks({{bookNumber, &book}}, report);
}

} // namespace lexivox::authoring
