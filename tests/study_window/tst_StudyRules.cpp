#include "study_window/StudyRules.h"

#include <QTest>

using namespace lexivox::study_window;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DisplayMode)
Q_DECLARE_METATYPE(FocusedControl)
Q_DECLARE_METATYPE(std::optional<ShortcutAction>)

// The study window's rules without a window: what FormMain's handlers do,
// given the states they read.
class StudyRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void wordStepsWrap_data();
    void wordStepsWrap();
    void animationSteps_data();
    void animationSteps();
    void displayModeVisibility_data();
    void displayModeVisibility();
    void optionArrowsWrap_data();
    void optionArrowsWrap();
    void placedOnScreen_data();
    void placedOnScreen();
    void windowZoom_data();
    void windowZoom();
    void shortcutsByFocus_data();
    void shortcutsByFocus();
};

void StudyRulesTest::wordStepsWrap_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");

    // clang-format off
    QTest::newRow("first of three")     << 1 << 3 << 2 << 3;
    QTest::newRow("middle of three")    << 2 << 3 << 3 << 1;
    QTest::newRow("last of three")      << 3 << 3 << 1 << 2;
    QTest::newRow("the only word")      << 1 << 1 << 1 << 1;
    QTest::newRow("no words: stays")    << 1 << 0 << 1 << 1;
    QTest::newRow("16-bit count")       << 32767 << 32767 << 1 << 32766;
    // clang-format on
}

void StudyRulesTest::wordStepsWrap()
{
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(int, next);
    QFETCH(int, previous);
    QCOMPARE(nextWordPosition(qint16(current), qint16(count)), next);
    QCOMPARE(previousWordPosition(qint16(current), qint16(count)), previous);
}

void StudyRulesTest::animationSteps_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QStringList>("written"); // what each tick appends until the one that stops

    // clang-format off
    QTest::newRow("a word") << u"cat"_s << QStringList{u"c"_s, u"a"_s, u"t"_s};
    QTest::newRow("spaces and punctuation like letters") << u"a b."_s << QStringList{u"a"_s, u" "_s, u"b"_s, u"."_s};
    QTest::newRow("empty: stops at once") << QString() << QStringList{};
    QTest::newRow("a character beyond the BMP, whole") << u"a😀b"_s << QStringList{u"a"_s, u"😀"_s, u"b"_s};
    // clang-format on
}

void StudyRulesTest::animationSteps()
{
    QFETCH(QString, english);
    QFETCH(QStringList, written);
    QStringList seen;
    qint16 index = 1;
    for (int tick = 0; tick < 20; ++tick) {
        const AnimationStep step = animationStep(english, index);
        if (step.finished)
            break;
        seen.append(step.letters);
        QVERIFY(step.nextIndex > index);
        index = step.nextIndex;
    }
    QCOMPARE(seen, written);
    QCOMPARE(index, english.size() + 1);
}

void StudyRulesTest::displayModeVisibility_data()
{
    QTest::addColumn<DisplayMode>("clicked");
    QTest::addColumn<bool>("englishSelected");
    QTest::addColumn<bool>("chineseSelected");
    QTest::addColumn<bool>("englishShown");
    QTest::addColumn<bool>("chineseShown");

    // clang-format off
    QTest::newRow("English")                   << DisplayMode::English << true  << false << true  << false;
    QTest::newRow("Chinese")                   << DisplayMode::Chinese << false << true  << false << true;
    QTest::newRow("both")                      << DisplayMode::Both    << false << false << true  << true;
    // A click on "both" shows the texts whose own option is not selected.
    QTest::newRow("both, English still set")   << DisplayMode::Both    << true  << false << false << true;
    QTest::newRow("English, nothing selected") << DisplayMode::English << false << false << false << false;
    // clang-format on
}

void StudyRulesTest::displayModeVisibility()
{
    QFETCH(DisplayMode, clicked);
    QFETCH(bool, englishSelected);
    QFETCH(bool, chineseSelected);
    QFETCH(bool, englishShown);
    QFETCH(bool, chineseShown);
    const TextVisibility shown = visibilityAfterClick(clicked, englishSelected, chineseSelected);
    QCOMPARE(shown.english, englishShown);
    QCOMPARE(shown.chinese, chineseShown);
}

void StudyRulesTest::optionArrowsWrap_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("selected");

    // clang-format off
    QTest::newRow("down from the first") << 0 << true << 1;
    QTest::newRow("down from the last wraps") << 2 << true << 0;
    QTest::newRow("up from the last") << 2 << false << 1;
    QTest::newRow("up from the first wraps") << 0 << false << 2;
    // clang-format on
}

void StudyRulesTest::optionArrowsWrap()
{
    QFETCH(int, index);
    QFETCH(bool, forward);
    QFETCH(int, selected);
    QCOMPARE(neighbourOption(index, 3, forward), selected);
}

void StudyRulesTest::placedOnScreen_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("topLeft");

    // clang-format off
    QTest::newRow("fits: centred") << QSize(1016, 720) << QRect(0, 0, 1280, 800) << QPoint(132, 40);
    QTest::newRow("fits beside a panel") << QSize(1016, 720) << QRect(0, 32, 1280, 768) << QPoint(132, 56);
    // The scale-2 window on a 1280x800 screen: centred it would start at (-376, -292).
    QTest::newRow("larger than the screen") << QSize(2032, 1382) << QRect(0, 0, 1280, 800) << QPoint(0, 0);
    QTest::newRow("too tall only") << QSize(1000, 900) << QRect(0, 24, 1280, 776) << QPoint(140, 24);
    QTest::newRow("second screen, too wide") << QSize(1700, 700) << QRect(1280, 0, 1600, 900) << QPoint(1280, 100);
    // clang-format on
}

void StudyRulesTest::placedOnScreen()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, topLeft);
    QCOMPARE(placeOnScreen(frame, available), topLeft);
}

void StudyRulesTest::windowZoom_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("zoom");

    // The client area is 1016 x 691 pixels; a frame of 1 pixel with a title
    // bar of 20 adds 2 x 22.
    const QMargins frame(1, 21, 1, 1);
    // clang-format off
    QTest::newRow("fits: 1280x800 at 1")      << QRect(0, 0, 1280, 800)  << frame << 1.0 << 1.0;
    QTest::newRow("1280x800 at 1.5")          << QRect(0, 0, 853, 533)   << frame << 1.5 << 511.0 / 691;
    QTest::newRow("1280x800 at 2")            << QRect(0, 0, 640, 400)   << frame << 2.0 << 378.0 / 691;
    QTest::newRow("never below 1/2 at 2")     << QRect(0, 0, 640, 300)   << frame << 2.0 << 0.5;
    QTest::newRow("2560x1600 at 2: fits")     << QRect(0, 0, 1280, 800)  << frame << 2.0 << 1.0;
    QTest::newRow("too narrow, not too low")  << QRect(0, 0, 900, 1000)  << frame << 1.25 << 898.0 / 1016;
    QTest::newRow("a panel takes room")       << QRect(0, 30, 1024, 700) << frame << 1.5 << 678.0 / 691;
    QTest::newRow("small screen at 1: kept")  << QRect(0, 0, 800, 600)   << frame << 1.0 << 1.0;
    QTest::newRow("without a frame")          << QRect(0, 0, 853, 533)   << QMargins() << 1.5 << 533.0 / 691;
    // clang-format on
}

// The zoom fits the client area and the frame into the screen's available
// area, never past 1 and never below 1 / scale.
void StudyRulesTest::windowZoom()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(double, scale);
    QFETCH(double, zoom);
    const double got = lexivox::study_window::windowZoom(QSize(1016, 691), frame, available, scale);
    QCOMPARE(got, zoom);
    if (got < 1.0 && got > 1.0 / scale) {
        // The zoomed window and its frame fit, to the pixel.
        QVERIFY(1016 * got + frame.left() + frame.right() <= available.width() + 1e-9);
        QVERIFY(691 * got + frame.top() + frame.bottom() <= available.height() + 1e-9);
    }
}

void StudyRulesTest::shortcutsByFocus_data()
{
    QTest::addColumn<FocusedControl>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<std::optional<ShortcutAction>>("action");

    using enum FocusedControl;
    using A = std::optional<ShortcutAction>;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const A nothing;
    // clang-format off
    QTest::newRow("button: Left")          << CommandButton << int(Qt::Key_Left)     << none << A(ShortcutAction::PreviousWord);
    QTest::newRow("button: Right")         << CommandButton << int(Qt::Key_Right)    << none << A(ShortcutAction::NextWord);
    QTest::newRow("button: Page Up")       << CommandButton << int(Qt::Key_PageUp)   << none << A(ShortcutAction::PreviousUnit);
    QTest::newRow("button: Page Down")     << CommandButton << int(Qt::Key_PageDown) << none << A(ShortcutAction::NextUnit);
    QTest::newRow("button: R")             << CommandButton << int(Qt::Key_R)        << none << A(ShortcutAction::SpeakAgain);
    QTest::newRow("button: F5")            << CommandButton << int(Qt::Key_F5)       << none << A(ShortcutAction::SpeakAgain);
    QTest::newRow("button: Ctrl+Q")        << CommandButton << int(Qt::Key_Q)        << ctrl << A(ShortcutAction::Close);
    QTest::newRow("button: Q alone")       << CommandButton << int(Qt::Key_Q)        << none << nothing;
    QTest::newRow("button: Esc")           << CommandButton << int(Qt::Key_Escape)   << none << A(ShortcutAction::Close);
    QTest::newRow("button: Ctrl+Esc")      << CommandButton << int(Qt::Key_Escape)   << ctrl << nothing;
    QTest::newRow("button: Ctrl+R")        << CommandButton << int(Qt::Key_R)        << ctrl << nothing;
    QTest::newRow("button: Enter is its own") << CommandButton << int(Qt::Key_Return) << none << nothing;
    QTest::newRow("button: Space is its own") << CommandButton << int(Qt::Key_Space) << none << nothing;
    QTest::newRow("option: Left is the frame's") << OptionButton << int(Qt::Key_Left) << none << nothing;
    QTest::newRow("option: Right is the frame's") << OptionButton << int(Qt::Key_Right) << none << nothing;
    QTest::newRow("option: Page Down")     << OptionButton  << int(Qt::Key_PageDown) << none << A(ShortcutAction::NextUnit);
    QTest::newRow("option: R")             << OptionButton  << int(Qt::Key_R)        << none << A(ShortcutAction::SpeakAgain);
    QTest::newRow("option: Ctrl+Q")        << OptionButton  << int(Qt::Key_Q)        << ctrl << A(ShortcutAction::Close);
    QTest::newRow("option: Esc")           << OptionButton  << int(Qt::Key_Escape)   << none << A(ShortcutAction::Close);
    QTest::newRow("other: Esc")            << Other         << int(Qt::Key_Escape)   << none << A(ShortcutAction::Close);
    QTest::newRow("list field: Right")     << ListField     << int(Qt::Key_Right)    << none << nothing;
    QTest::newRow("list field: R")         << ListField     << int(Qt::Key_R)        << none << nothing;
    QTest::newRow("list field: Page Down") << ListField     << int(Qt::Key_PageDown) << none << nothing;
    QTest::newRow("list field: Ctrl+Q")    << ListField     << int(Qt::Key_Q)        << ctrl << nothing;
    QTest::newRow("list field: Esc")       << ListField     << int(Qt::Key_Escape)   << none << nothing;
    QTest::newRow("open list: F5")         << OpenList      << int(Qt::Key_F5)       << none << nothing;
    QTest::newRow("open list: Esc")        << OpenList      << int(Qt::Key_Escape)   << none << nothing;
    QTest::newRow("message box: Right")    << MessageBox    << int(Qt::Key_Right)    << none << nothing;
    QTest::newRow("message box: Ctrl+Q")   << MessageBox    << int(Qt::Key_Q)        << ctrl << nothing;
    QTest::newRow("message box: Esc")      << MessageBox    << int(Qt::Key_Escape)   << none << nothing;
    // clang-format on
}

void StudyRulesTest::shortcutsByFocus()
{
    QFETCH(FocusedControl, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(std::optional<ShortcutAction>, action);
    QCOMPARE(shortcutFor(focus, key, modifiers), action);
}

QTEST_GUILESS_MAIN(StudyRulesTest)
#include "tst_StudyRules.moc"
