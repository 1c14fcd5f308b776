// The editor's window driven with real key events, as a teacher types.

#include "editor/Autosave.h"
#include "editor/EditorWindow.h"

#include "support/LibraryFixture.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <QTimer>
#include <QTreeView>

using namespace lexivox;
using namespace lexivox::editor;

namespace {

using lexivox::testsupport::buildDemo;
using lexivox::testsupport::copyDemo;
using lexivox::testsupport::readBytes;
using lexivox::testsupport::snapshot;

void typeInto(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // Each character as a key event carrying its text, as a keyboard or an
    // input method's key gives it.
    for (const QChar c : text) {
        const Qt::Key key = c.isLetter() && c.unicode() < 128 ? Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'))
                                                              : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), key, QString(c), Qt::NoModifier);
    }
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    // The item delegate takes a text on Enter a turn of the event loop later.
    QCoreApplication::processEvents();
}

// Answers the next modal message box with `button` once it comes up, noting its texts.
class BoxAnswer : public QObject
{
public:
    explicit BoxAnswer(QMessageBox::StandardButton button) : m_button(button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts = box->text() + u'\n' + box->informativeText();
            ++answered;
            if (QAbstractButton *button = box->button(m_button))
                button->click();
            else
                box->reject();
        });
        m_timer.start(20);
    }
    QString texts;
    int answered = 0;

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

} // namespace

class TestEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void typedWordSavedAndUndone();
    void unsavedEditsOfferedAfterACrash();
    void wordKeys_data();
    void wordKeys();
    void findingsListed();
    void unitWithoutWordsWarnedOfBeforeSaving();
    void secondEditorOnAFolderOpensItReadOnly();
    void triedInLexivoxAsItStands();

private:
    std::unique_ptr<QTemporaryDir> m_state;
};

void TestEditorWindow::init()
{
    // Each test keeps its unsaved edits and its claims on folders in a state
    // folder of its own: a kept file of an earlier test whose folder was
    // removed could otherwise be offered to a new folder that took the same
    // inode, in a box no test answers.
    m_state = std::make_unique<QTemporaryDir>();
    QVERIFY(m_state->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
}

void TestEditorWindow::unsavedEditsOfferedAfterACrash()
{
    QTemporaryDir dir;
    const QString folder = copyDemo(dir.path());
    QString kept;
    {
        Result<EditorDocument> opened = openFolder(folder);
        QVERIFY(opened);
        kept = autosavePath(opened.value());
        QVERIFY(kept.startsWith(m_state->path()));
        auto window = std::make_unique<EditorWindow>(std::move(opened).value());
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        press(Qt::Key_Insert);
        typeInto(QStringLiteral("kiwi"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(kept), 5000);
        // The window goes without being closed, as in a crash: the edits stay kept.
        window->editor().undoStack().setClean();
        window.reset();
        QVERIFY(QFileInfo::exists(kept));
    }
    // Moved meanwhile: its identity still finds the edits.
    const QString moved = dir.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(folder, moved));
    Result<EditorDocument> opened = openFolder(moved);
    QVERIFY(opened);
    // The offer is a modal box: answered Yes from the event loop it runs.
    bool offered = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&offered] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            offered = true;
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(50);
    EditorWindow window(std::move(opened).value());
    window.show();
    QTRY_VERIFY(offered);
    QTRY_COMPARE(window.wordTable()->model()->index(1, 0).data().toString(), QStringLiteral("kiwi"));
    QVERIFY(window.isWindowModified());
    // Undone to what the folder holds: nothing is kept any more.
    window.editor().undoStack().undo();
    QCOMPARE(window.wordTable()->model()->index(1, 0).data().toString(), QStringLiteral("banana"));
    QVERIFY(!QFileInfo::exists(kept));
}

void TestEditorWindow::typedWordSavedAndUndone()
{
    QTemporaryDir dir;
    const QString folder = copyDemo(dir.path());
    const QString list = QDir(folder).filePath(QStringLiteral("words.tsv"));
    const QByteArray original = readBytes(list);
    Result<EditorDocument> opened = openFolder(folder);
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The first word of the first unit has the focus.
    QCOMPARE(QApplication::focusWidget(), window.wordTable());
    QCOMPARE(window.wordTable()->currentIndex().row(), 0);
    QCOMPARE(window.wordTable()->currentIndex().data().toString(), QStringLiteral("apple"));
    QVERIFY(!window.isWindowModified());
    // The status bar counts the words as they stand.
    const auto *count = window.findChild<QLabel *>(QStringLiteral("wordCount"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("38 words"));

    press(Qt::Key_Insert);
    typeInto(QStringLiteral("kiwi"));
    press(Qt::Key_Tab);
    typeInto(QStringLiteral("猕猴桃"));
    press(Qt::Key_Return);
    QVERIFY(window.isWindowModified());
    QCOMPARE(window.wordTable()->model()->index(1, 0).data().toString(), QStringLiteral("kiwi"));
    QCOMPARE(window.wordTable()->model()->index(1, 1).data().toString(), QStringLiteral("猕猴桃"));
    // Enter moved on to the next word.
    QCOMPARE(window.wordTable()->currentIndex().row(), 2);
    QTRY_COMPARE(count->text(), QStringLiteral("39 words"));

    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.isWindowModified());
    const QByteArray saved = readBytes(list);
    QVERIFY(saved.contains(QStringLiteral("\tkiwi\t猕猴桃\n").toUtf8()));
    QCOMPARE(saved.size(), original.size() + QStringLiteral("日常英语 第一册\t第一单元 水果\tkiwi\t猕猴桃\n").toUtf8().size());

    // Undo takes both texts and the word out again; the file is as it was.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!window.editor().undoStack().canUndo());
    QTRY_COMPARE(count->text(), QStringLiteral("38 words"));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readBytes(list), original);
    // Redo puts it back.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.wordTable()->model()->index(1, 1).data().toString(), QStringLiteral("猕猴桃"));
    window.editor().undoStack().setClean();
}

void TestEditorWindow::wordKeys_data()
{
    QTest::addColumn<QList<int>>("keys"); // key | modifiers
    QTest::addColumn<QStringList>("expected"); // the unit's first English texts after them
    const int alt = int(Qt::AltModifier);
    QTest::newRow("Delete removes the current word")
        << QList<int>{Qt::Key_Delete} << QStringList{QStringLiteral("banana"), QStringLiteral("orange")};
    QTest::newRow("Alt+Down moves it down")
        << QList<int>{Qt::Key_Down | alt} << QStringList{QStringLiteral("banana"), QStringLiteral("apple")};
    QTest::newRow("Alt+Down twice, Alt+Up once")
        << QList<int>{Qt::Key_Down | alt, Qt::Key_Down | alt, Qt::Key_Up | alt}
        << QStringList{QStringLiteral("banana"), QStringLiteral("apple"), QStringLiteral("orange")};
    QTest::newRow("Ctrl+C, Ctrl+V inserts a copy after it")
        << QList<int>{Qt::Key_C | int(Qt::ControlModifier), Qt::Key_V | int(Qt::ControlModifier)}
        << QStringList{QStringLiteral("apple"), QStringLiteral("apple"), QStringLiteral("banana")};
    QTest::newRow("Ctrl+X, Down, Ctrl+V moves it")
        << QList<int>{Qt::Key_X | int(Qt::ControlModifier), Qt::Key_Down, Qt::Key_V | int(Qt::ControlModifier)}
        << QStringList{QStringLiteral("banana"), QStringLiteral("orange"), QStringLiteral("apple")};
    QTest::newRow("F2 edits, Enter commits")
        << QList<int>{Qt::Key_F2, Qt::Key_End, Qt::Key_S, Qt::Key_Return}
        << QStringList{QStringLiteral("apples"), QStringLiteral("banana")};
}

void TestEditorWindow::wordKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    Result<EditorDocument> opened = openFolder(copyDemo(dir.path()));
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (int key : keys)
        press(key & ~int(Qt::KeyboardModifierMask), Qt::KeyboardModifiers(key & int(Qt::KeyboardModifierMask)));
    QAbstractItemModel *model = window.wordTable()->model();
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(model->index(row, 0).data().toString(), expected[row]);
    // Every one is undone.
    while (window.editor().undoStack().canUndo())
        window.editor().undoStack().undo();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("apple"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("banana"));
    window.editor().undoStack().setClean();
}

void TestEditorWindow::findingsListed()
{
    QTemporaryDir dir;
    QFile list(dir.filePath(QStringLiteral("words.tsv")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("book\tunit\tenglish\tchinese\nG\tU\tapple\t苹果\nG\tU\tpear\n").toUtf8());
    list.close();
    Result<EditorDocument> opened = openFolder(dir.path());
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.findings()->isVisible());
    QStringList lines;
    for (int i = 0; i < window.findings()->count(); ++i)
        lines.append(window.findings()->item(i)->text());
    QVERIFY2(lines.join(u'\n').contains(QStringLiteral("words.tsv line 3")), qPrintable(lines.join(u'\n')));
    QCOMPARE(window.wordTable()->model()->rowCount(), 1);
}

void TestEditorWindow::unitWithoutWordsWarnedOfBeforeSaving()
{
    QTemporaryDir dir;
    const QString folder = copyDemo(dir.path());
    const QString list = QDir(folder).filePath(QStringLiteral("words.tsv"));
    const QByteArray original = readBytes(list);
    Result<EditorDocument> opened = openFolder(folder);
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.editor().insertUnit(0, 1, QStringLiteral("Empty unit"));
    window.editor().setWordText(0, 0, 0, 0, QStringLiteral("apples"));
    {
        // Cancelled: nothing is written, the edits stay unsaved.
        BoxAnswer answer(QMessageBox::Cancel);
        QVERIFY(!window.saveDocument());
        QCOMPARE(answer.answered, 1);
        QVERIFY2(answer.texts.contains(QStringLiteral("Empty unit")), qPrintable(answer.texts));
        QCOMPARE(readBytes(list), original);
        QVERIFY(window.isWindowModified());
    }
    BoxAnswer answer(QMessageBox::Save);
    QVERIFY(window.saveDocument());
    QCOMPARE(answer.answered, 1);
    QVERIFY(readBytes(list).contains("\tapples\t"));
    QVERIFY(!window.isWindowModified());
}

void TestEditorWindow::secondEditorOnAFolderOpensItReadOnly()
{
    QTemporaryDir dir;
    const QString folder = copyDemo(dir.path());
    auto first = std::make_unique<EditorWindow>(openFolder(folder).value());
    QVERIFY(!first->editor().readOnly());
    first->editor().setWordText(0, 0, 0, 0, QStringLiteral("apples"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(autosavePath(first->editor().document())), 5000);
    const QByteArray kept = readBytes(autosavePath(first->editor().document()));

    // The second is told why it only reads, and neither takes nor offers the first one's kept edits.
    {
        BoxAnswer anyBox(QMessageBox::Yes);
        EditorWindow second(openFolder(folder).value());
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QVERIFY(second.editor().readOnly());
        auto *banner = second.findChild<QLabel *>(QStringLiteral("readOnlyBanner"));
        QVERIFY(banner && banner->isVisible());
        QVERIFY2(banner->text().contains(QStringLiteral("Lexivox Editor")), qPrintable(banner->text()));
        second.editor().setWordText(0, 0, 1, 0, QStringLiteral("bananas"));
        QCOMPARE(second.editor().undoStack().count(), 0);
        QTest::qWait(100);
        QCOMPARE(anyBox.answered, 0);
    }
    {
        // Nor may another window save its words over the folder the first one edits.
        BoxAnswer refused(QMessageBox::Ok);
        EditorWindow third(newDocument());
        QVERIFY(!third.saveAsLibrary(folder));
        QVERIFY2(refused.texts.contains(QStringLiteral("Lexivox Editor")), qPrintable(refused.texts));
    }
    QCOMPARE(readBytes(autosavePath(first->editor().document())), kept);

    // Two new libraries keep their edits apart.
    EditorWindow newOne(newDocument());
    EditorWindow newTwo(newDocument());
    newOne.editor().renameBook(0, QStringLiteral("One"));
    newTwo.editor().renameBook(0, QStringLiteral("Two"));
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_state->filePath(QStringLiteral("lexivox-editor")))
                                     .entryList({QStringLiteral("new-*.json")})
                                     .size() == 2,
                             5000);
    newOne.editor().undoStack().setClean();
    newTwo.editor().undoStack().setClean();

    // Once the first has closed, the folder is edited again.
    first->editor().undoStack().setClean();
    first.reset();
    EditorWindow again(openFolder(folder).value());
    QVERIFY(!again.editor().readOnly());
}

void TestEditorWindow::triedInLexivoxAsItStands()
{
    QTemporaryDir dir;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([oldRuntime] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
    const QString library = dir.filePath(QStringLiteral("library"));
    QCOMPARE(buildDemo(library), QString());
    const testsupport::FolderSnapshot saved = snapshot(library);

    EditorWindow window(openFolder(library).value());
    window.editor().setWordText(0, 0, 0, 0, QStringLiteral("kiwi"));
    window.editor().insertUnit(0, 0, QStringLiteral("Tried"));
    window.editor().insertWords(0, 0, 0, {{QStringLiteral("plum"), QStringLiteral("李子"), -1}}, {});
    // A stand-in for the learner's window: it notes the folder it was given
    // (whole, by a rename, so the test never reads it half written) and stays
    // open until the test lets it close.
    const QString closeIt = dir.filePath(QStringLiteral("close"));
    window.setTrialCommand({QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"),
                             QStringLiteral("printf %s \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.folder\"; "
                                            "while [ ! -e \"$0\" ]; do sleep 0.05; done"),
                             closeIt}});
    window.findChild<QAction *>(QStringLiteral("tryInLexivox"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(closeIt + QStringLiteral(".folder")), 10000);
    const QString tried = QString::fromLocal8Bit(readBytes(closeIt + QStringLiteral(".folder")));
    QVERIFY2(tried.startsWith(runtime.path() + QStringLiteral("/lexivox-editor/")), qPrintable(tried));

    // The unsaved edits are there, in a library the learner's program may only read.
    Result<EditorDocument> trial = openFolder(tried);
    QVERIFY2(trial, qPrintable(trial ? QString() : trial.error().message));
    QVERIFY(trial.value().readOnly);
    QCOMPARE(trial.value().books[0].units[0].caption, QStringLiteral("Tried"));
    QCOMPARE(trial.value().books[0].units[0].words[0].english, QStringLiteral("plum"));
    QCOMPARE(trial.value().books[0].units[1].words[0].english, QStringLiteral("kiwi"));
    // The saved library is as it was, byte for byte, and the edits are still unsaved.
    QCOMPARE(snapshot(library), saved);
    QVERIFY(window.isWindowModified());

    // The learner's window closes: its library goes.
    QVERIFY(QFile(closeIt).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(tried), 10000);
    QVERIFY(QDir(runtime.filePath(QStringLiteral("lexivox-editor"))).isEmpty());
    QCOMPARE(snapshot(library), saved);
    window.editor().undoStack().setClean();
}

QTEST_MAIN(TestEditorWindow)
#include "tst_EditorWindow.moc"
