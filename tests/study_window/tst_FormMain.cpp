#include "study_window/FormMain.h"
#include "study_window/TextPlacement.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"
#include "support/ActivationCounter.h"
#include "support/LibraryFixture.h"
#include "support/RecordingAudioDevice.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <memory>

using namespace lexivox;
using namespace Qt::StringLiterals;
using study_window::FormMain;
using testsupport::FixtureWord;
using testsupport::LibraryFixture;

namespace {

// The text LabelAnimation shows while no word is being written out; a change of word has to bring
// it back.
const QString kPrompt = QStringLiteral("点击播放动画");

// Keeps each device write together with the word that was current when it came,
// so a test can tell that "Close" reached the device before the word changed.
class WordTaggingDevice final : public audio::WaveAudioDevice
{
public:
    // Only a reference to the library is kept, so the library must outlive the device.
    explicit WordTaggingDevice(const library::WordLibrary &library) : m_library(library) {}
    void write(audio::Property property, const QVariant &value) override
    {
        // The recorder turns the write into text first, and that text is then tagged with the word
        // current at this moment. A close issued while "cat" is current becomes "23=Close@cat";
        // the same write after a step would end in "@dog".
        m_recording.write(property, value);
        m_tagged.append(m_recording.writes().last() + QLatin1Char('@') + m_library.currentEnglish());
    }
    const QStringList &writes() const { return m_recording.writes(); }
    const QStringList &tagged() const { return m_tagged; }
    void clear()
    {
        // Both lists are emptied together, so that they keep describing the same writes.
        m_recording.clear();
        m_tagged.clear();
    }

private:
    const library::WordLibrary &m_library;
    audio::RecordingAudioDevice m_recording;
    QStringList m_tagged;
};

// A library written to a temporary folder, opened on its first unit, and the
// window showing the unit's first word as the program's Activate leaves it.
struct Session
{
    // Members are destroyed in reverse order: the window first, then the device and the library it
    // refers to, and last the folder with the files. A new order of these fields would leave
    // references to destroyed objects.
    QTemporaryDir dir;
    std::unique_ptr<library::WordLibrary> library;
    std::unique_ptr<WordTaggingDevice> device;
    std::unique_ptr<FormMain> form;

    QString folder() const { return dir.path(); }
    QString voiceWrite(const QString &english) const
    {
        return QStringLiteral("22=voice/") + english + QStringLiteral(".wav");
    }
    QStringList playWrites(const QString &english) const
    {
        return {QStringLiteral("23=Close"), voiceWrite(english), QStringLiteral("23=Open"), QStringLiteral("23=Play")};
    }
    QString english() const { return form->LabelEnglish()->text(); }
};

std::vector<FixtureWord> words(const QStringList &english)
{
    std::vector<FixtureWord> list;
    // The Chinese text is made from the English one, "cat" becoming "中文cat", so a test can tell
    // from the label which word it belongs to.
    for (const QString &text : english)
        list.push_back({text, QStringLiteral("中文") + text});
    return list;
}

// Three words with pictures and recordings, unless a test brings its own.
LibraryFixture threeWords()
{
    LibraryFixture fixture =
        LibraryFixture::oneUnit(words({QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("fish")}));
    fixture.addMediaForEveryWord(QSize(40, 30));
    return fixture;
}

std::unique_ptr<Session> openSession(const LibraryFixture &fixture,
                                     const std::function<void(const QString &folder)> &alter = {})
{
    auto session = std::make_unique<Session>();
    if (!session->dir.isValid())
        return nullptr;
    if (const auto error = fixture.write(session->folder())) {
        qWarning("%s", qPrintable(*error));
        return nullptr;
    }
    if (alter)
        alter(session->folder());
    session->library =
        std::make_unique<library::WordLibrary>(testsupport::openFolder(session->folder()),
                                               lexivox::folder::AccessMode::InPlace, testsupport::kFixturePassword);
    session->device = std::make_unique<WordTaggingDevice>(*session->library);
    if (const auto error = session->library->openLibrary()) {
        qWarning("%s", qPrintable(error->message));
        return nullptr;
    }
    if (const auto error = session->library->loadUnit(1, 1)) {
        qWarning("%s", qPrintable(error->message));
        return nullptr;
    }
    session->form = std::make_unique<FormMain>(*session->library, *session->device);
    // Auto-play ticks are driven by the tests themselves.
    session->form->Timer1()->stop();
    session->form->setImagewidth(4100);
    session->form->setImageheight(5300);
    session->library->setCurrentWord(1);
    session->form->LoadWordPic();
    session->device->clear();
    return session;
}

// The window on an empty folder, with no library opened: what it is before
// the program around it loads anything.
struct BareWindow
{
    QTemporaryDir dir;
    library::WordLibrary library{testsupport::openFolder(dir.path()), lexivox::folder::AccessMode::InPlace,
                                 testsupport::kFixturePassword};
    audio::RecordingAudioDevice device;
    FormMain form{library, device};
};

void click(QWidget *widget)
{
    // The event goes straight to the widget, so a test can also click controls of a window that it
    // has not shown.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QRadioButton *option(FormMain &form, const QString &name)
{
    // Searches the frames too and gives null for a name that is not a radio button.
    return form.findChild<QRadioButton *>(name);
}

} // namespace

class FormMainTest : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void builtFromLayoutTable();
    void startState();
    void optionsExcludeWithinTheirFrame();
    void tabOrder_data();
    void tabOrder();
    void keysActOnCmdNext_data();
    void keysActOnCmdNext();
    void activatedOnFirstShowAndReturnFromAnotherWindow();
    void closeIsNeverRefused();

    void pictureFitted_data();
    void pictureFitted();
    void unitWithoutWords();
    void clickSpeaks_data();
    void clickSpeaks();
    void voicePath_data();
    void voicePath();
    void stepUnderReadingOption_data();
    void stepUnderReadingOption();
    void autoPlayTick_data();
    void autoPlayTick();
    void closeBeforeEveryWordChange_data();
    void closeBeforeEveryWordChange();
    void stepsWrap_data();
    void stepsWrap();
    void displayModeKeptThroughNewWord_data();
    void displayModeKeptThroughNewWord();

    void animationWritesWordOut_data();
    void animationWritesWordOut();
    void animationOfEmptyText();
    void animationRestartsOnSecondClick();
    void animationStopsOnChangeOfWord();

    void labelsShowLibraryTextAsIs_data();
    void labelsShowLibraryTextAsIs();
    void arrowsFollowEachFramesOrder_data();
    void arrowsFollowEachFramesOrder();
    void captionsInkInsideTheirControls_data();
    void captionsInkInsideTheirControls();
    void chineseOfACaptionFromOneFace_data();
    void chineseOfACaptionFromOneFace();
    void singleLineInkInsideItsLabel_data();
    void singleLineInkInsideItsLabel();
    void focusedControlMarked();
    void pictureKeptAtDeviceSize();
    void samePictureAgainIsKeptUntilItsFileChanges();
    void titleBarOnTheScreen();
};

void FormMainTest::controls_data()
{
    QTest::addColumn<QString>("name");
    // Positions are relative to the parent: the options lie inside Frame1 or Frame2, so
    // CheckAutoplay at 360, 360 is 24 pixels from the corner of its frame, not of the window.
    QTest::addColumn<QRect>("twips"); // left, top, width, height
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("visible");

    const QString arial = QStringLiteral("Arial");
    const QString kai = QStringLiteral("楷体_GB2312");
    // Uses the control's name as the row tag as well, so a failure names the control.
    const auto row = [](const char *name, QRect twips, const QString &family, double points, bool visible) {
        QTest::newRow(name) << QString::fromLatin1(name) << twips << family << points << visible;
    };
    // clang-format off
    row("Label3", {11040, 360, 2655, 255}, arial, 9.75, true);
    row("LabelEnglish", {3000, 840, 7335, 1935}, arial, 60, true);
    row("LabelChinese", {3000, 3120, 7335, 855}, kai, 42, false);
    row("Image1", {10560, 840, 4095, 5295}, arial, 9.75, true);
    row("LabelAnimation", {4680, 6480, 5895, 975}, QStringLiteral("Dotum"), 48, true);
    row("Label1", {360, 4560, 1695, 255}, arial, 12, true);
    row("ComboBook", {360, 5040, 4095, 390}, arial, 12, true);
    row("Label2", {360, 5760, 1095, 255}, arial, 12, true);
    row("ComboUnit", {360, 6120, 4095, 360}, arial, 9.75, true);
    row("CommandPrevUnit", {720, 6720, 1215, 495}, arial, 9.75, true);
    row("CommandNextUnit", {2520, 6720, 1215, 495}, arial, 9.75, true);
    row("cmdPrev", {10920, 6600, 1335, 615}, kai, 10.5, true);
    row("cmdNext", {12960, 6600, 1335, 615}, kai, 10.5, true);
    row("Frame1", {360, 600, 2415, 1815}, arial, 9.75, true);
    row("Frame2", {360, 2520, 2415, 1815}, arial, 9.75, true);
    row("Picture1", {6360, 4560, 1695, 1455}, arial, 9.75, false);
    row("CheckAutoplay", {360, 360, 1455, 495}, arial, 9.75, true);
    row("CheckReadBrowse", {360, 900, 1575, 375}, arial, 9.75, true);
    row("OptionReadClick", {360, 1320, 1815, 375}, arial, 9.75, true);
    row("OptionEnglish", {360, 360, 1455, 375}, arial, 9.75, true);
    row("OptionChinese", {360, 840, 1335, 375}, arial, 9.75, true);
    row("OptionBoth", {360, 1320, 1695, 375}, arial, 9.75, true);
    // clang-format on
}

void FormMainTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, visible);

    BareWindow window;
    FormMain &form = window.form;
    form.show();

    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    // The legacy name is shown by the families that stand for it, set on the
    // font itself.
    QCOMPARE(widget->font().families(), study_window::fontFamiliesFor(family));
    QCOMPARE(widget->font().pointSizeF(), points);
    QCOMPARE(widget->font().weight(), QFont::Normal);
    QCOMPARE(widget->isVisible(), visible);
    QCOMPARE(widget->toolTip(), QString());
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QVERIFY(!button->text().contains(QLatin1Char('&')));
}

// What the teacher's side reads from the layout table is what the window shows.
void FormMainTest::builtFromLayoutTable()
{
    BareWindow window;
    FormMain &form = window.form;
    form.show();

    for (const study_window::ControlSpec &spec : study_window::windowControls()) {
        const QString name(spec.name);
        auto *widget = form.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), study_window::twipsToPixels(spec.twips));
        QCOMPARE(widget->parentWidget()->objectName(),
                 spec.container.isEmpty() ? u"FormMain"_s : QString(spec.container));
        QCOMPARE(widget->font(), study_window::windowFont(spec.font));
        QCOMPARE(widget->isVisible(), spec.visibleAtStart);
        if (auto *label = qobject_cast<QLabel *>(widget); label && spec.kind == study_window::ControlKind::Label) {
            QCOMPARE(label->wordWrap(), spec.wordWrap);
            QCOMPARE(label->alignment(), spec.alignment);
            QCOMPARE(label->text(), spec.caption.toString());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            QCOMPARE(button->text(), spec.caption.toString());
        } else if (auto *image = qobject_cast<study_window::PictureImage *>(widget)) {
            QCOMPARE(image->twipsWidth(), float(spec.twips.width()));
            QCOMPARE(image->twipsHeight(), float(spec.twips.height()));
        }
    }
}

void FormMainTest::startState()
{
    BareWindow window;
    FormMain &form = window.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Lexivox"));
    QCOMPARE(form.size(), QSize(1016, 691));
    QCOMPARE(form.font().families(), study_window::fontFamiliesFor(u"Arial"));
    QCOMPARE(form.font().pointSizeF(), 9.75);
    QVERIFY(!form.windowIcon().pixmap(QSize(32, 32)).isNull());
    QCOMPARE(QApplication::focusWidget(), form.cmdNext());

    QCOMPARE(form.LabelEnglish()->text(), QStringLiteral("qqqqqqqqqqqqq"));
    QCOMPARE(form.LabelAnimation()->text(), kPrompt);
    QCOMPARE(form.Label3()->text(), QStringLiteral("点击图片或单词听读"));
    QVERIFY(form.OptionEnglish()->isChecked());
    QVERIFY(form.OptionReadClick()->isChecked());
    QVERIFY(!form.CheckAutoplay()->isChecked());
    QVERIFY(!form.CheckReadBrowse()->isChecked());
    QCOMPARE(form.Frame1()->title(), QString());
    QCOMPARE(form.Frame2()->title(), QString());
    QCOMPARE(form.LabelEnglish()->palette().color(QPalette::WindowText), form.palette().color(QPalette::Highlight));
    QCOMPARE(form.Label1()->palette().color(QPalette::Window), form.palette().color(QPalette::Button));
    QVERIFY(form.Label1()->autoFillBackground());

    for (QComboBox *combo : {form.ComboBook(), form.ComboUnit()}) {
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
        QCOMPARE(combo->count(), 0);
    }
    QCOMPARE(form.ComboUnit()->currentText(), QString());

    QVERIFY(form.Timer1()->isActive());
    QCOMPARE(form.Timer1()->interval(), 3000);
    QVERIFY(!form.Timer2()->isActive());
    QCOMPARE(form.Timer2()->interval(), 500);
    QCOMPARE(form.imagewidth(), 0);
    QCOMPARE(form.imageheight(), 0);

    // Typed text followed by Enter adds no entry to a list.
    form.ComboUnit()->setFocus();
    QTest::keyClicks(form.ComboUnit(), QStringLiteral("abc"));
    QTest::keyClick(form.ComboUnit(), Qt::Key_Return);
    QCOMPARE(form.ComboUnit()->count(), 0);
    QVERIFY(window.device.writes().isEmpty());
}

void FormMainTest::optionsExcludeWithinTheirFrame()
{
    BareWindow window;
    FormMain &form = window.form;
    form.show();

    click(form.CheckAutoplay());
    QVERIFY(form.CheckAutoplay()->isChecked());
    QVERIFY(!form.OptionReadClick()->isChecked());
    QVERIFY(!form.CheckReadBrowse()->isChecked());
    QVERIFY(form.OptionEnglish()->isChecked());

    click(form.OptionChinese());
    QVERIFY(form.OptionChinese()->isChecked());
    QVERIFY(!form.OptionEnglish()->isChecked());
    QVERIFY(form.CheckAutoplay()->isChecked());
}

void FormMainTest::tabOrder_data()
{
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<QStringList>("order");

    // clang-format off
    QTest::newRow("options as the window opens")
        << QStringList{} << QStringList{u"cmdNext"_s,         u"cmdPrev"_s,       u"ComboBook"_s,
                                        u"OptionReadClick"_s, u"OptionEnglish"_s, u"CommandNextUnit"_s,
                                        u"CommandPrevUnit"_s, u"ComboUnit"_s,     u"cmdNext"_s};
    QTest::newRow("the selected option of each frame")
        << QStringList{u"CheckAutoplay"_s, u"OptionBoth"_s}
        << QStringList{u"cmdNext"_s,         u"cmdPrev"_s,         u"ComboBook"_s, u"CheckAutoplay"_s, u"OptionBoth"_s,
                       u"CommandNextUnit"_s, u"CommandPrevUnit"_s, u"ComboUnit"_s, u"cmdNext"_s};
    QTest::newRow("reading on change, Chinese")
        << QStringList{u"CheckReadBrowse"_s, u"OptionChinese"_s}
        << QStringList{u"cmdNext"_s,         u"cmdPrev"_s,       u"ComboBook"_s,
                       u"CheckReadBrowse"_s, u"OptionChinese"_s, u"CommandNextUnit"_s,
                       u"CommandPrevUnit"_s, u"ComboUnit"_s,     u"cmdNext"_s};
    // clang-format on
}

void FormMainTest::tabOrder()
{
    QFETCH(QStringList, select);
    QFETCH(QStringList, order);

    BareWindow window;
    FormMain &form = window.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (const QString &name : select)
        click(option(form, name));
    form.cmdNext()->setFocus();

    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, order);
}

void FormMainTest::keysActOnCmdNext_data()
{
    QTest::addColumn<Qt::Key>("key");
    // clang-format off
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter on the keypad") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
    // clang-format on
}

void FormMainTest::keysActOnCmdNext()
{
    QFETCH(Qt::Key, key);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.cmdNext());

    // The key reaches the button through the window's focus. From word 1, "cat", one press must
    // lead to word 2, "dog", and no further.
    QTest::keyClick(form.windowHandle(), key);
    QCOMPARE(session->library->currentWord(), 2);
    QCOMPARE(session->english(), QStringLiteral("dog"));
}

void FormMainTest::activatedOnFirstShowAndReturnFromAnotherWindow()
{
    BareWindow window;
    FormMain &form = window.form;
    QSignalSpy activated(&form, &FormMain::activated);

    form.show();
    QCOMPARE(activated.count(), 1);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(activated.count(), 1);

    // A message box that comes and goes is no Activate.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    testsupport::ActivationCounter back(&form);
    QMessageBox::information(&form, QStringLiteral("Lexivox"), QStringLiteral("没有了"));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The window has had its activation event back: nothing is still to come.
    QTRY_VERIFY(back.count >= 1);
    QCOMPARE(activated.count(), 1);

    // Coming back from another window of the program is.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(activated.count(), 2);
}

void FormMainTest::closeIsNeverRefused()
{
    BareWindow window;
    FormMain &form = window.form;
    QSignalSpy unloading(&form, &FormMain::unloading);
    form.show();
    QVERIFY(form.close());
    QCOMPARE(unloading.count(), 1);
    QVERIFY(!form.isVisible());
}

void FormMainTest::pictureFitted_data()
{
    QTest::addColumn<QSize>("picture"); // empty: no picture file
    QTest::addColumn<bool>("undecodable");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("shown");

    // clang-format off
    QTest::newRow("4 wide, 3 high") << QSize(400, 300) << false << QSize(273, 205) << true;
    QTest::newRow("square") << QSize(120, 120) << false << QSize(273, 273) << true;
    QTest::newRow("2 wide, 3 high: capped") << QSize(200, 300) << false << QSize(244, 367) << true;
    QTest::newRow("no picture") << QSize() << false << QSize(273, 353) << false;
    QTest::newRow("a file that is no picture") << QSize(40, 30) << true << QSize(273, 353) << false;
    // clang-format on
}

void FormMainTest::pictureFitted()
{
    QFETCH(QSize, picture);
    QFETCH(bool, undecodable);
    QFETCH(QSize, pixels);
    QFETCH(bool, shown);

    LibraryFixture fixture = LibraryFixture::oneUnit(words({QStringLiteral("cat"), QStringLiteral("dog")}));
    // A default QSize is invalid and stands for a word without a picture file; the second word
    // never gets one.
    if (picture.isValid())
        fixture.addPicture(QStringLiteral("cat"), picture);
    auto session = openSession(fixture, [undecodable](const QString &folder) {
        // Replaces the picture with 200 equal bytes, so that the file exists under the right name
        // but cannot be decoded.
        if (undecodable)
            QVERIFY(
                testsupport::writeBytes(testsupport::picturePath(folder, QStringLiteral("cat")), QByteArray(200, 'x')));
    });
    QVERIFY(session);
    FormMain &form = *session->form;

    // The corner stays at 704, 56 for every shape; only the size follows the picture.
    QCOMPARE(form.Image1()->geometry(), QRect(QPoint(704, 56), pixels));
    QVERIFY(!form.Image1()->isHidden());
    QCOMPARE(form.Image1()->hasPicture(), shown);
    if (shown)
        QCOMPARE(form.Image1()->pictureSize(), picture);
    // The texts must be set even if the picture is absent or cannot be decoded.
    QCOMPARE(form.LabelEnglish()->text(), QStringLiteral("cat"));
    QCOMPARE(form.LabelChinese()->text(), QStringLiteral("中文cat"));
    QCOMPARE(form.LabelAnimation()->text(), kPrompt);

    // The next word has no picture: the area goes back to its full size, empty.
    form.onCmdNextClick();
    QCOMPARE(form.Image1()->geometry(), QRect(704, 56, 273, 353));
    QVERIFY(!form.Image1()->hasPicture());
}

void FormMainTest::unitWithoutWords()
{
    // One book whose single unit has no words, so that loading succeeds while there is no current
    // word to show.
    LibraryFixture fixture =
        LibraryFixture::fromBooks({{QStringLiteral("Book 1"), {{QStringLiteral("Empty"), {}}}, {}}});
    auto session = openSession(fixture);
    QVERIFY(session);
    FormMain &form = *session->form;

    QCOMPARE(form.LabelEnglish()->text(), QString());
    QCOMPARE(form.LabelChinese()->text(), QString());
    QVERIFY(!form.Image1()->hasPicture());

    // Reading on change is the option under which a step would speak, so this choice gives the
    // handlers below the most reason to play something.
    click(form.CheckReadBrowse());
    form.onCmdNextClick();
    form.onCmdPrevClick();
    click(form.LabelEnglish());
    click(form.Image1());
    // Every handler stops what might still play, and nothing else reaches the device.
    QCOMPARE(session->device->writes(), QStringList(4, QStringLiteral("23=Close")));
    QCOMPARE(form.LabelEnglish()->text(), QString());
}

void FormMainTest::clickSpeaks_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("readingOption");
    // clang-format off
    QTest::newRow("English text") << u"LabelEnglish"_s << u"OptionReadClick"_s;
    QTest::newRow("Chinese text") << u"LabelChinese"_s << u"OptionReadClick"_s;
    QTest::newRow("picture") << u"Image1"_s << u"OptionReadClick"_s;
    QTest::newRow("picture, reading on change") << u"Image1"_s << u"CheckReadBrowse"_s;
    QTest::newRow("English text, auto-play") << u"LabelEnglish"_s << u"CheckAutoplay"_s;
    // clang-format on
}

void FormMainTest::clickSpeaks()
{
    QFETCH(QString, control);
    QFETCH(QString, readingOption);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(option(form, readingOption));
    // A label hidden by the display mode could not be clicked by a user.
    click(form.OptionBoth()); // both texts can be clicked

    click(form.findChild<QWidget *>(control));
    click(form.findChild<QWidget *>(control));
    // The second click starts the recording over: it closes the device first.
    QCOMPARE(session->device->writes(),
             session->playWrites(QStringLiteral("cat")) + session->playWrites(QStringLiteral("cat")));
}

void FormMainTest::voicePath_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("fileName"); // relative to the library folder; empty: nothing is played

    // clang-format off
    QTest::newRow("recording on disk") << u"cat"_s << true << u"voice/cat.wav"_s;
    QTest::newRow("no recording: the name it would have") << u"pear"_s << false << u"voice/pear.WAV"_s;
    QTest::newRow("text that leaves the folder") << u"../evil"_s << false << QString();
    QTest::newRow("text with a backslash") << u"a\\b"_s << false << QString();
    // clang-format on
    // Nothing plays, but the device hears the four writes; a decoy recording
    // named ".wav" is never looked up or made clear.
    // clang-format off
    QTest::newRow("empty text") << QString() << false << u"voice/.WAV"_s;
    // clang-format on
}

void FormMainTest::voicePath()
{
    QFETCH(QString, english);
    QFETCH(bool, recorded);
    QFETCH(QString, fileName);
    LibraryFixture fixture = LibraryFixture::oneUnit({{english, u"中文"_s}});
    if (recorded)
        fixture.addRecording(english);
    if (english.isEmpty())
        fixture.addRecording(QString());
    // Files that an unsafe text would reach if it were used as a path.
    auto session = openSession(fixture, [](const QString &folder) {
        QVERIFY(testsupport::writeBytes(folder + u"/evil.jpg"_s, testsupport::makeJpeg(QSize(40, 30))));
        QVERIFY(testsupport::writeBytes(folder + u"/evil.wav"_s, testsupport::makeWav()));
    });
    QVERIFY(session);
    FormMain &form = *session->form;
    QCOMPARE(form.LabelEnglish()->text(), english);
    QVERIFY(!form.Image1()->hasPicture());

    form.onImage1Click();
    QStringList expected{u"23=Close"_s};
    if (!fileName.isEmpty())
        expected << u"22="_s + fileName << u"23=Open"_s << u"23=Play"_s;
    QCOMPARE(session->device->writes(), expected);
    if (english.isEmpty())
        QCOMPARE(testsupport::formOf(session->folder() + u"/voice/.wav"_s), scrambler::DetectedForm::Scrambled);
}

void FormMainTest::stepUnderReadingOption_data()
{
    QTest::addColumn<QString>("readingOption");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("speaks");

    // clang-format off
    QTest::newRow("next, read on click") << u"OptionReadClick"_s << true << u"dog"_s << false;
    // The session starts on the first of three words, so a step back wraps round to "fish".
    QTest::newRow("previous, read on click") << u"OptionReadClick"_s << false << u"fish"_s << false;
    QTest::newRow("next, read on change") << u"CheckReadBrowse"_s << true << u"dog"_s << true;
    QTest::newRow("previous, read on change") << u"CheckReadBrowse"_s << false << u"fish"_s << true;
    QTest::newRow("next, auto-play") << u"CheckAutoplay"_s << true << u"dog"_s << false;
    // clang-format on
}

void FormMainTest::stepUnderReadingOption()
{
    QFETCH(QString, readingOption);
    QFETCH(bool, forward);
    QFETCH(QString, english);
    QFETCH(bool, speaks);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(option(form, readingOption));

    click(forward ? form.cmdNext() : form.cmdPrev());
    QCOMPARE(session->english(), english);
    // A step closes the device before it changes the word, and speaking the new word begins with a
    // Close of its own. Reading on change therefore gives five writes: Close, Close, path, Open,
    // Play.
    QStringList expected{QStringLiteral("23=Close")};
    if (speaks)
        expected += session->playWrites(english);
    QCOMPARE(session->device->writes(), expected);
}

void FormMainTest::autoPlayTick_data()
{
    QTest::addColumn<QString>("readingOption");
    QTest::addColumn<QString>("displayMode");
    QTest::addColumn<int>("startWord");
    QTest::addColumn<QString>("english");

    // clang-format off
    QTest::newRow("auto-play steps and speaks") << u"CheckAutoplay"_s << u"OptionEnglish"_s << 1 << u"dog"_s;
    QTest::newRow("from the last word to the first") << u"CheckAutoplay"_s << u"OptionEnglish"_s << 3 << u"cat"_s;
    QTest::newRow("English text hidden") << u"CheckAutoplay"_s << u"OptionChinese"_s << 1 << u"dog"_s;
    QTest::newRow("read on click: nothing") << u"OptionReadClick"_s << u"OptionEnglish"_s << 1 << u"cat"_s;
    QTest::newRow("read on change: nothing") << u"CheckReadBrowse"_s << u"OptionEnglish"_s << 1 << u"cat"_s;
    // clang-format on
}

void FormMainTest::autoPlayTick()
{
    QFETCH(QString, readingOption);
    QFETCH(QString, displayMode);
    QFETCH(int, startWord);
    QFETCH(QString, english);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(option(form, readingOption));
    click(option(form, displayMode));
    // Moves to the row's starting word and shows it, then clears the record so that it holds the
    // tick alone.
    session->library->setCurrentWord(static_cast<qint16>(startWord));
    form.LoadWordPic();
    session->device->clear();

    // The handler is called directly because the session has stopped Timer1; the test need not
    // wait three seconds.
    form.onTimer1Tick();
    QCOMPARE(session->library->currentEnglish(), english);
    // Under the other two options the device must get nothing at all, not even a Close, or a tick
    // would cut off a recording that the user has started.
    const QStringList expected = readingOption == QLatin1String("CheckAutoplay")
                                     ? QStringList{QStringLiteral("23=Close")} + session->playWrites(english)
                                     : QStringList{};
    QCOMPARE(session->device->writes(), expected);
}

void FormMainTest::closeBeforeEveryWordChange_data()
{
    QTest::addColumn<QString>("action");
    // clang-format off
    QTest::newRow("next") << u"next"_s;
    QTest::newRow("previous") << u"previous"_s;
    QTest::newRow("auto-play tick") << u"tick"_s;
    // clang-format on
}

void FormMainTest::closeBeforeEveryWordChange()
{
    QFETCH(QString, action);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(form.CheckReadBrowse());
    // The record is cleared after this click, so the first entry below belongs to the change of
    // word and not to the start of this recording.
    form.onLabelEnglishClick(); // a recording of the old word is playing
    session->device->clear();

    if (action == QLatin1String("tick")) {
        click(form.CheckAutoplay());
        form.onTimer1Tick();
    } else {
        click(action == QLatin1String("next") ? form.cmdNext() : form.cmdPrev());
    }
    QVERIFY(session->library->currentEnglish() != QStringLiteral("cat"));
    // The tag carries the proof: "@cat" means the library was still on the old word when the Close
    // arrived. Asking for value(0) gives an empty text if nothing was written, which fails the
    // comparison without a crash.
    QCOMPARE(session->device->tagged().value(0), QStringLiteral("23=Close@cat"));
}

void FormMainTest::stepsWrap_data()
{
    QTest::addColumn<QStringList>("english");
    QTest::addColumn<int>("startWord");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("word");

    const QStringList three{u"cat"_s, u"dog"_s, u"fish"_s};
    // clang-format off
    QTest::newRow("next from the last to the first") << three << 3 << true << 1;
    QTest::newRow("previous from the first to the last") << three << 1 << false << 3;
    QTest::newRow("next in the middle") << three << 2 << true << 3;
    QTest::newRow("previous in the middle") << three << 2 << false << 1;
    // With one word a step leads back to the same word, which is closed and spoken again like any
    // other.
    QTest::newRow("one word, next") << QStringList{u"cat"_s} << 1 << true << 1;
    QTest::newRow("one word, previous") << QStringList{u"cat"_s} << 1 << false << 1;
    // clang-format on
}

void FormMainTest::stepsWrap()
{
    QFETCH(QStringList, english);
    QFETCH(int, startWord);
    QFETCH(bool, forward);
    QFETCH(int, word);
    LibraryFixture fixture = LibraryFixture::oneUnit(words(english));
    fixture.addMediaForEveryWord();
    auto session = openSession(fixture);
    QVERIFY(session);
    FormMain &form = *session->form;
    // Reading on change is selected so that the writes also show which word a step ended on.
    click(form.CheckReadBrowse());
    session->library->setCurrentWord(static_cast<qint16>(startWord));
    form.LoadWordPic();
    session->device->clear();

    forward ? form.onCmdNextClick() : form.onCmdPrevClick();
    QCOMPARE(session->library->currentWord(), word);
    // Word numbers start at 1 and the list at 0, so word 3 is entry 2, "fish".
    QCOMPARE(session->english(), english.at(word - 1));
    QCOMPARE(session->device->writes(),
             QStringList{QStringLiteral("23=Close")} + session->playWrites(english.at(word - 1)));
}

void FormMainTest::displayModeKeptThroughNewWord_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("englishShown");
    QTest::addColumn<bool>("chineseShown");

    // clang-format off
    QTest::newRow("as opened") << QStringList{} << true << false;
    QTest::newRow("English") << QStringList{u"OptionEnglish"_s} << true << false;
    QTest::newRow("Chinese") << QStringList{u"OptionChinese"_s} << false << true;
    QTest::newRow("both") << QStringList{u"OptionBoth"_s} << true << true;
    QTest::newRow("both, then English") << QStringList{u"OptionBoth"_s, u"OptionEnglish"_s} << true << false;
    QTest::newRow("Chinese, then both") << QStringList{u"OptionChinese"_s, u"OptionBoth"_s} << true << true;
    // clang-format on
}

void FormMainTest::displayModeKeptThroughNewWord()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, englishShown);
    QFETCH(bool, chineseShown);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    for (const QString &name : clicks)
        click(option(form, name));

    // Checks the mode on the first word and again after one step, then steps once more, which is
    // why the texts below are those of the third word.
    for (int step = 0; step < 2; ++step) {
        QCOMPARE(form.LabelEnglish()->isVisible(), englishShown);
        QCOMPARE(form.LabelChinese()->isVisible(), chineseShown);
        form.onCmdNextClick();
    }
    QCOMPARE(form.LabelEnglish()->text(), QStringLiteral("fish"));
    QCOMPARE(form.LabelChinese()->text(), QStringLiteral("中文fish"));
    // Reading on click is still selected, so neither the display options nor the steps may play
    // anything.
    QCOMPARE(session->device->writes().count(QStringLiteral("23=Play")), 0);
}

void FormMainTest::animationWritesWordOut_data()
{
    QTest::addColumn<QString>("displayMode");
    // clang-format off
    QTest::newRow("English") << u"OptionEnglish"_s;
    QTest::newRow("Chinese: English text hidden") << u"OptionChinese"_s;
    QTest::newRow("both") << u"OptionBoth"_s;
    // clang-format on
}

void FormMainTest::animationWritesWordOut()
{
    QFETCH(QString, displayMode);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(option(form, displayMode));

    click(form.LabelAnimation());
    QCOMPARE(form.LabelAnimation()->text(), QString());
    QVERIFY(form.Timer2()->isActive());
    // The counter holds how many letters the next tick will show, so it starts at 1 while the
    // label is still empty.
    QCOMPARE(form.iWordAnimation(), 1);
    QCOMPARE(session->device->writes(), session->playWrites(QStringLiteral("cat")));

    QStringList shown;
    // The first three ticks show "c", "ca" and "cat". The timer is still running after the whole
    // word is there; a fourth tick finds no letter left, stops it and leaves the text alone.
    for (int tick = 0; tick < 3; ++tick) {
        form.onTimer2Tick();
        shown.append(form.LabelAnimation()->text());
    }
    QCOMPARE(shown, (QStringList{u"c"_s, u"ca"_s, u"cat"_s}));
    QVERIFY(form.Timer2()->isActive());
    form.onTimer2Tick();
    QVERIFY(!form.Timer2()->isActive());
    QCOMPARE(form.LabelAnimation()->text(), QStringLiteral("cat"));
}

void FormMainTest::animationOfEmptyText()
{
    auto session = openSession(LibraryFixture::oneUnit({{QString(), QStringLiteral("空")}}));
    QVERIFY(session);
    FormMain &form = *session->form;
    form.onLabelAnimationClick();
    // The animation starts even for an empty text. Its first tick is already past the end and has
    // to stop the timer.
    QVERIFY(form.Timer2()->isActive());
    form.onTimer2Tick();
    QVERIFY(!form.Timer2()->isActive());
    QCOMPARE(form.LabelAnimation()->text(), QString());
}

void FormMainTest::animationRestartsOnSecondClick()
{
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(form.LabelAnimation());
    form.onTimer2Tick();
    form.onTimer2Tick();
    QCOMPARE(form.LabelAnimation()->text(), QStringLiteral("ca"));

    click(form.LabelAnimation());
    QCOMPARE(form.LabelAnimation()->text(), QString());
    // A second click in the middle of the word must put the counter back as well as the text, or
    // the next tick would show "cat" instead of "c".
    QCOMPARE(form.iWordAnimation(), 1);
    form.onTimer2Tick();
    QCOMPARE(form.LabelAnimation()->text(), QStringLiteral("c"));
    // Each click on the animation also plays the recording from its start, so the four writes
    // appear twice.
    QCOMPARE(session->device->writes(),
             session->playWrites(QStringLiteral("cat")) + session->playWrites(QStringLiteral("cat")));
}

void FormMainTest::animationStopsOnChangeOfWord()
{
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(form.LabelAnimation());
    form.onTimer2Tick();
    QCOMPARE(form.LabelAnimation()->text(), QStringLiteral("c"));

    click(form.cmdNext());
    QCOMPARE(form.LabelAnimation()->text(), kPrompt);
    QVERIFY(!form.Timer2()->isActive());
    // A tick already queued goes with the stopped timer.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(form.LabelAnimation()->text(), kPrompt);

    click(form.LabelAnimation());
    form.onTimer2Tick();
    // Starts with the first letter of "dog", which shows that the new animation uses the new word
    // and begins at its first letter.
    QCOMPARE(form.LabelAnimation()->text(), QStringLiteral("d"));
}

void FormMainTest::labelsShowLibraryTextAsIs_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    // clang-format off
    QTest::newRow("bold markup") << u"<b>x</b>"_s << u"<i>中</i>"_s;
    QTest::newRow("an image tag") << u"<img src=\"evil.png\">"_s << u"<img src=/etc/passwd>"_s;
    QTest::newRow("an entity and a line break") << u"a&amp;b<br>c"_s << u"&lt;中&gt;"_s;
    // clang-format on
}

void FormMainTest::labelsShowLibraryTextAsIs()
{
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    auto session = openSession(LibraryFixture::oneUnit({{english, chinese}}));
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    click(form.OptionBoth());

    QCOMPARE(form.LabelEnglish()->text(), english);
    QCOMPARE(form.LabelChinese()->text(), chinese);
    const auto labels = form.findChildren<QLabel *>();
    // Asks every label in the window for plain text, including those that never show a word of the
    // library.
    for (const QLabel *label : labels)
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    // Shown as plain text, the markup takes the room of its characters.
    const QFontMetrics metrics(form.LabelEnglish()->font());
    // Read as rich text, "<b>x</b>" would need room for a single letter; as plain text it needs
    // all eight characters. One pixel of difference is allowed for rounding.
    QVERIFY(qAbs(form.LabelEnglish()->sizeHint().width() - metrics.horizontalAdvance(english)) <= 1);

    click(form.LabelAnimation());
    // Runs one tick more than the text has characters, so the animation is complete and its timer
    // stopped.
    for (int tick = 0; tick <= english.size(); ++tick)
        form.onTimer2Tick();
    QCOMPARE(form.LabelAnimation()->text(), english);
}

void FormMainTest::arrowsFollowEachFramesOrder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("selected"); // after each key

    const QList<int> up3{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up};
    const QList<int> down3{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down};
    // clang-format off
    QTest::newRow("reading options, up") << u"OptionReadClick"_s << up3
                                         << QStringList{u"CheckAutoplay"_s, u"CheckReadBrowse"_s, u"OptionReadClick"_s};
    QTest::newRow("reading options, down")
        << u"OptionReadClick"_s << down3 << QStringList{u"CheckReadBrowse"_s, u"CheckAutoplay"_s, u"OptionReadClick"_s};
    // Right acts like Down and Left like Up, so one step right and one step left lead back to the
    // start.
    QTest::newRow("reading options, left and right")
        << u"CheckReadBrowse"_s << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}
        << QStringList{u"CheckAutoplay"_s, u"CheckReadBrowse"_s, u"OptionReadClick"_s};
    QTest::newRow("display modes, down") << u"OptionEnglish"_s << down3
                                         << QStringList{u"OptionChinese"_s, u"OptionBoth"_s, u"OptionEnglish"_s};
    QTest::newRow("display modes, up") << u"OptionEnglish"_s << up3
                                       << QStringList{u"OptionBoth"_s, u"OptionChinese"_s, u"OptionEnglish"_s};
    // The minus sign is only this table's mark for a key pressed on the keypad; the test takes it
    // off again before sending the key.
    QTest::newRow("display modes, keypad")
        << u"OptionEnglish"_s << QList<int>{-Qt::Key_Down, -Qt::Key_Down, -Qt::Key_Up}
        << QStringList{u"OptionChinese"_s, u"OptionBoth"_s, u"OptionChinese"_s};
    // clang-format on
}

void FormMainTest::arrowsFollowEachFramesOrder()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, selected);
    auto session = openSession(threeWords());
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    click(option(form, start));
    // The arrows act on the focused option, so the click must have given it the focus and not just
    // selected it.
    QCOMPARE(QApplication::focusWidget(), option(form, start));

    QStringList seen;
    for (int key : keys) {
        // A negative key: the same key on the keypad.
        QTest::keyClick(form.windowHandle(), Qt::Key(qAbs(key)), key < 0 ? Qt::KeypadModifier : Qt::NoModifier);
        auto *focused = qobject_cast<QRadioButton *>(QApplication::focusWidget());
        QVERIFY(focused);
        // An arrow moves focus and selection together; focus on an unselected option would be an
        // error.
        QVERIFY(focused->isChecked());
        seen.append(focused->objectName());
    }
    QCOMPARE(seen, selected);
    // Selected by arrow, a display mode runs its click: the texts follow it.
    if (seen.last() == QLatin1String("OptionEnglish") || seen.last() == QLatin1String("OptionChinese")) {
        QCOMPARE(form.LabelEnglish()->isVisible(), seen.last() == QLatin1String("OptionEnglish"));
        QCOMPARE(form.LabelChinese()->isVisible(), seen.last() == QLatin1String("OptionChinese"));
    }
    // Nothing stepped: the arrows kept their meaning inside the frame.
    QCOMPARE(session->library->currentWord(), 1);
}

namespace {

// Where and how a control draws its caption, as its style lays it out.
struct CaptionBox
{
    QRect rect;
    int flags = 0;
    std::optional<QPointF> baseline; // a single line the label places itself
};

CaptionBox captionBox(QWidget *widget)
{
    if (auto *label = qobject_cast<study_window::ClickableLabel *>(widget)) {
        const auto line = study_window::placeSingleLine(label->text(), label->font(), label->contentsRect(),
                                                        label->alignment(), label->devicePixelRatioF());
        if (line)
            return {label->contentsRect(), 0, line->origin};
    }
    if (auto *label = qobject_cast<QLabel *>(widget))
        return {label->contentsRect(), int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0), {}};
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = qobject_cast<QAbstractButton *>(widget)->text();
    if (qobject_cast<QRadioButton *>(widget)) {
        const QRect rect = widget->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, widget);
        return {rect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic), {}};
    }
    if (qobject_cast<QPushButton *>(widget)->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect rect = widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget);
    return {rect, int(Qt::AlignCenter | Qt::TextShowMnemonic), {}};
}

// The ink of `text` drawn as the control draws it, in the control's
// coordinates: painted without clipping onto a canvas three times its size.
QRect inkOf(const QString &text, const QFont &font, const CaptionBox &box, const QSize &control)
{
    const QPoint origin(control.width(), control.height());
    QImage canvas(control * 3, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (box.baseline)
            painter.drawText(*box.baseline + origin, text);
        else
            painter.drawText(box.rect.translated(origin), box.flags, text);
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.translated(-origin);
}

void fixedCaptionRows()
{
    QTest::addColumn<QString>("name");
    for (const study_window::ControlSpec &spec : study_window::windowControls()) {
        // Takes the controls whose caption is fixed, and the animation label, whose prompt comes
        // from the table too. The name's characters are passed as a C string, so the names in the
        // table have to be zero-terminated.
        if (spec.content == study_window::ControlContent::FixedCaption ||
            spec.content == study_window::ControlContent::WordAnimation)
            QTest::newRow(spec.name.data()) << QString(spec.name);
    }
}

} // namespace

void FormMainTest::captionsInkInsideTheirControls_data()
{
    fixedCaptionRows();
}

// Each fixed caption, drawn in the fonts the window really gets, leaves no
// ink outside its control: nothing of it is cut off.
void FormMainTest::captionsInkInsideTheirControls()
{
    QFETCH(QString, name);
    BareWindow window;
    FormMain &form = window.form;
    form.show();
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    const QString text = study_window::findControl(name)->caption.toString();
    QVERIFY(!text.isEmpty());

    const QRect ink = inkOf(text, widget->font(), captionBox(widget), widget->size());
    QVERIFY(!ink.isEmpty());
    QVERIFY2(widget->rect().contains(ink), qPrintable(u"ink %1,%2 %3x%4 in a control of %5x%6"_s.arg(ink.x())
                                                          .arg(ink.y())
                                                          .arg(ink.width())
                                                          .arg(ink.height())
                                                          .arg(widget->width())
                                                          .arg(widget->height())));
}

void FormMainTest::chineseOfACaptionFromOneFace_data()
{
    fixedCaptionRows();
}

// Every Chinese character of a caption comes from the face its font's family
// list names for Chinese, none from a fallback found elsewhere.
void FormMainTest::chineseOfACaptionFromOneFace()
{
    QFETCH(QString, name);
    const study_window::ControlSpec *spec = study_window::findControl(name);
    QVERIFY(spec);
    const QString text = spec->caption.toString();
    // The list of faces for this family is the same source the expected face is picked from below.
    const QStringList families = study_window::fontFamiliesFor(spec->font.family);
    QVERIFY(!families.isEmpty());

    // Laid out with the window's own font, so the layout picks faces for the characters as a
    // control with that font would.
    QTextLayout layout(text, study_window::windowFont(spec->font));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> faces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Latin letters, digits and punctuation may come from another face, so only Han characters
        // are counted.
        if (text.at(i).script() != QChar::Script_Han)
            continue;
        // Asks for the glyphs of one character at a time; the run names the face really used for
        // it.
        const auto runs = layout.glyphRuns(int(i), 1);
        QCOMPARE(runs.size(), 1);
        faces.insert(runs.first().rawFont().familyName());
    }
    // More than one face means that characters were mixed from different fonts. A caption without
    // Chinese would give none and fail here as well.
    QCOMPARE(faces.size(), 1);
    const QString face = *faces.begin();
    // The first face of the list that has Chinese: the Kai face for Kai, the
    // sans-serif face for Arial and Dotum.
    const QString expected = spec->font.family == study_window::kKaiFamily ? families.first() : families.last();
    // Compared without regard to case, because the font system may report a family name in another
    // spelling than the list has.
    QCOMPARE(face.toCaseFolded(), expected.toCaseFolded());
}

void FormMainTest::singleLineInkInsideItsLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<bool>("whereTheLabelPutsIt"); // at the top: the line fits as it is

    // clang-format off
    QTest::newRow("prompt")             << u"LabelAnimation"_s << kPrompt                       << true  << false;
    QTest::newRow("animated happy")     << u"LabelAnimation"_s << u"happy"_s                    << true  << false;
    QTest::newRow("English July")       << u"LabelEnglish"_s   << u"July"_s                     << true  << true;
    QTest::newRow("Chinese 鸡蛋")       << u"LabelChinese"_s   << u"鸡蛋"_s                     << true  << true;
    QTest::newRow("wider than a line")  << u"LabelEnglish"_s   << u"a very long English phrase"_s << false << false;
    QTest::newRow("a line break")       << u"LabelAnimation"_s << u"ab\ncd"_s                   << false << false;
    // clang-format on
}

// A text that fits on one line has all its ink inside the label; it is moved
// only where the line drawn from the top would cut it.
void FormMainTest::singleLineInkInsideItsLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, oneLine);
    QFETCH(bool, whereTheLabelPutsIt);
    const study_window::ControlSpec *spec = study_window::findControl(label);
    QVERIFY(spec);
    const QFont font = study_window::windowFont(spec->font);
    const QRectF box(QPointF(0, 0), QSizeF(study_window::twipsToPixels(spec->twips).size()));

    const auto line = study_window::placeSingleLine(text, font, box, spec->alignment, 1.0);
    QCOMPARE(line.has_value(), oneLine);
    if (!line)
        return;
    QCOMPARE(line->ink, study_window::inkBounds(text, font).translated(line->origin));
    QVERIFY2(box.contains(line->ink), qPrintable(u"ink %1,%2 to %3,%4"_s.arg(line->ink.left())
                                                     .arg(line->ink.top())
                                                     .arg(line->ink.right())
                                                     .arg(line->ink.bottom())));
    QCOMPARE(line->origin.y() == qRound(QFontMetricsF(font).ascent()), whereTheLabelPutsIt);
}

void FormMainTest::focusedControlMarked()
{
    BareWindow window;
    FormMain &form = window.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const auto surrounds = [&form](QWidget *control) {
        const study_window::FocusMarker *marker = form.focusMarker();
        const QRect area(control->mapTo(&form, QPoint(0, 0)), control->size());
        const int margin = study_window::FocusMarker::kWidth + study_window::FocusMarker::kGap;
        return marker->isVisible() && marker->followed() == control &&
               marker->geometry() == area.adjusted(-margin, -margin, margin, margin);
    };
    QVERIFY(surrounds(form.cmdNext()));
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        QVERIFY2(surrounds(QApplication::focusWidget()), qPrintable(QApplication::focusWidget()->objectName()));
    }
    // Its ring is drawn in the highlight colour, over whatever lies beneath.
    const QImage shot = form.grab().toImage();
    const QRect ring = form.focusMarker()->geometry();
    QCOMPARE(shot.pixelColor(ring.left(), ring.center().y()), form.palette().color(QPalette::Highlight));
}

void FormMainTest::pictureKeptAtDeviceSize()
{
    LibraryFixture fixture = LibraryFixture::oneUnit(words({QStringLiteral("cat")}));
    fixture.addPicture(QStringLiteral("cat"), QSize(800, 600));
    auto session = openSession(fixture);
    QVERIFY(session);
    FormMain &form = *session->form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const qreal ratio = form.Image1()->devicePixelRatioF();
    // The suite may run with a scale factor set from outside; then the window has to use exactly
    // that factor, or the sizes below would be tested at the wrong scale.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    // This remains the size of the picture in the file, while the pixmap is already scaled for the
    // screen.
    QCOMPARE(form.Image1()->pictureSize(), QSize(800, 600));
    const QPixmap &pixmap = form.Image1()->pixmap();
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    // The pixmap has one pixel for each device pixel of the area. An 800 by 600 picture has the 4
    // to 3 shape that pictureFitted expects at 273 by 205, so at ratio 2 the pixmap measures 546
    // by 410.
    QCOMPARE(pixmap.size(), QSize(qRound(form.Image1()->width() * ratio), qRound(form.Image1()->height() * ratio)));
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), form.Image1()->size());
}

// The word shown again with the same picture bytes keeps the pixmap it has (no
// second decode); new bytes in the file are decoded and shown.
void FormMainTest::samePictureAgainIsKeptUntilItsFileChanges()
{
    LibraryFixture fixture = LibraryFixture::oneUnit(words({QStringLiteral("cat")}));
    fixture.addPicture(QStringLiteral("cat"), QSize(400, 300));
    auto session = openSession(fixture);
    QVERIFY(session);
    FormMain &form = *session->form;
    QCOMPARE(form.Image1()->pictureSize(), QSize(400, 300));
    // The cache key identifies the pixmap's content: a copy shares it, while a newly decoded
    // pixmap gets another one even if it looks the same.
    const qint64 shown = form.Image1()->pixmap().cacheKey();

    form.LoadWordPic();
    QCOMPARE(form.Image1()->pixmap().cacheKey(), shown);
    // Loading the same picture again must not scale the area a second time; it stays at the size
    // fitted at first.
    QCOMPARE(form.Image1()->geometry(), QRect(704, 56, 273, 205));
    QVERIFY(!form.Image1()->isHidden());

    // The current word's picture lies clear while it is shown.
    QImage square(120, 120, QImage::Format_RGB32);
    square.fill(Qt::darkGreen);
    QByteArray jpeg;
    // The picture is encoded to memory first, so the file gets complete JPEG bytes in one write.
    // Its square shape differs from the 4 to 3 of the first picture, so the change also shows in
    // the fitted size.
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(square.save(&buffer, "JPEG"));
    QVERIFY(testsupport::writeBytes(testsupport::picturePath(session->folder(), QStringLiteral("cat")), jpeg));
    form.LoadWordPic();
    QCOMPARE(form.Image1()->pictureSize(), QSize(120, 120));
    // A new key proves that the new bytes were decoded, and the area must follow the square
    // picture to 273 by 273.
    QVERIFY(form.Image1()->pixmap().cacheKey() != shown);
    QCOMPARE(form.Image1()->geometry(), QRect(704, 56, 273, 273));
}

// Run at scale 1 and 2 (CTest runs this suite's picture and placement tests
// a second time with QT_SCALE_FACTOR=2): a window larger than the screen
// keeps its top left corner on it.
void FormMainTest::titleBarOnTheScreen()
{
    BareWindow window;
    FormMain &form = window.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    QVERIFY2(
        available.contains(frame.topLeft()),
        qPrintable(
            u"frame at %1,%2 on %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(available.width()).arg(available.height())));
    QCOMPARE(frame.topLeft(), study_window::placeOnScreen(frame.size(), available));
}

// Creates a full widget application, which the windows, fonts and styles used here need.
QTEST_MAIN(FormMainTest)
#include "tst_FormMain.moc"
