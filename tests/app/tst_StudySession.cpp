#include "app/StudyRun.h"
#include "app/StudySession.h"
#include "folder/InstanceLock.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryFiles.h"
#include "study_window/FormMain.h"
#include "support/ActivationCounter.h"
#include "support/JetPatch.h"
#include "support/LibraryFixture.h"
#include "support/RecordingAudioDevice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace lexivox;
using namespace Qt::StringLiterals;
using app::StudySession;
using audio::Property;
using study_window::FormMain;
using testsupport::FixtureBook;
using testsupport::FixtureUnit;
using testsupport::FixtureWord;
using testsupport::LibraryFixture;

namespace {

// The text encodes the position, so that a wrong word or media file shows where it came from:
// wordOf(1, 2, 7) is b1u2w7. The numbers start at 1, like the positions the library reports.
QString wordOf(int book, int unit, int word)
{
    return QStringLiteral("b%1u%2w%3").arg(book).arg(unit).arg(word);
}

// With words = 0 the loop does not run and the unit exists without words. The English texts differ
// across the library, while the Chinese ones repeat from unit to unit, so checks of which word is
// shown use the English.
FixtureUnit unitOf(int book, int unit, int words)
{
    FixtureUnit result{QStringLiteral("Unit %1.%2").arg(book).arg(unit), {}};
    for (int w = 1; w <= words; ++w)
        result.words.push_back({wordOf(book, unit, w), QStringLiteral("词%1").arg(w)});
    return result;
}

// Book 1: five units, the second of seven words; book 2: four units; book 3: a
// single unit.
LibraryFixture threeBooks()
{
    std::vector<FixtureBook> books(3);
    const int unitsPerBook[] = {5, 4, 1};
    for (int b = 1; b <= 3; ++b) {
        books[b - 1].name = QStringLiteral("Book %1").arg(b);
        // Unit 2 of book 1 gets seven words and the others two, so book 1 has 2 + 7 + 2 + 2 + 2 =
        // 15.
        for (int u = 1; u <= unitsPerBook[b - 1]; ++u)
            books[b - 1].units.push_back(unitOf(b, u, b == 1 && u == 2 ? 7 : 2));
    }
    LibraryFixture fixture = LibraryFixture::fromBooks(books);
    fixture.addMediaForEveryWord();
    return fixture;
}

// Changes row 0 of FeatureTable in the fixture, so it has to run before the fixture is written to
// disk. The table must be there, since the result of table() is dereferenced. A default QVariant
// stands for NULL, which the broken-library test uses.
void setFeature(LibraryFixture &fixture, const QString &column, const QVariant &value)
{
    testsupport::setValue(*fixture.table(QStringLiteral("FeatureTable")), 0, column, value);
}

// Every write of the recording fake, with the form the file last named to the
// device had at the moment of the write.
class WatchingDevice final : public audio::WaveAudioDevice
{
public:
    explicit WatchingDevice(QString folder) : m_folder(std::move(folder)) {}

    void write(Property property, const QVariant &value) override
    {
        recorder.write(property, value);
        if (property == Property::FileName)
            m_file = QDir(m_folder).filePath(audio::RecordingAudioDevice::shown(value));
        forms.append(m_file.isEmpty() ? scrambler::DetectedForm::Unknown : testsupport::formOf(m_file));
    }

    audio::RecordingAudioDevice recorder;
    // Gets one entry for each write, so it lines up with recorder.writes() as long as the recorder
    // is not cleared: clearing the recorder leaves this list alone.
    QList<scrambler::DetectedForm> forms;

private:
    QString m_folder;
    QString m_file;
};

// A copy of what the box showed, kept because the box itself is gone by the time the test looks.
struct SeenBox
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString lastDeviceWrite;
};

// Closes each modal message box as it appears, noting what it showed.
class BoxCloser : public QObject
{
public:
    explicit BoxCloser(std::function<QString()> deviceState = {}) : m_deviceState(std::move(deviceState))
    {
        // A modal message box holds its caller in an event loop of its own. This timer fires
        // inside that loop, which is how the box gets closed while the test code is still waiting.
        // The closer therefore has to exist before the call that shows the box.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Recorded before the click, so that the device state is the one at the moment the box
            // was open.
            seen.append({box->text(), box->icon(), box->standardButtons(), box->windowTitle(),
                         m_deviceState ? m_deviceState() : QString()});
            // Without an Ok button the box is rejected, so that the waiting caller returns in
            // either case.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        });
        m_timer.start(20);
    }

    QList<SeenBox> seen;

private:
    std::function<QString()> m_deviceState;
    QTimer m_timer;
};

} // namespace

class TestStudySession : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void firstActivateOpensUnitOneOfLastBook_data();
    void firstActivateOpensUnitOneOfLastBook();
    void choosingBookOrUnit_data();
    void choosingBookOrUnit();
    void typingInAListChangesNothing();
    void typedTextNeverChoosesAnEntry_data();
    void typedTextNeverChoosesAnEntry();
    void shortcutsByFocusedControl_data();
    void shortcutsByFocusedControl();
    void focusAfterAChoiceFromAList_data();
    void focusAfterAChoiceFromAList();
    void unitButtons_data();
    void unitButtons();
    void activateRunsOnlyAfterAnotherWindowOfTheProgram_data();
    void activateRunsOnlyAfterAnotherWindowOfTheProgram();
    void closeComesBeforeTheRecordingIsScrambled_data();
    void closeComesBeforeTheRecordingIsScrambled();
    void unitWithoutWordsShowsAnEmptyArea();
    void wordsDeletedInAccessAreNotShown();
    void displayModeKeptThroughUnitAndBookChoice_data();
    void displayModeKeptThroughUnitAndBookChoice();
    void brokenLibraryGivesOneMessageAndLeavesFilesScrambled_data();
    void brokenLibraryGivesOneMessageAndLeavesFilesScrambled();
    void libraryWithoutSettingsOpensWithTheInstalledPassword();
    void runEndedWithoutAClosePutsEveryFileBackAndLetsGo();

private:
    // `beforeLoad` may change the written library; it returns an error message or nothing.
    void start(const LibraryFixture &fixture,
               const std::function<std::optional<QString>(const QString &folder)> &beforeLoad = {});
    void choose(QComboBox *list, int index);
    void play();
    QComboBox *books() const { return m_window->ComboBook(); }
    QComboBox *units() const { return m_window->ComboUnit(); }
    QStringList clearFiles() const { return testsupport::filesNotScrambled(m_dir->path()); }
    QStringList clearFilesOf(const QString &english) const;

    // The window takes the library and the device, and the session takes the window. Members are
    // destroyed in reverse order, so the users go before what they use, and the folder goes last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WatchingDevice> m_device;
    std::unique_ptr<library::WordLibrary> m_library;
    std::unique_ptr<FormMain> m_window;
    std::unique_ptr<StudySession> m_session;
};

void TestStudySession::start(const LibraryFixture &fixture,
                             const std::function<std::optional<QString>(const QString &folder)> &beforeLoad)
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const auto written = fixture.write(m_dir->path());
    QVERIFY2(!written, qPrintable(written.value_or(QString())));
    if (beforeLoad) {
        const auto changed = beforeLoad(m_dir->path());
        QVERIFY2(!changed, qPrintable(changed.value_or(QString())));
    }
    m_device = std::make_unique<WatchingDevice>(m_dir->path());
    m_library = std::make_unique<library::WordLibrary>(
        testsupport::openFolder(m_dir->path()), lexivox::folder::AccessMode::InPlace, testsupport::kFixturePassword);
    m_window = std::make_unique<FormMain>(*m_library, *m_device);
    m_session = std::make_unique<StudySession>(*m_window);
    const auto error = m_session->load();
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestStudySession::cleanup()
{
    // Closing runs the normal unload, which puts the files back in scrambled form. The null checks
    // matter for the broken-library test, which does not call start().
    if (m_window)
        m_window->close();
    m_session.reset();
    m_window.reset();
    // Checked once session and window are gone and before the folder is deleted: no test may leave
    // a clear file behind.
    if (m_dir)
        QCOMPARE(clearFiles(), QStringList());
    m_library.reset();
    m_device.reset();
    m_dir.reset();
}

// The learner picks an entry from the list's popup.
void TestStudySession::choose(QComboBox *list, int index)
{
    // index counts from 0, so choose(units(), 1) picks unit 2. Calling setCurrentIndex() would not
    // do the same: it does not emit activated(), which QComboBox reserves for a choice made by the
    // user.
    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    const QRect entry = view->visualRect(view->model()->index(index, 0));
    // An index past the end has an empty rectangle, so a wrong row fails here instead of clicking
    // on nothing.
    QVERIFY(entry.isValid());
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
    QTRY_VERIFY(!view->isVisible());
}

// Speaks the current word: its recording is open in the device.
void TestStudySession::play()
{
    QTest::mouseClick(m_window->LabelEnglish(), Qt::LeftButton);
    // Log entries read number=value. Callers depend on Play being the last entry, for example to
    // take its index as size() - 1.
    QCOMPARE(m_device->recorder.writes().last(), QStringLiteral("23=Play"));
}

QStringList TestStudySession::clearFilesOf(const QString &english) const
{
    // While a word is shown, its picture, its recording and the database are clear and the rest is
    // scrambled. List comparison depends on order, so this list must follow the order in which
    // filesNotScrambled() reports.
    return {QStringLiteral("Pics/%1.jpg").arg(english), QStringLiteral("dbEnglishword.mdb"),
            QStringLiteral("voice/%1.wav").arg(english)};
}

void TestStudySession::firstActivateOpensUnitOneOfLastBook_data()
{
    QTest::addColumn<int>("lastBook");
    QTest::addColumn<int>("lastUnit");
    QTest::addColumn<QString>("caption");

    // clang-format off
    QTest::newRow("LastBook 2, LastUnit 3") << 2 << 3 << QStringLiteral("Fixture Edition");
    QTest::newRow("LastBook 1, LastUnit 4") << 1 << 4 << QStringLiteral("Fixture Edition");
    QTest::newRow("empty caption") << 3 << 1 << QString();
    // clang-format on
}

void TestStudySession::firstActivateOpensUnitOneOfLastBook()
{
    QFETCH(int, lastBook);
    QFETCH(int, lastUnit);
    QFETCH(QString, caption);
    LibraryFixture fixture = threeBooks();
    setFeature(fixture, QStringLiteral("LastBook"), lastBook);
    setFeature(fixture, QStringLiteral("LastUnit"), lastUnit);
    setFeature(fixture, QStringLiteral("FeatureCaption"), caption);
    start(fixture);

    // Set-up, then one Close for the book selection and one for the unit
    // selection it runs; selecting the unit already selected runs nothing.
    const QStringList writes{QStringLiteral("24=false"),     QStringLiteral("25=true"),  QStringLiteral("26=false"),
                             QStringLiteral("21=WaveAudio"), QStringLiteral("23=Close"), QStringLiteral("23=Close")};
    // The whole log is compared, so it also shows that opening a unit plays nothing.
    QCOMPARE(m_device->recorder.writes(), writes);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Lexivox --- ") + caption);
    QCOMPARE(books()->count(), 3);
    QCOMPARE(books()->itemText(2), QStringLiteral("Book 3"));
    QCOMPARE(books()->currentIndex(), lastBook - 1);
    QCOMPARE(books()->currentText(), QStringLiteral("Book %1").arg(lastBook));
    QCOMPARE(units()->count(), int(m_library->unitCount()));
    QCOMPARE(units()->itemText(0), QStringLiteral("Unit %1.1").arg(lastBook));
    QCOMPARE(units()->currentIndex(), 0);
    QCOMPARE(m_library->currentBook(), lastBook);
    QCOMPARE(m_library->currentUnit(), 1);
    QCOMPARE(m_library->currentWord(), 1);
    QCOMPARE(m_window->imagewidth(), 4100);
    QCOMPARE(m_window->imageheight(), 5300);
    QCOMPARE(m_window->LabelEnglish()->text(), wordOf(lastBook, 1, 1));
    QVERIFY(m_window->Image1()->hasPicture());
    QCOMPARE(clearFiles(), clearFilesOf(wordOf(lastBook, 1, 1)));
}

void TestStudySession::choosingBookOrUnit_data()
{
    QTest::addColumn<int>("unitFirst");
    QTest::addColumn<int>("stepsFirst");
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("unitCount");

    // unit -1: only the book is chosen.
    // clang-format off
    QTest::newRow("the third book") << -1 << 0 << 3 << -1 << 1;
    // Three steps reach word 4 of unit 2; choosing book 2 must still open its unit 1 at word 1,
    // with four units in the list.
    QTest::newRow("book 2 after unit 2") << 2 << 3 << 2 << -1 << 4;
    QTest::newRow("unit 4 while on word 7 of unit 2") << 2 << 6 << 1 << 4 << 5;
    // The list index stays at 2 here, yet the choice must act: one step has led to word 2 of unit
    // 3, and picking unit 3 again goes back to word 1.
    QTest::newRow("the unit already shown") << 3 << 1 << 1 << 3 << 5;
    // clang-format on
}

void TestStudySession::choosingBookOrUnit()
{
    QFETCH(int, unitFirst);
    QFETCH(int, stepsFirst);
    QFETCH(int, book);
    QFETCH(int, unit);
    QFETCH(int, unitCount);
    start(threeBooks());
    if (unitFirst > 0)
        choose(units(), unitFirst - 1);
    for (int i = 0; i < stepsFirst; ++i)
        QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    // Guards the starting point: 6 steps in the seven-word unit end on word 7, without wrapping
    // round.
    QVERIFY(m_library->currentWord() == stepsFirst + 1 || unitFirst < 0);

    // A row that stays in book 1 leaves the book list alone, so that just the unit choice is
    // tested.
    if (book != m_library->currentBook())
        choose(books(), book - 1);
    if (unit > 0)
        choose(units(), unit - 1);

    const int shownUnit = unit > 0 ? unit : 1;
    QCOMPARE(m_library->currentBook(), book);
    QCOMPARE(m_library->currentUnit(), shownUnit);
    QCOMPARE(m_library->currentWord(), 1);
    QCOMPARE(books()->currentIndex(), book - 1);
    QCOMPARE(units()->count(), unitCount);
    QCOMPARE(units()->currentIndex(), shownUnit - 1);
    QCOMPARE(units()->currentText(), QStringLiteral("Unit %1.%2").arg(book).arg(shownUnit));
    QCOMPARE(m_window->LabelEnglish()->text(), wordOf(book, shownUnit, 1));
    // The files of the word shown before must be scrambled again, because the expected list names
    // the new word's files alone.
    QCOMPARE(clearFiles(), clearFilesOf(wordOf(book, shownUnit, 1)));
}

void TestStudySession::wordsDeletedInAccessAreNotShown()
{
    // A teacher deleted three words of unit 1.2 in Access, its last one among
    // them: the unit shows exactly the others, in their order.
    start(threeBooks(), [](const QString &folder) -> std::optional<QString> {
        const QString database = testsupport::databasePath(folder);
        // The edit is made on the clear form, so the file is flipped before it is read and flipped
        // back after writing, before the session loads it.
        if (!scrambler::flipPath(database, scrambler::Form::Clear).ok())
            return QStringLiteral("cannot make the database clear");
        QByteArray bytes = testsupport::readBytes(database);
        // Book1Words: unit 1 holds rows 0 and 1, unit 2 rows 2 to 8.
        if (auto error = testsupport::markRowsDeleted(bytes, QStringLiteral("Book1Words"), {2, 4, 8}))
            return error;
        if (!testsupport::writeBytes(database, bytes) ||
            !scrambler::flipPath(database, scrambler::Form::Scrambled).ok())
            return QStringLiteral("cannot write the database back");
        return std::nullopt;
    });
    choose(units(), 1);
    QStringList shown{m_window->LabelEnglish()->text()};
    // Rows 2, 4 and 8 are words 1, 3 and 7, so 2, 4, 5 and 6 remain. The fourth click wraps from
    // the last of them to the first, which shows that the deleted row at the end is not counted
    // either.
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
        shown.append(m_window->LabelEnglish()->text());
    }
    QCOMPARE(shown, (QStringList{wordOf(1, 2, 2), wordOf(1, 2, 4), wordOf(1, 2, 5), wordOf(1, 2, 6), wordOf(1, 2, 2)}));
}

void TestStudySession::typingInAListChangesNothing()
{
    start(threeBooks());
    // Word 2 is shown so that a reopened unit would give itself away by returning to word 1.
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    m_device->recorder.clear();
    for (QComboBox *list : {books(), units()}) {
        const int count = list->count();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), QStringLiteral("zzz"));
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        // An editable QComboBox by default adds unknown text as a new entry on Return; the count
        // shows that this does not happen.
        QCOMPARE(list->count(), count);
    }
    QCOMPARE(m_device->recorder.writes(), QStringList());
    QCOMPARE(m_library->currentBook(), 1);
    QCOMPARE(m_library->currentWord(), 2);
    QCOMPARE(m_window->LabelEnglish()->text(), wordOf(1, 1, 2));
}

void TestStudySession::typedTextNeverChoosesAnEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish"); // how the edit ends

    const auto row = [](const char *name, const char *list, const char *typed, const char *finish) {
        QTest::newRow(name) << QString::fromLatin1(list) << QString::fromLatin1(typed) << QString::fromLatin1(finish);
    };
    // clang-format off
    row("a whole book name, Tab", "ComboBook", "Book 3", "Tab");
    row("a whole book name, Enter", "ComboBook", "Book 2", "Enter");
    row("a whole book name, focus lost", "ComboBook", "Book 2", "click");
    // A single letter matters because the completer of an editable list could fill it up to an
    // entry that begins with it.
    row("a first letter, Tab", "ComboBook", "B", "Tab");
    row("a whole unit caption, Tab", "ComboUnit", "Unit 1.4", "Tab");
    row("a whole unit caption, Enter", "ComboUnit", "Unit 1.5", "Enter");
    row("a first letter, Enter", "ComboUnit", "U", "Enter");
    row("no entry's text, focus lost", "ComboUnit", "xyz", "click");
    // clang-format on
}

// Typed text runs no selection, whether it matches an entry or not and
// however the edit ends; only choosing an entry does (choose(), the arrows).
void TestStudySession::typedTextNeverChoosesAnEntry()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    start(threeBooks());
    choose(units(), 1); // unit 2: a first letter no longer completes to the current entry
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    const QString shown = m_window->LabelEnglish()->text();
    m_device->recorder.clear();

    auto *combo = m_window->findChild<QComboBox *>(list);
    QVERIFY(combo);
    const int index = combo->currentIndex();
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    QVERIFY(combo->hasFocus());
    // The keys go to the window, not to the line edit, so that they reach whatever control has the
    // focus, as typed keys do. Ctrl+A selects the old text and the first letter replaces it.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (QChar c : typed)
        QTest::keyClick(m_window->windowHandle(), c.toLatin1());
    if (finish == QLatin1String("Tab"))
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Tab);
    else if (finish == QLatin1String("Enter"))
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    else
        QTest::mouseClick(m_window->OptionReadClick(), Qt::LeftButton);
    // Enter leaves the focus in the list, so it is exempt. Tab and the click must have moved it,
    // or the case of a lost focus would not have been tested.
    if (finish != QLatin1String("Enter"))
        QVERIFY(!combo->hasFocus());

    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(m_library->currentBook(), 1);
    QCOMPARE(m_library->currentUnit(), 2);
    QCOMPARE(m_library->currentWord(), 2);
    QCOMPARE(m_window->LabelEnglish()->text(), shown);
    QCOMPARE(m_device->recorder.writes(), QStringList());

    // Choosing from the list still works after typing.
    choose(units(), 3);
    QCOMPARE(m_library->currentUnit(), 4);
}

void TestStudySession::shortcutsByFocusedControl_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("unit"); // after the key; the session starts on unit 2, word 3
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("speaks");
    QTest::addColumn<bool>("closes");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // clang-format off
    const auto acting = [&](const char *focus, const char *name) {
        const auto row = [&](const char *key, int code, Qt::KeyboardModifiers modifiers, int unit, int word,
                             bool speaks, bool closes) {
            QTest::addRow("%s: %s", name, key) << QString::fromLatin1(focus) << code << modifiers << unit << word
                                               << speaks << closes;
        };
        // Expected positions start from unit 2, word 3: Left gives word 2 and Right word 4, while
        // a page key opens the neighbouring unit at its word 1.
        row("Left",      Qt::Key_Left,     none, 2, 2, false, false);
        row("Right",     Qt::Key_Right,    none, 2, 4, false, false);
        row("Page Up",   Qt::Key_PageUp,   none, 1, 1, false, false);
        row("Page Down", Qt::Key_PageDown, none, 3, 1, false, false);
        row("R",         Qt::Key_R,        none, 2, 3, true,  false);
        row("F5",        Qt::Key_F5,       none, 2, 3, true,  false);
        row("Ctrl+Q",    Qt::Key_Q,        ctrl, 2, 3, false, true);
        row("Q alone",   Qt::Key_Q,        none, 2, 3, false, false);
        row("Esc",       Qt::Key_Escape,   none, 2, 3, false, true);
    };
    acting("cmdNext", "next word");
    acting("CommandNextUnit", "next unit");
    acting("CommandPrevUnit", "previous unit");

    const auto row = [&](const char *focus, const char *name, const char *key, int code,
                         Qt::KeyboardModifiers modifiers, int unit, int word, bool speaks, bool closes) {
        QTest::addRow("%s: %s", name, key) << QString::fromLatin1(focus) << code << modifiers << unit << word
                                           << speaks << closes;
    };
    // In a frame the arrows are the frame's: they select the neighbouring option.
    row("OptionReadClick", "reading option", "Right",     Qt::Key_Right,    none, 2, 3, false, false);
    row("OptionReadClick", "reading option", "Page Down", Qt::Key_PageDown, none, 3, 1, false, false);
    row("OptionReadClick", "reading option", "F5",        Qt::Key_F5,       none, 2, 3, true,  false);
    row("OptionReadClick", "reading option", "Ctrl+Q",    Qt::Key_Q,        ctrl, 2, 3, false, true);
    row("OptionReadClick", "reading option", "Esc",       Qt::Key_Escape,   none, 2, 3, false, true);
    // Nothing acts in a list's text field, an open list or a message box.
    for (const char *where : {"ComboBook field", "ComboUnit field", "ComboUnit open", "message box"}) {
        // For the text fields, the part before the blank is the object name the test looks up;
        // "ComboUnit open" and "message box" take branches of their own.
        row(where, where, "Left",   Qt::Key_Left,  none, 2, 3, false, false);
        row(where, where, "Right",  Qt::Key_Right, none, 2, 3, false, false);
        row(where, where, "R",      Qt::Key_R,     none, 2, 3, false, false);
        row(where, where, "F5",     Qt::Key_F5,    none, 2, 3, false, false);
        row(where, where, "Ctrl+Q", Qt::Key_Q,     ctrl, 2, 3, false, false);
    }
    // The open list has no Esc row, because the test itself presses Esc to close the list.
    row("ComboUnit open", "ComboUnit open", "Page Down", Qt::Key_PageDown, none, 2, 3, false, false);
    row("message box", "message box", "Page Down", Qt::Key_PageDown, none, 2, 3, false, false);
    // Esc keeps its own meaning there: it leaves the text field as it is, and
    // it closes the message box, not the window.
    row("ComboBook field", "ComboBook field", "Esc", Qt::Key_Escape, none, 2, 3, false, false);
    row("ComboUnit field", "ComboUnit field", "Esc", Qt::Key_Escape, none, 2, 3, false, false);
    row("message box", "message box", "Esc", Qt::Key_Escape, none, 2, 3, false, false);
    // clang-format on
}

// The keyboard shortcuts, pressed as real keys with each kind of control
// focused.
void TestStudySession::shortcutsByFocusedControl()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, unit);
    QFETCH(int, word);
    QFETCH(bool, speaks);
    QFETCH(bool, closes);
    start(threeBooks());
    choose(units(), 1);
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    QCOMPARE(m_library->currentWord(), 3);
    m_device->recorder.clear();
    QWindow *window = m_window->windowHandle();

    if (focus == QLatin1String("message box")) {
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QTest::keyClick(box->windowHandle(), Qt::Key(key), modifiers);
            pressed = true;
            box->accept();
        });
        StudySession::showNotice(m_window.get(), QStringLiteral("没有了"));
        QVERIFY(pressed);
    } else if (focus == QLatin1String("ComboUnit open")) {
        units()->setFocus();
        units()->showPopup();
        QAbstractItemView *view = units()->view();
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view->window()->windowHandle(), Qt::Key(key), modifiers);
        QVERIFY(view->isVisible());
        QTest::keyClick(view->window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());
    } else {
        auto *control = m_window->findChild<QWidget *>(focus.section(u' ', 0, 0));
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
        QTest::keyClick(window, Qt::Key(key), modifiers);
    }

    QCOMPARE(m_window->isVisible(), !closes);
    if (closes) {
        // The normal unload ran: every file is back in its scrambled form.
        QCOMPARE(clearFiles(), QStringList());
        return;
    }
    QCOMPARE(m_library->currentBook(), 1);
    QCOMPARE(m_library->currentUnit(), unit);
    QCOMPARE(units()->currentIndex(), unit - 1);
    QCOMPARE(m_library->currentWord(), word);
    QCOMPARE(m_window->LabelEnglish()->text(), wordOf(1, unit, word));
    QCOMPARE(m_device->recorder.writes().contains(QStringLiteral("23=Play")), speaks);
    if (speaks)
        QCOMPARE(m_device->recorder.writes().at(1),
                 QStringLiteral("22=voice/") + wordOf(1, unit, word) + QStringLiteral(".wav"));
}

void TestStudySession::focusAfterAChoiceFromAList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("unit");       // chosen; the session starts on unit 1
    QTest::addColumn<bool>("drillKeys"); // the focus went to cmdNext

    // clang-format off
    QTest::newRow("unit clicked in the popup")   << u"ComboUnit"_s << u"click"_s << 3 << true;
    QTest::newRow("book clicked in the popup")   << u"ComboBook"_s << u"click"_s << 1 << true;
    QTest::newRow("unit by Enter in the popup")  << u"ComboUnit"_s << u"enter"_s << 2 << true;
    QTest::newRow("the same unit again")         << u"ComboUnit"_s << u"click"_s << 1 << true;
    QTest::newRow("unit by arrow in the field")  << u"ComboUnit"_s << u"arrow"_s << 2 << false;
    QTest::newRow("popup left with Esc")         << u"ComboUnit"_s << u"escape"_s << 1 << false;
    // clang-format on
}

// After a choice from a list's popup the drill's keys work at once; keys in
// the list's own field stay the field's.
void TestStudySession::focusAfterAChoiceFromAList()
{
    QFETCH(QString, list);
    QFETCH(QString, how);
    QFETCH(int, unit);
    QFETCH(bool, drillKeys);
    start(threeBooks());
    auto *combo = m_window->findChild<QComboBox *>(list);
    QVERIFY(combo);
    combo->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(combo->hasFocus());

    if (how == u"click") {
        choose(combo, combo == units() ? unit - 1 : 0);
    } else if (how == u"arrow") {
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Down);
    } else {
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        if (how == u"enter") {
            QTest::keyClick(view->window()->windowHandle(), Qt::Key_Down);
            QTest::keyClick(view->window()->windowHandle(), Qt::Key_Return);
        } else {
            QTest::keyClick(view->window()->windowHandle(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!view->isVisible());
    }
    QCOMPARE(m_library->currentUnit(), unit);
    QCOMPARE(m_library->currentWord(), 1);
    // The window's own focus (the offscreen platform leaves no window active
    // after Esc has closed a popup).
    QCOMPARE(m_window->focusWidget() == m_window->cmdNext(), drillKeys);
    if (!drillKeys)
        QCOMPARE(m_window->focusWidget(), combo);

    // Right, R and Esc: the next word, the word spoken, the window closed,
    // or nothing but the field's own.
    m_device->recorder.clear();
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Right);
    QCOMPARE(m_library->currentWord(), drillKeys ? 2 : 1);
    QCOMPARE(m_window->LabelEnglish()->text(), wordOf(1, unit, drillKeys ? 2 : 1));
    QTest::keyClick(m_window->windowHandle(), Qt::Key_R);
    QCOMPARE(m_device->recorder.writes().contains(QStringLiteral("23=Play")), drillKeys);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    QCOMPARE(m_window->isVisible(), !drillKeys);
}

void TestStudySession::unitButtons_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("unitBefore");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("unitAfter");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("next on unit 2 of 5") << 1 << 2 << true << 3 << QString();
    QTest::newRow("previous on unit 3 of 5") << 1 << 3 << false << 2 << QString();
    // At either end the button answers with a message and the unit stays; a single-unit book is at
    // both ends at once.
    QTest::newRow("next on the last unit") << 1 << 5 << true << 5 << QStringLiteral("没有了");
    QTest::newRow("previous on the first unit") << 1 << 1 << false << 1 << QStringLiteral("已经是第一单元了");
    QTest::newRow("next in a single-unit book") << 3 << 1 << true << 1 << QStringLiteral("没有了");
    QTest::newRow("previous in a single-unit book") << 3 << 1 << false << 1 << QStringLiteral("已经是第一单元了");
    // clang-format on
}

void TestStudySession::unitButtons()
{
    QFETCH(int, book);
    QFETCH(int, unitBefore);
    QFETCH(bool, next);
    QFETCH(int, unitAfter);
    QFETCH(QString, message);
    start(threeBooks());
    if (book != 1)
        choose(books(), book - 1);
    if (unitBefore != 1)
        choose(units(), unitBefore - 1);
    // Word 2 is playing before the button is pressed, so there is a position to keep and a
    // recording to stop.
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    play();
    const QString wordBefore = m_library->currentEnglish();

    // The function runs when the box is seen, so it returns the last device write made before the
    // message.
    BoxCloser closer([this] { return m_device->recorder.writes().last(); });
    QTest::mouseClick(next ? m_window->CommandNextUnit() : m_window->CommandPrevUnit(), Qt::LeftButton);

    if (message.isEmpty()) {
        // A message box is modal: had one been shown, the click would have
        // returned only after the closer had seen it.
        QCOMPARE(closer.seen.size(), 0);
        QCOMPARE(m_library->currentWord(), 1);
        QCOMPARE(m_window->LabelEnglish()->text(), wordOf(book, unitAfter, 1));
    } else {
        QTRY_COMPARE(closer.seen.size(), 1);
        const SeenBox &box = closer.seen.first();
        QCOMPARE(box.text, message);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.title, QStringLiteral("Lexivox"));
        // The recording that played has stopped before the message.
        QCOMPARE(box.lastDeviceWrite, QStringLiteral("23=Close"));
        // A refused step keeps the word: still word 2, where a change of unit would give word 1.
        QCOMPARE(m_library->currentWord(), 2);
        QCOMPARE(m_window->LabelEnglish()->text(), wordBefore);
    }
    QCOMPARE(m_library->currentUnit(), unitAfter);
    QCOMPARE(units()->currentIndex(), unitAfter - 1);
    // Holds for both outcomes: after a refusal the old word's files stay clear, after a step the
    // new word's are.
    QCOMPARE(clearFiles(), clearFilesOf(m_library->currentEnglish()));
}

void TestStudySession::activateRunsOnlyAfterAnotherWindowOfTheProgram_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("reruns");

    // clang-format off
    QTest::newRow("a message box closes") << QStringLiteral("message box") << false;
    QTest::newRow("back from another program") << QStringLiteral("other program") << false;
    QTest::newRow("back from another window of the program") << QStringLiteral("other window") << true;
    // clang-format on
}

void TestStudySession::activateRunsOnlyAfterAnotherWindowOfTheProgram()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, reruns);
    start(threeBooks());
    // Unit 2, word 2 serves as the marker: a rerun of the Activate goes back to unit 1, word 1.
    choose(units(), 1);
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    QCOMPARE(m_library->currentWord(), 2);

    testsupport::ActivationCounter activations(m_window.get());
    if (meanwhile == QLatin1String("message box")) {
        BoxCloser closer;
        StudySession::showNotice(m_window.get(), QStringLiteral("没有了"));
        QCOMPARE(closer.seen.size(), 1);
    } else if (meanwhile == QLatin1String("other program")) {
        // What the window system reports when the learner leaves for another
        // program and comes back: the window loses activation and regains it.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!m_window->isActiveWindow());
        QApplication::setActiveWindow(m_window.get());
        QT_WARNING_POP
    } else {
        // This window is destroyed at the end of the branch, so the study window regains
        // activation after another window of the same program has really been active.
        QWidget other;
        other.setWindowTitle(QStringLiteral("another window"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Each way back really activated the window again; the Activate, if it
    // runs, runs within that event.
    QTRY_VERIFY(activations.count >= 1);

    QCOMPARE(m_library->currentUnit(), reruns ? 1 : 2);
    QCOMPARE(m_library->currentWord(), reruns ? 1 : 2);
    QCOMPARE(m_window->LabelEnglish()->text(), reruns ? wordOf(1, 1, 1) : wordOf(1, 2, 2));
    QCOMPARE(units()->currentIndex(), reruns ? 0 : 1);
}

void TestStudySession::closeComesBeforeTheRecordingIsScrambled_data()
{
    QTest::addColumn<QString>("action");
    // clang-format off
    QTest::newRow("book chosen") << QStringLiteral("book");
    QTest::newRow("unit chosen") << QStringLiteral("unit");
    QTest::newRow("next unit") << QStringLiteral("next unit");
    QTest::newRow("previous unit") << QStringLiteral("previous unit");
    QTest::newRow("window closed") << QStringLiteral("close");
    // clang-format on
}

void TestStudySession::closeComesBeforeTheRecordingIsScrambled()
{
    QFETCH(QString, action);
    start(threeBooks());
    choose(units(), 1);
    play();
    const QString played = testsupport::recordingPath(m_dir->path(), m_library->currentEnglish());
    // play() has just checked that Play is the last write, so this is its index.
    const qsizetype playedAt = m_device->recorder.writes().size() - 1;

    // The actions lead away from unit 2 of book 1: to book 2, to unit 4, to unit 3, to unit 1, or
    // out of the window.
    if (action == QLatin1String("book"))
        choose(books(), 1);
    else if (action == QLatin1String("unit"))
        choose(units(), 3);
    else if (action == QLatin1String("next unit"))
        QTest::mouseClick(m_window->CommandNextUnit(), Qt::LeftButton);
    else if (action == QLatin1String("previous unit"))
        QTest::mouseClick(m_window->CommandPrevUnit(), Qt::LeftButton);
    else
        m_window->close();

    const QStringList writes = m_device->recorder.writes();
    QVERIFY(writes.size() > playedAt + 1);
    QCOMPARE(writes.at(playedAt + 1), QStringLiteral("23=Close"));
    // The same index works for both lists because nothing clears the log in this test. Clear at
    // the Close means that the file had not been touched while the device held it open; scrambling
    // it earlier would have changed it under the device.
    QCOMPARE(m_device->forms.at(playedAt + 1), scrambler::DetectedForm::Clear);
    QCOMPARE(testsupport::formOf(played), scrambler::DetectedForm::Scrambled);
}

void TestStudySession::unitWithoutWordsShowsAnEmptyArea()
{
    std::vector<FixtureBook> books(1);
    books[0].name = QStringLiteral("Book 1");
    // An empty unit between two ordinary ones, so that it can be entered and left again.
    books[0].units = {unitOf(1, 1, 2), unitOf(1, 2, 0), unitOf(1, 3, 2)};
    LibraryFixture fixture = LibraryFixture::fromBooks(books);
    fixture.addMediaForEveryWord();
    start(fixture);

    choose(units(), 1);
    QCOMPARE(m_library->wordCount(), 0);
    QCOMPARE(m_window->LabelEnglish()->text(), QString());
    QCOMPARE(m_window->LabelChinese()->text(), QString());
    QVERIFY(!m_window->Image1()->hasPicture());
    // With no word there is no picture or recording to make clear; the database stays clear while
    // the session runs.
    QCOMPARE(clearFiles(), QStringList{QStringLiteral("dbEnglishword.mdb")});
    // Stepping and speaking have nothing to act on in an empty unit and must leave it as it is.
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    QTest::mouseClick(m_window->cmdPrev(), Qt::LeftButton);
    QTest::mouseClick(m_window->LabelEnglish(), Qt::LeftButton);
    QCOMPARE(m_window->LabelEnglish()->text(), QString());
    QCOMPARE(clearFiles(), QStringList{QStringLiteral("dbEnglishword.mdb")});

    QTest::mouseClick(m_window->CommandNextUnit(), Qt::LeftButton);
    QCOMPARE(m_window->LabelEnglish()->text(), wordOf(1, 3, 1));
    QCOMPARE(clearFiles(), clearFilesOf(wordOf(1, 3, 1)));
}

void TestStudySession::displayModeKeptThroughUnitAndBookChoice_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("englishShown");
    QTest::addColumn<bool>("chineseShown");
    // clang-format off
    QTest::newRow("English") << QStringLiteral("OptionEnglish") << true << false;
    QTest::newRow("Chinese") << QStringLiteral("OptionChinese") << false << true;
    QTest::newRow("both") << QStringLiteral("OptionBoth") << true << true;
    // clang-format on
}

// The display mode lives in the option buttons only: choosing a unit, the
// next unit or another book shows the new word in the same mode.
void TestStudySession::displayModeKeptThroughUnitAndBookChoice()
{
    QFETCH(QString, mode);
    QFETCH(bool, englishShown);
    QFETCH(bool, chineseShown);
    start(threeBooks());
    // Leave English first, so that choosing "English" is a real change too.
    QTest::mouseClick(m_window->OptionBoth(), Qt::LeftButton);
    auto *option = m_window->findChild<QRadioButton *>(mode);
    QVERIFY(option);
    QTest::mouseClick(option, Qt::LeftButton);
    QVERIFY(option->isChecked());

    // The text is compared in every mode: in Chinese mode the English label is hidden but still
    // holds the new word.
    const auto check = [&](const QString &word) {
        QCOMPARE(m_window->LabelEnglish()->text(), word);
        QCOMPARE(m_window->LabelEnglish()->isVisible(), englishShown);
        QCOMPARE(m_window->LabelChinese()->isVisible(), chineseShown);
    };
    // Three ways to a new word: unit 3 from the list, unit 4 by the button, then book 2, which
    // opens its unit 1.
    choose(units(), 2);
    check(wordOf(1, 3, 1));
    QTest::mouseClick(m_window->CommandNextUnit(), Qt::LeftButton);
    check(wordOf(1, 4, 1));
    choose(books(), 1);
    check(wordOf(2, 1, 1));
}

void TestStudySession::brokenLibraryGivesOneMessageAndLeavesFilesScrambled_data()
{
    QTest::addColumn<QString>("breakage");
    // Text that the message must contain, whatever its case.
    QTest::addColumn<QString>("named");

    // clang-format off
    QTest::newRow("missing database file") << QStringLiteral("no database") << QStringLiteral("dbEnglishword.mdb");
    QTest::newRow("not a Jet database") << QStringLiteral("not jet") << QStringLiteral("dbEnglishword.mdb");
    QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("password");
    QTest::newRow("missing settings file") << QStringLiteral("no settings") << QStringLiteral("password");
    QTest::newRow("missing word table") << QStringLiteral("no word table") << QStringLiteral("Book2Words");
    QTest::newRow("missing column") << QStringLiteral("no column") << QStringLiteral("Chinese");
    QTest::newRow("NULL") << QStringLiteral("null") << QStringLiteral("FeatureCaption");
    // 40000 is above 32767, the largest signed 16-bit number.
    QTest::newRow("number beyond 16 bits") << QStringLiteral("40000") << QStringLiteral("BookID");
    QTest::newRow("BookNum beyond BookTable") << QStringLiteral("book num") << QStringLiteral("BookTable");
    QTest::newRow("LastBook naming no book") << QStringLiteral("last book") << QStringLiteral("LastBook");
    QTest::newRow("NULL met by the first Activate") << QStringLiteral("null in unit 1") << QStringLiteral("English");
    // The byte that gives the row of the catalog's page list (page 2, offset 55).
    QTest::newRow("catalog's page list broken") << QStringLiteral("catalog map") << QStringLiteral("damaged");
    QTest::newRow("database cut short") << QStringLiteral("cut short") << QStringLiteral("cut short");
    // clang-format on
}

void TestStudySession::brokenLibraryGivesOneMessageAndLeavesFilesScrambled()
{
    QFETCH(QString, breakage);
    QFETCH(QString, named);
    LibraryFixture fixture = threeBooks();
    // The load reads book 2, unit 3; the first Activate goes on to unit 1.
    setFeature(fixture, QStringLiteral("LastBook"), 2);
    setFeature(fixture, QStringLiteral("LastUnit"), 3);
    jet::TableSpec &words = *fixture.table(QStringLiteral("Book2Words"));
    if (breakage == QLatin1String("no database"))
        fixture.writeDatabase = false;
    else if (breakage == QLatin1String("password"))
        fixture.settingsPassword = QStringLiteral("notthekey");
    else if (breakage == QLatin1String("no settings"))
        fixture.writeSettings = false;
    else if (breakage == QLatin1String("no word table"))
        fixture.removeTable(QStringLiteral("Book2Words"));
    else if (breakage == QLatin1String("no column"))
        testsupport::dropColumn(words, QStringLiteral("Chinese"));
    else if (breakage == QLatin1String("null"))
        setFeature(fixture, QStringLiteral("FeatureCaption"), QVariant());
    else if (breakage == QLatin1String("40000"))
        testsupport::setValue(*fixture.table(QStringLiteral("BookTable")), 1, QStringLiteral("BookID"), 40000);
    else if (breakage == QLatin1String("book num"))
        setFeature(fixture, QStringLiteral("BookNum"), 4);
    else if (breakage == QLatin1String("last book"))
        setFeature(fixture, QStringLiteral("LastBook"), 4);
    else if (breakage == QLatin1String("null in unit 1"))
        testsupport::setValue(words, 0, QStringLiteral("English"), QVariant());

    QTemporaryDir dir;
    const auto written = fixture.write(dir.path());
    QVERIFY2(!written, qPrintable(written.value_or(QString())));
    if (breakage == QLatin1String("not jet"))
        QVERIFY(testsupport::writeBytes(testsupport::databasePath(dir.path()), QByteArray(4096, 'x')));
    if (breakage == QLatin1String("catalog map") || breakage == QLatin1String("cut short")) {
        // Beyond the scrambled head: the file's own bytes.
        QByteArray bytes = testsupport::readBytes(testsupport::databasePath(dir.path()));
        if (breakage == QLatin1String("catalog map"))
            bytes[0x2037] = char(0x80);
        else
            bytes.truncate(bytes.size() - 4096);
        QVERIFY(testsupport::writeBytes(testsupport::databasePath(dir.path()), bytes));
    }
    const auto before = testsupport::snapshot(dir.path());

    BoxCloser closer;
    // Should the window open instead, close it so the test ends and fails.
    QTimer::singleShot(10000, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<FormMain *>(widget))
                widget->close();
    });
    const int exitCode = app::StudyRun(dir.path(), dir.path()).exec();

    QCOMPARE(exitCode, 1);
    QCOMPARE(closer.seen.size(), 1);
    const SeenBox &box = closer.seen.first();
    QCOMPARE(box.title, QStringLiteral("Lexivox"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(named, Qt::CaseInsensitive), qPrintable(box.text));
    QVERIFY2(!box.text.contains(testsupport::kFixturePassword), qPrintable(box.text));
    QCOMPARE(testsupport::snapshot(dir.path()), before);
}

void TestStudySession::libraryWithoutSettingsOpensWithTheInstalledPassword()
{
    LibraryFixture fixture = threeBooks();
    fixture.writeSettings = false;
    QTemporaryDir dir;
    QTemporaryDir installed;
    const auto written = fixture.write(dir.path());
    QVERIFY2(!written, qPrintable(written.value_or(QString())));
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(layout::kSettingsFileName)));
    QVERIFY(testsupport::writeBytes(QDir(installed.path()).filePath(layout::kSettingsFileName),
                                    "[library]\npassword=" + testsupport::kFixturePassword.toUtf8() + '\n'));
    const auto before = testsupport::snapshot(dir.path());

    BoxCloser closer;
    // The window that comes up is closed once it shows its first word.
    QString shownWord;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<FormMain *>(widget);
            if (form && form->isVisible() && !form->LabelEnglish()->text().isEmpty()) {
                shownWord = form->LabelEnglish()->text();
                form->close();
            }
        }
    });
    poll.start(20);
    QTimer::singleShot(10000, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<FormMain *>(widget))
                widget->close();
    });
    const int exitCode = app::StudyRun(dir.path(), installed.path()).exec();

    QCOMPARE(exitCode, 0);
    QCOMPARE(closer.seen.size(), 0);
    QCOMPARE(shownWord, wordOf(1, 1, 1));
    QCOMPARE(testsupport::snapshot(dir.path()), before);
}

void TestStudySession::runEndedWithoutAClosePutsEveryFileBackAndLetsGo()
{
    LibraryFixture fixture = threeBooks();
    QTemporaryDir dir;
    const auto written = fixture.write(dir.path());
    QVERIFY2(!written, qPrintable(written.value_or(QString())));
    const auto before = testsupport::snapshot(dir.path());

    BoxCloser closer;
    // Once the first word is shown, the event loop is ended from elsewhere:
    // the window is never closed.
    QStringList clearWhileShown;
    bool lockedWhileShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<FormMain *>(widget);
            if (form && form->isVisible() && !form->LabelEnglish()->text().isEmpty()) {
                poll.stop();
                clearWhileShown = testsupport::filesNotScrambled(dir.path());
                lockedWhileShown = folder::InstanceLock::heldElsewhere(dir.path());
                QCoreApplication::exit(7);
                return;
            }
        }
    });
    poll.start(20);
    // Should the word never come; gone with the test.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    giveUp.start(10000);
    const int exitCode = app::StudyRun(dir.path(), dir.path()).exec();

    QCOMPARE(exitCode, 7);
    QCOMPARE(closer.seen.size(), 0);
    QVERIFY(!clearWhileShown.isEmpty());
    QVERIFY(lockedWhileShown);
    QCOMPARE(testsupport::filesNotScrambled(dir.path()), QStringList());
    QVERIFY(testsupport::snapshot(dir.path()) == before);
    QVERIFY(!folder::InstanceLock::heldElsewhere(dir.path()));
}

// Widgets need a QApplication, which QTEST_MAIN creates when Qt Widgets is in use.
QTEST_MAIN(TestStudySession)
#include "tst_StudySession.moc"
