// The study window on a real X display (xcb under Xvfb, see with-xvfb.sh),
// at the scale CTest gives each run (QT_SCALE_FACTOR): what the learner sees
// on the screen, read back from the screen itself.
#include "study_window/FormMain.h"
#include "study_window/PictureFit.h"
#include "study_window/StudyRules.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"
#include "support/LibraryFixture.h"
#include "support/RecordingAudioDevice.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace lexivox;
using namespace Qt::StringLiterals;
using study_window::FormMain;

namespace {

// How much ink an image holds and where: each pixel counts for how far its
// colour has gone from the background towards the text's colour (0 to 1), in
// the channel where the two differ most.
struct Ink
{
    double amount = 0.0;
    QRect box; // device pixels
};

Ink inkIn(const QImage &image, const QColor &background, const QColor &text)
{
    const int bg[3] = {background.red(), background.green(), background.blue()};
    const int fg[3] = {text.red(), text.green(), text.blue()};
    int channel = 0;
    for (int c = 1; c < 3; ++c) {
        if (std::abs(fg[c] - bg[c]) > std::abs(fg[channel] - bg[channel]))
            channel = c;
    }
    const double span = fg[channel] - bg[channel];
    Ink ink;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int value[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            const double cover = std::clamp((value[channel] - bg[channel]) / span, 0.0, 1.0);
            if (cover <= 0.02)
                continue;
            ink.amount += cover;
            ink.box |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The ink of `text` in `font`, drawn on a canvas with room all round: nothing
// of it can be cut off there.
Ink unclippedInk(const QString &text, const QFont &font, const QColor &background, const QColor &colour, qreal dpr,
                 const QSize &control)
{
    QImage canvas(control * 3 * dpr, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(background);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(control.width(), control.height() + QFontMetricsF(font).ascent()), text);
    }
    return inkIn(canvas, background, colour);
}

// The zoom the window should have with the frame and screen it has now.
double expectedZoom(const FormMain &form)
{
    const QScreen *screen = form.screen();
    const QSize client(study_window::twipsToPixels(study_window::kClientWidthTwips),
                       study_window::twipsToPixels(study_window::kClientHeightTwips));
    return study_window::windowZoom(client, form.windowHandle()->frameMargins(), screen->availableGeometry(),
                                    screen->devicePixelRatio());
}

// Shows the window and waits for the window manager's frame, with which the
// window decides its zoom again. The frame and the screen's available area
// are read on every poll: the window manager may still be settling either
// when the first frame is seen.
bool showFramed(FormMain &form)
{
    form.show();
    // A loaded machine with several X servers and window managers may take
    // well over the default five seconds to map and expose the first window.
    constexpr int kPatience = 60000;
    if (!QTest::qWaitForWindowExposed(&form, kPatience)) {
        qWarning("the window was not exposed");
        return false;
    }
    if (!QTest::qWaitFor([&form] { return !form.windowHandle()->frameMargins().isNull(); }, kPatience)) {
        qWarning("the window manager gave the window no frame");
        return false;
    }
    if (!QTest::qWaitFor([&form] { return form.zoom() == expectedZoom(form); }, kPatience)) {
        const QMargins frame = form.windowHandle()->frameMargins();
        const QRect available = form.screen()->availableGeometry();
        qWarning("zoom %g, expected %g for the frame %d,%d,%d,%d and the available area %dx%d at %d,%d",
                 form.zoom(), expectedZoom(form), frame.left(), frame.top(), frame.right(), frame.bottom(),
                 available.width(), available.height(), available.x(), available.y());
        return false;
    }
    return true;
}

QString describe(const Ink &ink)
{
    return u"%1 at %2,%3 %4x%5"_s.arg(ink.amount, 0, 'f', 1)
        .arg(ink.box.x())
        .arg(ink.box.y())
        .arg(ink.box.width())
        .arg(ink.box.height());
}

} // namespace

class WindowOnScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void singleLineTextKeepsItsInk_data();
    void singleLineTextKeepsItsInk();
    void windowFitsTheScreen();
};

void WindowOnScreenTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void WindowOnScreenTest::singleLineTextKeepsItsInk_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("prompt")           << u"LabelAnimation"_s << u"点击播放动画"_s;
    QTest::newRow("animation apple")  << u"LabelAnimation"_s << u"apple"_s;
    QTest::newRow("animation happy")  << u"LabelAnimation"_s << u"happy"_s;
    QTest::newRow("animation July")   << u"LabelAnimation"_s << u"July"_s;
    QTest::newRow("English apple")    << u"LabelEnglish"_s   << u"apple"_s;
    QTest::newRow("English happy")    << u"LabelEnglish"_s   << u"happy"_s;
    QTest::newRow("English July")     << u"LabelEnglish"_s   << u"July"_s;
    QTest::newRow("Chinese 苹果")     << u"LabelChinese"_s   << u"苹果"_s;
    QTest::newRow("Chinese 鸡蛋")     << u"LabelChinese"_s   << u"鸡蛋"_s;
    // clang-format on
}

// A text that fits on one line is drawn whole on the screen: it has all the
// ink the same text has where nothing can cut it off, at the window's zoom
// and the screen's scale.
void WindowOnScreenTest::singleLineTextKeepsItsInk()
{
    QFETCH(QString, label);
    QFETCH(QString, text);

    QTemporaryDir dir;
    library::WordLibrary library(testsupport::openFolder(dir.path()), lexivox::folder::AccessMode::InPlace,
                                 testsupport::kFixturePassword);
    audio::RecordingAudioDevice device;
    FormMain form(library, device);
    QVERIFY(showFramed(form));
    auto *widget = form.findChild<QLabel *>(label);
    QVERIFY(widget);
    widget->setText(text);
    widget->show();
    // Where the window manager has put the window by now.
    QTRY_VERIFY2(form.screen()->geometry().contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())),
                 "the label is off the screen");
    QCOMPARE(QFontMetricsF(widget->font()).horizontalAdvance(text) < widget->contentsRect().width(), true);

    const QColor background = widget->palette().color(QPalette::Window);
    const QColor colour = widget->palette().color(QPalette::WindowText);
    const qreal dpr = form.devicePixelRatioF();

    // What the screen shows of the label, once it is painted, against the ink
    // of the same text where nothing can cut it off. Rasterised at other
    // fractions of a pixel the ink may differ a little; anything cut off at an
    // edge loses whole rows or columns of it. Read until it is whole or the
    // time is up: on a loaded machine the window manager may still be moving
    // or framing the window, and the window then takes its zoom again. So each
    // read measures the label as it stands then, and the verdict is the last
    // read's, not a read made after it.
    Ink whole;
    Ink shown;
    const auto keepsAllItsInk = [&] {
        widget->repaint();
        QCoreApplication::processEvents();
        whole = unclippedInk(text, widget->font(), background, colour, dpr, widget->size());
        const QPoint at = widget->mapTo(&form, QPoint(0, 0));
        const QPixmap pixels =
            form.screen()->grabWindow(form.winId(), at.x(), at.y(), widget->width(), widget->height());
        shown = inkIn(pixels.toImage(), background, colour);
        return whole.amount > 0 && shown.box.width() >= whole.box.width() - 1 &&
               shown.box.height() >= whole.box.height() - 1 && shown.amount >= 0.99 * whole.amount;
    };
    const bool keptAll = QTest::qWaitFor(keepsAllItsInk, 5000);
    QVERIFY2(keptAll, qPrintable(u"shown %1, whole %2, label %3x%4 at scale %5"_s.arg(describe(shown), describe(whole))
                                     .arg(widget->width())
                                     .arg(widget->height())
                                     .arg(dpr)));
}

// The window is drawn at the largest zoom at which it fits the screen with its
// frame (never below 1 / scale), every control and font zoomed alike; a
// maximised window keeps that zoom and every control where it was.
void WindowOnScreenTest::windowFitsTheScreen()
{
    QTemporaryDir dir;
    library::WordLibrary library(testsupport::openFolder(dir.path()), lexivox::folder::AccessMode::InPlace,
                                 testsupport::kFixturePassword);
    audio::RecordingAudioDevice device;
    FormMain form(library, device);
    QVERIFY(showFramed(form));
    const QScreen *screen = form.screen();
    const QRect available = screen->availableGeometry();
    const qreal scale = screen->devicePixelRatio();
    const QMargins frame = form.windowHandle()->frameMargins();
    const QSize client(study_window::twipsToPixels(study_window::kClientWidthTwips),
                       study_window::twipsToPixels(study_window::kClientHeightTwips));
    const double zoom = study_window::windowZoom(client, frame, available, scale);
    QCOMPARE(form.zoom(), zoom);
    const bool fitsUnzoomed = client.width() + frame.left() + frame.right() <= available.width() &&
                              client.height() + frame.top() + frame.bottom() <= available.height();
    QCOMPARE(zoom < 1.0, !fitsUnzoomed);
    const QString where = u"frame %1,%2 %3x%4 on %5x%6, zoom %7"_s.arg(form.frameGeometry().x())
                              .arg(form.frameGeometry().y())
                              .arg(form.frameGeometry().width())
                              .arg(form.frameGeometry().height())
                              .arg(available.width())
                              .arg(available.height())
                              .arg(zoom);
    if (zoom > 1.0 / scale || fitsUnzoomed)
        QTRY_VERIFY2(available.contains(form.frameGeometry()), qPrintable(where));
    else
        QTRY_VERIFY2(available.contains(form.frameGeometry().topLeft()), qPrintable(where));

    const auto zoomedAlike = [&form, zoom]() -> QString {
        for (const study_window::ControlSpec &spec : study_window::windowControls()) {
            auto *widget = form.findChild<QWidget *>(QString(spec.name));
            if (!widget)
                return QString(spec.name) + u" is missing"_s;
            QRect expected = study_window::twipsToPixels(spec.twips, zoom);
            if (auto *image = qobject_cast<study_window::PictureImage *>(widget))
                expected.setSize(QSize(study_window::twipsToPixels(image->twipsWidth(), zoom),
                                       study_window::twipsToPixels(image->twipsHeight(), zoom)));
            if (widget->geometry() != expected)
                return QString(spec.name) + u" is not where the table puts it"_s;
            if (!qFuzzyCompare(widget->font().pointSizeF(), spec.font.points * zoom))
                return QString(spec.name) + u"'s font is %1 pt"_s.arg(widget->font().pointSizeF());
        }
        return {};
    };
    QCOMPARE(zoomedAlike(), QString());

    const QSize before = form.size();
    form.showMaximized();
    QTRY_VERIFY(form.size() != before);
    QCOMPARE(form.zoom(), zoom);
    QCOMPARE(zoomedAlike(), QString());
}

QTEST_MAIN(WindowOnScreenTest)
#include "tst_WindowOnScreen.moc"
