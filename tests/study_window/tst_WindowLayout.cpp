#include "study_window/PictureFit.h"
#include "study_window/WindowLayout.h"

#include <QSet>
#include <QTest>

using namespace lexivox::study_window;

namespace {

// Where a control lies in the window's client area, in twips.
QRect inWindow(const ControlSpec &control)
{
    if (control.container.isEmpty())
        return control.twips;
    const ControlSpec *frame = findControl(QString(control.container));
    return frame ? control.twips.translated(frame->twips.topLeft()) : QRect();
}

} // namespace

class WindowLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void namesAreUniqueAndFound();
    void everyControlInsideItsContainer();
    void visibleControlsNeverOverlap();
};

void WindowLayoutTest::namesAreUniqueAndFound()
{
    QSet<QString> names;
    for (const ControlSpec &control : windowControls()) {
        QVERIFY2(!names.contains(QString(control.name)), control.name.data());
        names.insert(QString(control.name));
        QCOMPARE(findControl(QString(control.name)), &control);
    }
    QCOMPARE(findControl(u"MMControl1"), nullptr);
}

void WindowLayoutTest::everyControlInsideItsContainer()
{
    const QRect client(0, 0, kClientWidthTwips, kClientHeightTwips);
    for (const ControlSpec &control : windowControls()) {
        QRect container = client;
        if (!control.container.isEmpty()) {
            const ControlSpec *frame = findControl(QString(control.container));
            QVERIFY2(frame && frame->kind == ControlKind::Frame, control.name.data());
            container = QRect(QPoint(0, 0), frame->twips.size());
        }
        QVERIFY2(container.contains(control.twips), control.name.data());
    }
}

void WindowLayoutTest::visibleControlsNeverOverlap()
{
    // The picture area may grow to the widest and tallest fitted size from
    // its own top left corner.
    const auto area = [](const ControlSpec &control) {
        QRect rect = inWindow(control);
        if (control.kind == ControlKind::Image)
            rect.setSize(QSize(kPictureAreaWidth, static_cast<int>(kPictureHeightCap)));
        return rect;
    };
    const auto controls = windowControls();
    for (const ControlSpec &a : controls) {
        for (const ControlSpec &b : controls) {
            if (&a == &b || a.kind == ControlKind::PictureBox || b.kind == ControlKind::PictureBox)
                continue;
            // A frame holds its own buttons.
            if (QLatin1StringView(a.name) == b.container || QLatin1StringView(b.name) == a.container)
                continue;
            QVERIFY2(!area(a).intersects(area(b)),
                     qPrintable(QString(a.name) + QStringLiteral(" and ") + QString(b.name)));
        }
    }
}

QTEST_GUILESS_MAIN(WindowLayoutTest)
#include "tst_WindowLayout.moc"
