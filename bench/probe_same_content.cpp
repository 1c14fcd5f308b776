// The same-content floor of the start-up benchmark: a bare window that shows
// what the study window shows once its first word is there, built from the
// window's layout table — every caption in its font, both editable lists filled
// with the library's book names and the current book's unit captions, the four
// buttons and six option buttons, the first word's texts and one 640 x 480
// JPEG decoded once, at the size it is shown, and drawn — and none of the
// program's library, scrambling or audio code. Only the visible work: the
// faces are set on each font directly (no substitution table), the picture is
// decoded straight to its shown size (no full-size decode, no scaling pass),
// the content is read from plain lines (no JSON).
//
//   lexivox-bench-same-content [--stay] CONTENT.txt [--steps N] [--exit-when-shown]
//
// It reports its first paint and ends as the other probes do; with --stay it
// reports nothing and stays until it is asked to end (for the outside watch).
//
// CONTENT.txt (written by lexivox-bench from the library), one item a line:
//   english, chinese, the clear JPEG's path, the number of book names B,
//   B book names, then the unit captions to the end.
#include "ShownProbe.h"
#include "study_window/PictureFit.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

using namespace lexivox::study_window;

namespace {

// The picture, drawn scaled to its area.
class PictureArea : public QWidget
{
public:
    using QWidget::QWidget;
    void setPicture(const QImage &picture)
    {
        m_pixmap = QPixmap::fromImage(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_pixmap);
    }

private:
    QPixmap m_pixmap;
};

// The window's face for a control: its families set on the font itself.
QFont directFont(const FontSpec &spec)
{
    QFont font;
    font.setFamilies(fontFamiliesFor(spec.family));
    font.setPointSizeF(spec.points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    lexivox::bench::takeStepsOption(argc, argv);
    const bool stay = argc == 3 && qstrcmp(argv[1], "--stay") == 0;
    if (stay) {
        argv[1] = argv[2];
        argc = 2;
    }
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lexivox-bench-same-content CONTENT.txt\n");
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lexivox-bench-same-content: cannot read %s\n", argv[1]);
        return 1;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const qsizetype bookCount = lines.value(3).toInt();
    if (lines.size() < 4 + bookCount) {
        std::fprintf(stderr, "lexivox-bench-same-content: %s is cut short\n", argv[1]);
        return 1;
    }
    const QString english = lines[0];
    const QString chinese = lines[1];
    const QString picturePath = lines[2];
    const QStringList books = lines.mid(4, bookCount);
    QStringList units = lines.mid(4 + bookCount);
    if (!units.isEmpty() && units.back().isEmpty())
        units.removeLast();

    lexivox::bench::ShownProbe probe([](QWidget *) { return true; });
    if (!stay)
        application.installEventFilter(&probe);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Lexivox"));
    window.setFont(directFont(kWindowFont));
    window.resize(twipsToPixels(QRect(0, 0, kClientWidthTwips, kClientHeightTwips)).size());

    QHash<QString, QWidget *> built;
    PictureArea *pictureArea = nullptr;
    for (const ControlSpec &spec : windowControls()) {
        QWidget *parent = spec.container.isEmpty() ? &window : built.value(QString(spec.container));
        const QString caption = spec.caption.toString();
        QWidget *widget = nullptr;
        switch (spec.kind) {
        case ControlKind::Label: {
            QString text = caption;
            if (spec.content == ControlContent::EnglishText)
                text = english;
            else if (spec.content == ControlContent::ChineseText)
                text = chinese;
            else if (spec.content == ControlContent::WordAnimation)
                text = kAnimationPrompt.toString();
            auto *label = new QLabel(text, parent);
            if (spec.content == ControlContent::EnglishText || spec.content == ControlContent::ChineseText) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
                label->setPalette(palette);
            }
            label->setAutoFillBackground(true);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(spec.alignment);
            label->setWordWrap(spec.wordWrap);
            widget = label;
            break;
        }
        case ControlKind::Image:
            widget = pictureArea = new PictureArea(parent);
            break;
        case ControlKind::ComboBox: {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(spec.content == ControlContent::BookNames ? books : units);
            widget = combo;
            break;
        }
        case ControlKind::CommandButton:
            widget = new QPushButton(caption, parent);
            break;
        case ControlKind::Frame:
            widget = new QGroupBox(parent);
            break;
        case ControlKind::OptionButton: {
            auto *button = new QRadioButton(caption, parent);
            button->setChecked(spec.name == QLatin1StringView("OptionReadClick") ||
                               spec.name == QLatin1StringView("OptionEnglish"));
            widget = button;
            break;
        }
        case ControlKind::PictureBox: {
            auto *box = new QLabel(parent);
            box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            widget = box;
            break;
        }
        }
        widget->setObjectName(spec.name);
        if (spec.font.family != kWindowFont.family || spec.font.points != kWindowFont.points)
            widget->setFont(directFont(spec.font));
        widget->setGeometry(twipsToPixels(spec.twips));
        if (!spec.visibleAtStart)
            widget->hide();
        built.insert(QString(spec.name), widget);
    }
    // The one decode of the picture, straight to the size of an area fitted
    // to it as the study window fits its own (the header gives the size).
    QImageReader reader(picturePath);
    const QSize stored = reader.size();
    QImage picture;
    if (pictureArea && stored.isValid() && !stored.isEmpty()) {
        const ControlSpec *spec = findControl(u"Image1");
        const PictureSize fitted = fitPicture(float(spec->twips.width()), float(spec->twips.height()),
                                              double(stored.height()) / stored.width());
        const QSize shown(twipsToPixels(fitted.width), twipsToPixels(fitted.height));
        pictureArea->resize(shown);
        reader.setScaledSize(shown);
        picture = reader.read();
        if (!picture.isNull())
            pictureArea->setPicture(picture);
    }
    if (picture.isNull() || !pictureArea || english.isEmpty()) {
        std::fprintf(stderr, "lexivox-bench-same-content: no picture or no word in %s\n", argv[1]);
        return 1;
    }
    window.show();
    return QApplication::exec();
}
