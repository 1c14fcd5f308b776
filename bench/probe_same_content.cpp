// The same-content floor of the start-up benchmark: a bare window that shows
// what the study window shows once its first word is there, built from the
// window's layout table — every caption in its font, both editable lists filled
// with the library's book names and the current book's unit captions, the four
// buttons and six option buttons, the first word's texts and one 640 x 480
// JPEG decoded once and drawn — and none of the program's library, scrambling
// or audio code.
//
//   lexivox-bench-same-content [--stay] CONTENT.json [--steps N]
//
// It reports its first paint and ends as the other probes do; with --stay it
// reports nothing and stays until it is asked to end (for the outside watch).
//
// CONTENT.json (written by lexivox-bench from the library):
//   {"english": "...", "chinese": "...", "books": [...], "units": [...], "picture": "clear.jpg"}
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
        m_pixmap = QPixmap::fromImage(picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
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

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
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
        std::fprintf(stderr, "usage: lexivox-bench-same-content CONTENT.json\n");
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lexivox-bench-same-content: cannot read %s\n", argv[1]);
        return 1;
    }
    const QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
    const QString english = content.value(QStringLiteral("english")).toString();

    lexivox::bench::ShownProbe probe([](QWidget *) { return true; });
    if (!stay)
        application.installEventFilter(&probe);

    installWindowFonts();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lexivox"));
    window.setFont(windowFont(kWindowFont));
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
                text = content.value(QStringLiteral("chinese")).toString();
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
            combo->addItems(strings(content.value(
                spec.content == ControlContent::BookNames ? QStringLiteral("books") : QStringLiteral("units"))));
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
            widget->setFont(windowFont(spec.font));
        widget->setGeometry(twipsToPixels(spec.twips));
        if (!spec.visibleAtStart)
            widget->hide();
        built.insert(QString(spec.name), widget);
    }
    // The one decode of the picture, in an area fitted to it as the study
    // window fits its own.
    QImageReader reader(content.value(QStringLiteral("picture")).toString());
    const QImage picture = reader.read();
    if (pictureArea && !picture.isNull()) {
        const ControlSpec *spec = findControl(u"Image1");
        const PictureSize fitted = fitPicture(float(spec->twips.width()), float(spec->twips.height()),
                                              double(picture.height()) / picture.width());
        pictureArea->resize(twipsToPixels(fitted.width), twipsToPixels(fitted.height));
        pictureArea->setPicture(picture);
    }
    if (picture.isNull() || !pictureArea || english.isEmpty()) {
        std::fprintf(stderr, "lexivox-bench-same-content: no picture or no word in %s\n", argv[1]);
        return 1;
    }
    window.show();
    return QApplication::exec();
}
