// The editor's live findings: after every edit the same as the toolkit's
// check of what a save writes, made and mended as the teacher types, and
// undone with the edits; an edit checks the words of its own unit only.

#include "editor/EditorDocument.h"
#include "editor/EditorWindow.h"
#include "editor/LearnerPreview.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecks.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckSource.h"
#include "core/LibraryLayout.h"
#include "folder/SettingsFile.h"
#include "support/Checked.h"
#include "support/LibraryFixture.h"
#include "tools/LibraryBuilder.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace lexivox;
using namespace lexivox::editor;

using Edit = std::function<void(LibraryEditor &)>;
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(TextFit)

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A word list with a finding of each kind the words themselves give: a text
// cut off in the learner's window, a duplicate, a Chinese text without
// Chinese, English in Chinese characters, a word without English; a line the
// reader cannot take and a blank line, which a save keeps where they stand.
const char *const kWordList = "book\tunit\tenglish\tchinese\n"
                              "Fruit book\tFruit\tapple\t苹果\n"
                              "Fruit book\tFruit\tgood morning\t早上好\n"
                              "Fruit book\tFruit\tpear\tpear\n"
                              "a line with too few fields\n"
                              "\n"
                              "Fruit book\tFruit\tapple\t苹果\n"
                              "Fruit book\tColours\t红色\t红色\n"
                              "Fruit book\tColours\t\t空\n"
                              "Animals\tPets\tcat\t猫\n"
                              "Animals\tPets\tdog\t狗\n";

// The same words as a CSV, one field holding a line break.
const char *const kCsvWordList = "book,unit,english,chinese\r\n"
                                 "Fruit book,Fruit,apple,苹果\r\n"
                                 "Fruit book,Fruit,\"good\nmorning\",早上好\r\n"
                                 "Fruit book,Fruit,pear,pear\r\n"
                                 "Fruit book,Fruit,apple,苹果\r\n"
                                 "Fruit book,Colours,红色,红色\r\n"
                                 "Animals,Pets,cat,猫\r\n"
                                 "Animals,Pets,dog,狗\r\n";

// A picture and a recording for each of `texts` in the source folder `folder`.
void writeMedia(const QString &folder, const QStringList &texts)
{
    for (const QString &text : texts) {
        writeBytes(folder + QStringLiteral("/pictures/") + text + QStringLiteral(".jpg"),
                   testsupport::makeJpeg(QSize(32, 24), text));
        writeBytes(folder + QStringLiteral("/recordings/") + text + QStringLiteral(".wav"), testsupport::makeWav(text));
    }
}

// The toolkit's check of `folder` as a source or a library.
QStringList fullCheck(const QString &folder, bool library)
{
    authoring::CheckReport report;
    if (library) {
        const folder::LibrarySettings settings = folder::readLibrarySettings(folder, folder);
        authoring::checkLibraryFolder(folder, settings.password.value_or(QString()), settings.jet3CodePage, report);
    } else {
        report = authoring::analyseSource(folder).report;
    }
    return report.lines(LiveChecks::kShownPerKind);
}

QStringList liveLines(LiveChecks &checks)
{
    QStringList lines;
    for (const LiveChecks::Line &line : checks.lines())
        lines.append(line.text);
    return lines;
}

// Each edit made in turn and saved: the live lines before the save are the
// check's of the saved folder, and stay so once the live checks are told of
// the save.
void eachEditAsTheCheck(LibraryEditor &editor, LiveChecks &checks, const QString &folder, bool library,
                        const std::vector<std::pair<const char *, Edit>> &edits)
{
    for (const auto &[name, edit] : edits) {
        edit(editor);
        const QStringList live = liveLines(checks);
        QVERIFY2(!save(editor.document()), name);
        editor.undoStack().setClean();
        const QStringList full = fullCheck(folder, library);
        if (live != full)
            qWarning().noquote() << name << "\nlive:\n" << live.join(u'\n') << "\nfull:\n" << full.join(u'\n');
        QVERIFY2(live == full, name);
        checks.documentSaved();
        QVERIFY2(liveLines(checks) == full, name);
    }
}

// The lines but the notes on words without a picture or recording and on files no word takes.
QStringList withoutMediaNotes(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String(" has no picture (")) &&
            !line.contains(QLatin1String(" has no recording (")) &&
            !line.contains(QLatin1String(": belongs to no word;")) && !line.startsWith(QLatin1String("note: ... and ")))
            kept.append(line);
    }
    return kept;
}

// The rows of `lines` that hold `text`.
QStringList holding(const QStringList &lines, const QString &text)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.contains(text))
            found.append(line);
    }
    return found;
}

// The folder `kind` names, made in `dir`: a source (TSV or CSV) or a library built from the TSV.
// Two of its words have a picture and a recording; the others have none.
// Beside them, files with a finding of their own: one named close to a word
// without a picture, one named by a word's Chinese, cat's picture in a
// second format, and one for "good morning" that is no picture (a library
// built from the folder has none of them).
QString makeFolder(const QString &kind, const QTemporaryDir &dir)
{
    const QString source = dir.filePath(QStringLiteral("source"));
    writeMedia(source, {s("apple"), s("cat")});
    writeBytes(source + s("/pictures/peer.jpg"), testsupport::makeJpeg(QSize(32, 24), s("peer")));
    writeBytes(source + s("/pictures/狗.jpg"), testsupport::makeJpeg(QSize(32, 24), s("dog")));
    writeBytes(source + s("/pictures/cat.png"), testsupport::makeJpeg(QSize(32, 24), s("cat")));
    writeBytes(source + s("/pictures/good morning.jpg"), "not a picture");
    // A source starts on a unit its book lacks (a library's build refuses that).
    if (kind != QLatin1String("library"))
        writeBytes(source + QStringLiteral("/library.ini"), "[library]\ncaption=Fruit\nlastBook=2\nlastUnit=2\n");
    if (kind == QLatin1String("csv")) {
        writeBytes(source + QStringLiteral("/words.csv"), kCsvWordList);
        return source;
    }
    writeBytes(source + QStringLiteral("/words.tsv"), kWordList);
    if (kind == QLatin1String("tsv"))
        return source;
    // A library: the line the reader cannot take is not in it.
    QByteArray list(kWordList);
    list.replace("a line with too few fields\n", "");
    writeBytes(source + QStringLiteral("/words.tsv"), list);
    const QString library = dir.filePath(QStringLiteral("library"));
    tools::LibraryBuilder builder(source);
    if (auto error = builder.build(library))
        qWarning() << error->message;
    return library;
}

// Whether the learner's labels as the preview draws them frame one in red (a cut text).
bool framedRed(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (pixels.pixel(x, y) == qRgb(0xd0, 0x20, 0x20))
                return true;
        }
    }
    return false;
}

} // namespace

class TestLiveChecks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sameAsTheCheckAfterEachEdit_data();
    void sameAsTheCheckAfterEachEdit();
    void editMakesAndMendsAFinding_data();
    void editMakesAndMendsAFinding();
    void anEditChecksItsUnitOnly();
    void manyFindingsOfAKind_data();
    void manyFindingsOfAKind();
    void mediaNotesFollowTextsAndMedia();
    void aLibrarysOwnFiles();
    void aWordListWithoutWords();
    void findingsLeadToTheirWords();
    void windowMarksAndListsThem();
    void marksAtTheShownZoom_data();
    void marksAtTheShownZoom();
    void windowMarksAtTheScreensZoom();

private:
    QTemporaryDir m_state;
    int m_tests = 0;
};

void TestLiveChecks::init()
{
    // Each test keeps its unsaved edits and its claims on folders in a state
    // folder of its own: a kept file of an earlier test whose folder was
    // removed could otherwise be offered to a new folder that took the same
    // inode, in a box no test answers.
    QVERIFY(m_state.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.filePath(QStringLiteral("state-%1").arg(++m_tests))));
}

void TestLiveChecks::sameAsTheCheckAfterEachEdit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("word list in TSV") << s("tsv");
    QTest::newRow("word list in CSV, a text over two lines") << s("csv");
    QTest::newRow("library") << s("library");
}

void TestLiveChecks::sameAsTheCheckAfterEachEdit()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = makeFolder(kind, dir);
    const bool library = kind == QLatin1String("library");
    Result<EditorDocument> opened = openFolder(folder);
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    LibraryEditor editor(std::move(opened.value()));
    LiveChecks checks(editor);
    checks.setReadingFindings(editor.document().report);

    const QStringList before = fullCheck(folder, library);
    QCOMPARE(holding(before, s("\"apple\" is in this unit twice")).size(), 1);
    QCOMPARE(holding(before, s("\"apple\" has no")).size(), 0);
    // The files' findings, which turn the notes on pear's and dog's pictures into warnings.
    // (The CSV's "good morning" holds a line break: its file is one no word takes.)
    for (const char *finding : {"pictures/peer.jpg: belongs to no word; its name is close to \"pear\"",
                                "pictures/狗.jpg: is named by the Chinese of \"dog\"", "pictures/cat.png: \"cat\"",
                                "pictures/good morning.jpg: the picture of \"good morning\""}) {
        const bool morningInCsv = kind == s("csv") && s(finding).contains(s("morning"));
        QCOMPARE(holding(before, s(finding)).size(), library || morningInCsv ? 0 : 1);
    }
    QCOMPARE(holding(before, s("\"pear\" has no picture (")).size(), library ? 1 : 0);
    QCOMPARE(holding(before, s("error: library.ini line 4: lastUnit=2 names no unit of book 2")).size(),
             library ? 0 : 1);
    QCOMPARE(liveLines(checks), before);

    // Each edit, then what a save writes checked whole; the live findings
    // before the save are those of the check after it.
    const std::vector<std::pair<const char *, Edit>> edits = {
        {"a word put first, the lines after it move down",
         [](LibraryEditor &e) {
             e.insertWords(0, 0, 0, {{s("good afternoon"), s("pear"), -1}}, s("Add"));
         }},
        {"a word renamed to take the file meant for it",
         [](LibraryEditor &e) {
             const auto &words = e.document().books[0].units[0].words;
             const auto pear = std::find_if(words.begin(), words.end(),
                                            [](const EditorWord &word) { return word.english == s("pear"); });
             QVERIFY(pear != words.end());
             e.setWordText(0, 0, int(pear - words.begin()), 0, s("peer"));
         }},
        {"a picture set, a recording removed",
         [](LibraryEditor &e) {
             e.setMedia(MediaKind::Picture, s("dog"), {testsupport::makeJpeg(QSize(32, 24), s("dog")), s("jpg")},
                        s("Picture"));
             e.setMedia(MediaKind::Recording, s("cat"), {}, s("Remove"));
         }},
        {"a word without media renamed to one with them",
         [](LibraryEditor &e) { e.setWordText(0, 0, 3, 0, s("Apple")); }},
        {"a duplicate mended",
         [](LibraryEditor &e) {
             const auto &words = e.document().books[0].units[0].words;
             const auto last = std::find_if(words.rbegin(), words.rend(),
                                            [](const EditorWord &word) { return word.english == s("apple"); });
             QVERIFY(last != words.rend());
             e.setWordText(0, 0, int(words.rend() - last) - 1, 0, s("plum"));
         }},
        {"Chinese characters in the English text", [](LibraryEditor &e) { e.setWordText(1, 0, 1, 0, s("小狗")); }},
        {"a unit moved up", [](LibraryEditor &e) { e.moveUnit(0, 1, -1); }},
        {"a book renamed", [](LibraryEditor &e) { e.renameBook(1, s("Pets and other animals at home")); }},
        {"a book moved, which the start names now", [](LibraryEditor &e) { e.moveBook(1, -1); }},
        {"the start put on a book there is none of",
         [library](LibraryEditor &e) {
             if (!library) // (which a library's build refuses)
                 e.setStartBook(3);
         }},
        {"a new book, its unit empty", [](LibraryEditor &e) { e.insertBook(0, s("Empty")); }},
        {"words removed",
         [](LibraryEditor &e) {
             e.removeWords(2, 1, {0, 2}, s("Delete"));
         }},
        {"a long unit caption", [](LibraryEditor &e) { e.renameUnit(1, 0, s("Everything a pet needs every day")); }},
    };
    CHECKED(eachEditAsTheCheck(editor, checks, folder, library, edits));
    // Every edit undone: the words' findings of the folder as it was (the
    // lines without a word may stand elsewhere after the saves between).
    while (editor.undoStack().canUndo())
        editor.undoStack().undo();
    const QStringList undone = liveLines(checks);
    QVERIFY(!save(editor.document()));
    QCOMPARE(undone, fullCheck(folder, library));
    checks.documentSaved();
    QCOMPARE(liveLines(checks), undone);
    QCOMPARE(undone.size(), before.size());
    QCOMPARE(holding(undone, s("\"apple\" is in this unit twice")).size(), 1);
    // A library's check judges no column's script.
    for (const char *finding : {"\"pear\" holds no Chinese", "\"红色\" is written"})
        QCOMPARE(holding(undone, s(finding)).size(), library ? 0 : 1);
}

void TestLiveChecks::editMakesAndMendsAFinding_data()
{
    QTest::addColumn<Edit>("make");
    QTest::addColumn<Edit>("mend");
    QTest::addColumn<QString>("finding");
    QTest::addColumn<int>("cutColumn"); // the text marked cut on row 0 of unit 1, or -1

    QTest::newRow("a cut text") << Edit([](LibraryEditor &e) {
        e.setWordText(0, 0, 0, 0, s("good afternoon"));
    }) << Edit([](LibraryEditor &e) {
        e.setWordText(0, 0, 0, 0, s("afternoon"));
    }) << s("warning: words.tsv line 2: the English text \"good afternoon\" wraps to 2 lines in LabelEnglish")
                                << 0;
    QTest::newRow("a duplicate")
        << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 0, 0, s("pear")); })
        << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 1, 0, s("peach")); })
        << s("warning: words.tsv line 3: the English text \"pear\" is in this unit twice (also at words.tsv line "
             "2) (remove one of them)")
        << -1;
    QTest::newRow("no Chinese")
        << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 1, 1, s("pear")); })
        << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 1, 1, s("梨")); })
        << s("warning: words.tsv line 3: the Chinese text \"pear\" holds no Chinese characters (put the word's "
             "Chinese meaning in the chinese column)")
        << -1;
    QTest::newRow("a text too long for the database")
        << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 1, 1, QString(300, QChar(0x68a8))); })
        << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 1, 1, s("梨")); })
        << s("error: words.tsv line 3: the Chinese text is 300 characters long") << -1;
}

void TestLiveChecks::editMakesAndMendsAFinding()
{
    QFETCH(Edit, make);
    QFETCH(Edit, mend);
    QFETCH(QString, finding);
    QFETCH(int, cutColumn);
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("words.tsv")),
               "book\tunit\tenglish\tchinese\nB\tU\tapple\t苹果\nB\tU\tpear\t梨\nB\tV\tcat\t猫\n");
    // Every text has its media: the finding is the only one (a mend's new
    // text is noted as without media).
    writeMedia(dir.path(), {s("apple"), s("pear"), s("cat")});
    Result<EditorDocument> opened = openFolder(dir.path());
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened.value()));
    LiveChecks checks(editor);
    QSignalSpy changed(&checks, &LiveChecks::changed);
    QVERIFY(liveLines(checks).isEmpty());

    make(editor);
    QCOMPARE(holding(liveLines(checks), finding).size(), 1);
    QVERIFY(changed.wait(1000));
    if (cutColumn >= 0) {
        QCOMPARE(checks.fitOf(0, 0, 0, cutColumn), TextFit::Cut);
        QVERIFY(checks.fitMessages(0, 0, 0, cutColumn).join(u'\n').contains(s("is cut off")));
        QCOMPARE(checks.fitOf(0, 0, 1, cutColumn), TextFit::Fits);
    }
    editor.undoStack().undo();
    QVERIFY(liveLines(checks).isEmpty());
    QCOMPARE(checks.fitOf(0, 0, 0, 0), TextFit::Fits);
    editor.undoStack().redo();
    QCOMPARE(holding(liveLines(checks), finding).size(), 1);
    mend(editor);
    QVERIFY2(withoutMediaNotes(liveLines(checks)).isEmpty(), qPrintable(liveLines(checks).join(u'\n')));
    QCOMPARE(checks.fitOf(0, 0, 0, 0), TextFit::Fits);
    editor.undoStack().undo();
    QCOMPARE(holding(liveLines(checks), finding).size(), 1);
}

void TestLiveChecks::anEditChecksItsUnitOnly()
{
    // A library of 40 units of 50 words: an edit checks its unit's words again, not the others.
    EditorDocument document = newDocument();
    document.books.front().units.clear();
    for (int u = 0; u < 40; ++u) {
        EditorUnit unit{QStringLiteral("Unit %1").arg(u + 1), {}, {}};
        for (int w = 0; w < 50; ++w)
            unit.words.push_back({QStringLiteral("word%1x%2").arg(u).arg(w), s("词"), -1});
        document.books.front().units.push_back(std::move(unit));
    }
    LibraryEditor editor(std::move(document));
    LiveChecks checks(editor);
    QCOMPARE(checks.takeWordsChecked(), 2000);
    editor.setWordText(0, 7, 3, 0, s("word7x4"));
    const QStringList lines = liveLines(checks);
    QCOMPARE(checks.takeWordsChecked(), 50);
    QCOMPARE(holding(lines, s("is in this unit twice")).size(), 1);
    QVERIFY(holding(lines, s("is in this unit twice")).front().contains(s("unit 8 \"Unit 8\", word 5 \"word7x4\"")));
    // A new library has no media: each of its 1999 texts is noted, the first 200 of each kind shown.
    QCOMPARE(holding(lines, s("... and 1799 more like the last 200")).size(), 2);
    editor.insertWords(0, 39, 50, {{s("extra"), s("额外"), -1}}, s("Add"));
    QVERIFY(withoutMediaNotes(liveLines(checks)) == withoutMediaNotes(lines));
    QCOMPARE(holding(liveLines(checks), s("... and 1800 more like the last 200")).size(), 2);
    QCOMPARE(checks.takeWordsChecked(), 51);
    // A unit moved: its words checked again, not the others.
    QVERIFY(editor.moveUnit(0, 7, 1));
    QCOMPARE(holding(liveLines(checks), s("unit 9 \"Unit 8\", word 5")).size(), 1);
    QCOMPARE(checks.takeWordsChecked(), 50);
}

void TestLiveChecks::mediaNotesFollowTextsAndMedia()
{
    // Notes on words without a picture or recording follow the words' texts
    // and the media set or removed before a save; each reruns its unit only.
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("words.tsv")),
               "book\tunit\tenglish\tchinese\nB\tU\tapple\t苹果\nB\tU\tpear\t梨\nB\tV\tcat\t猫\n");
    writeMedia(dir.path(), {s("apple"), s("cat")});
    Result<EditorDocument> opened = openFolder(dir.path());
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened.value()));
    LiveChecks checks(editor);
    const QString noPicture = s("note: words.tsv line 3: \"pear\" has no picture (pictures/pear.jpg not found)");
    const QString noRecording = s("note: words.tsv line 3: \"pear\" has no recording (recordings/pear.wav not found)");
    QCOMPARE(liveLines(checks), (QStringList{noPicture, noRecording}));
    QCOMPARE(liveLines(checks), fullCheck(dir.path(), false));
    checks.takeWordsChecked();

    editor.setMedia(MediaKind::Picture, s("pear"), {testsupport::makeJpeg(QSize(32, 24), s("pear")), s("jpg")},
                    s("Picture"));
    QCOMPARE(liveLines(checks), QStringList{noRecording});
    QCOMPARE(checks.takeWordsChecked(), 2);
    editor.undoStack().undo();
    QCOMPARE(liveLines(checks), (QStringList{noPicture, noRecording}));
    editor.undoStack().redo();
    QCOMPARE(liveLines(checks), QStringList{noRecording});

    // A text with media, in another letter case: nothing to note on it; the
    // picture set for the text no word has now is a file no word takes.
    checks.takeWordsChecked();
    editor.setWordText(0, 0, 1, 0, s("Cat"));
    const QString unusedPear = s("note: pictures/pear.jpg: belongs to no word; the build leaves it out");
    QCOMPARE(liveLines(checks), QStringList{unusedPear});
    QCOMPARE(checks.takeWordsChecked(), 2);
    editor.undoStack().undo();
    QCOMPARE(liveLines(checks), QStringList{noRecording});
    editor.undoStack().redo();

    // A recording removed: noted on the first word of its text.
    editor.insertWords(0, 1, 1, {{s("APPLE"), s("苹果"), -1}}, s("Add"));
    editor.setMedia(MediaKind::Recording, s("apple"), {}, s("Remove"));
    const QString appleNote = s("note: words.tsv line 2: \"apple\" has no recording (recordings/apple.wav not found)");
    QCOMPARE(liveLines(checks), (QStringList{appleNote, unusedPear}));

    // Saved: the same as the check of the folder written, and after it.
    QVERIFY(!save(editor.document()));
    editor.undoStack().setClean();
    QCOMPARE(fullCheck(dir.path(), false), (QStringList{appleNote, unusedPear}));
    checks.documentSaved();
    QCOMPARE(liveLines(checks), (QStringList{appleNote, unusedPear}));
}

void TestLiveChecks::aLibrarysOwnFiles()
{
    // What the check says of a library's own files, live: one no word takes,
    // a picture left in clear form, a recording larger than the program plays.
    // Once the library is edited, a save builds it anew from its words: the
    // file no word takes and the clear one are not in it.
    QTemporaryDir dir;
    const QString library = makeFolder(s("library"), dir);
    writeBytes(library + s("/Pics/zebra.jpg"), testsupport::makeJpeg(QSize(32, 24), s("zebra")));
    writeBytes(library + s("/Pics/apple.jpg"), testsupport::makeJpeg(QSize(32, 24), s("apple")));
    QFile large(library + s("/voice/cat.wav"));
    QVERIFY(large.resize(layout::kLargestRecordingBytes + 1));
    Result<EditorDocument> opened = openFolder(library);
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened.value()));
    LiveChecks checks(editor);
    const QStringList before = fullCheck(library, true);
    const QString unused = s("note: Pics/zebra.jpg: belongs to no word");
    const QStringList clear = holding(before, s(": lies in clear form"));
    QCOMPARE(clear,
             (QStringList{s("warning: Pics/apple.jpg: lies in clear form, as a run that did not end left it (run "
                            "lexivox-library repair)"),
                          s("warning: Pics/zebra.jpg: lies in clear form, as a run that did not end left it (run "
                            "lexivox-library repair)")}));
    QCOMPARE(holding(before, unused).size(), 1);
    QCOMPARE(holding(before, s("warning: voice/cat.wav: the recording of \"cat\"")).size(), 1);
    QCOMPARE(liveLines(checks), before);

    editor.setWordText(1, 0, 1, 1, s("小狗")); // dog's Chinese: no finding of its own
    QStringList edited = before;
    edited.removeAll(unused);
    for (const QString &line : clear)
        edited.removeAll(line);
    QCOMPARE(liveLines(checks), edited);
    editor.undoStack().undo();
    QCOMPARE(liveLines(checks), before);
}

void TestLiveChecks::manyFindingsOfAKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("word list") << s("tsv");
    QTest::newRow("library") << s("library");
}

// More findings of a kind than are shown: those past the shown ones are only
// counted, and an edit before them, among them or after them shows the
// lines of the check of what a save writes.
void TestLiveChecks::manyFindingsOfAKind()
{
    QFETCH(QString, kind);
    const bool library = kind == QLatin1String("library");
    QTemporaryDir dir;
    // Three units of 160 words in pairs: each word cut off in the learner's
    // window, each pair a duplicate, each text without media.
    QByteArray list = "book\tunit\tenglish\tchinese\n";
    for (int u = 1; u <= 3; ++u) {
        for (int w = 0; w < 160; ++w)
            list += QStringLiteral("B\tUnit %1\tgood afternoon %1 %2\t下午好\n").arg(u).arg(w / 2).toUtf8();
    }
    const QString source = dir.filePath(QStringLiteral("source"));
    writeBytes(source + QStringLiteral("/words.tsv"), list);
    QString folder = source;
    if (library) {
        folder = dir.filePath(QStringLiteral("library"));
        tools::LibraryBuilder builder(source);
        const auto error = builder.build(folder);
        QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    }
    Result<EditorDocument> opened = openFolder(folder);
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened.value()));
    LiveChecks checks(editor);
    checks.setReadingFindings(editor.document().report);
    const QStringList before = fullCheck(folder, library);
    QCOMPARE(holding(before, s("warning: ... and 40 more like the last 200")).size(), 1);
    QCOMPARE(liveLines(checks), before);

    const std::vector<std::pair<const char *, Edit>> edits = {
        {"a duplicate among those counted mended", [](LibraryEditor &e) { e.setWordText(0, 2, 101, 0, s("tea")); }},
        {"a word put first",
         [](LibraryEditor &e) {
             e.insertWords(0, 0, 0, {{s("good afternoon 1 0"), s("下午好"), -1}}, s("Add"));
         }},
        {"a shown one mended", [](LibraryEditor &e) { e.setWordText(0, 0, 3, 0, s("tea")); }},
        {"the first unit removed", [](LibraryEditor &e) { e.removeUnit(0, 0); }},
    };
    CHECKED(eachEditAsTheCheck(editor, checks, folder, library, edits));
    while (editor.undoStack().canUndo())
        editor.undoStack().undo();
    const QStringList undone = liveLines(checks);
    QVERIFY(!save(editor.document()));
    QCOMPARE(undone, fullCheck(folder, library));
    QCOMPARE(undone.size(), before.size());
}

void TestLiveChecks::aWordListWithoutWords()
{
    // Its last word removed, a word list has none: the error the check
    // gives on it, live; its picture is then a file no word takes.
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("words.tsv")), "book\tunit\tenglish\tchinese\nB\tU\tapple\t苹果\n");
    writeMedia(dir.path(), {s("apple")});
    Result<EditorDocument> opened = openFolder(dir.path());
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened.value()));
    LiveChecks checks(editor);
    QCOMPARE(liveLines(checks), QStringList());
    editor.removeWords(0, 0, {0}, s("Delete"));
    const QStringList live = liveLines(checks);
    QCOMPARE(holding(live, s("error: words.tsv: no words after the header line")).size(), 1);
    QVERIFY(!save(editor.document()));
    QCOMPARE(live, fullCheck(dir.path(), false));
    editor.undoStack().undo();
    QCOMPARE(liveLines(checks), QStringList());
}

void TestLiveChecks::findingsLeadToTheirWords()
{
    EditorDocument document = newDocument();
    document.books.front().units.front().words = {
        {s("apple"), s("苹果"), -1}, {s("good morning"), s("早上好"), -1}, {s("apple"), s("苹果"), -1}};
    document.books.front().units.push_back(
        {s("A unit caption far too long for its list"), {{s("cat"), s("猫"), -1}}, {}});
    LibraryEditor editor(std::move(document));
    LiveChecks checks(editor);
    const std::vector<LiveChecks::Line> lines = checks.lines();
    QStringList texts;
    for (const LiveChecks::Line &line : lines)
        texts.append(line.text);
    QCOMPARE(texts, checks.report().lines(LiveChecks::kShownPerKind));
    bool duplicate = false, cut = false, caption = false;
    int noMedia = 0;
    for (const LiveChecks::Line &line : lines) {
        if (line.text.contains(s(" has no picture (")) || line.text.contains(s(" has no recording ("))) {
            // On the first word of its text.
            ++noMedia;
            const FindingTarget expected = line.text.contains(s("\"apple\"")) ? FindingTarget{0, 0, 0}
                                           : line.text.contains(s("\"cat\"")) ? FindingTarget{0, 1, 0}
                                                                              : FindingTarget{0, 0, 1};
            QCOMPARE(line.target, expected);
        } else if (line.text.contains(s("twice"))) {
            duplicate = true;
            QCOMPARE(line.target, (FindingTarget{0, 0, 2}));
        } else if (line.text.contains(s("\"good morning\""))) {
            cut = true;
            QCOMPARE(line.target, (FindingTarget{0, 0, 1}));
        } else if (line.text.contains(s("unit caption"))) {
            caption = true;
            QCOMPARE(line.target, (FindingTarget{0, 1, -1}));
        }
    }
    QVERIFY(duplicate);
    QVERIFY(cut);
    QVERIFY(caption);
    QCOMPARE(noMedia, 6);
}

void TestLiveChecks::windowMarksAndListsThem()
{
    QTemporaryDir dir;
    // Every file has a word: pear's stay taken by its second word.
    writeBytes(dir.filePath(QStringLiteral("words.tsv")),
               "book\tunit\tenglish\tchinese\nB\tU\tapple\t苹果\nB\tU\tpear\t梨\n"
               "B\tV\tcat\t猫\nB\tV\tpear\t梨\nB\tV\tafternoon\t下午\n");
    writeMedia(dir.path(), {s("apple"), s("pear"), s("cat"), s("afternoon")});
    Result<EditorDocument> opened = openFolder(dir.path());
    QVERIFY(opened);
    EditorWindow window(std::move(opened.value()));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QListWidget *list = window.findings();
    QCOMPARE(list->count(), 0);
    WordTableModel &words = window.editor().words();
    QCOMPARE(words.data(words.index(1, WordTableModel::English), Qt::BackgroundRole), QVariant());

    // The teacher types a text the learner's window cuts off, in the second row.
    window.wordTable()->setFocus();
    window.wordTable()->setCurrentIndex(words.index(1, WordTableModel::English));
    QTest::keyClick(window.wordTable(), Qt::Key_F2);
    QWidget *field = QApplication::focusWidget();
    QVERIFY(field && field != window.wordTable());
    for (const QChar c : s("good afternoon")) {
        // Each key with its text, as a keyboard gives it.
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(words.data(words.index(1, WordTableModel::English)).toString(), s("good afternoon"));
    // Its label and its animation, and the notes that it has no picture or recording.
    QTRY_COMPARE(list->count(), 4);
    QVERIFY(list->item(0)->text().startsWith(s("warning: words.tsv line 3: the English text \"good afternoon\"")));
    QVERIFY(list->isVisible());
    const QVariant mark = words.data(words.index(1, WordTableModel::English), Qt::BackgroundRole);
    QVERIFY(mark.isValid());
    QVERIFY(words.data(words.index(1, WordTableModel::English), Qt::ToolTipRole).toString().contains(s("cut off")));
    QCOMPARE(words.data(words.index(0, WordTableModel::English), Qt::BackgroundRole), QVariant());
    QCOMPARE(words.data(words.index(1, WordTableModel::Chinese), Qt::BackgroundRole), QVariant());
    // The current word as the learner's window draws it: its English label framed as cut.
    QVERIFY(framedRed(window.learnerPreview()->labels()));
    window.wordTable()->setCurrentIndex(words.index(0, WordTableModel::English));
    QVERIFY(!framedRed(window.learnerPreview()->labels()));

    // A click on the finding, from another unit, goes to the word.
    window.bookTree()->setCurrentIndex(window.editor().tree().unitIndex(0, 1));
    QCOMPARE(words.unit(), 1);
    const QRect at = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(words.unit(), 0);
    QCOMPARE(window.wordTable()->currentIndex().row(), 1);

    // Undone, mended by redo and another edit.
    window.editor().undoStack().undo();
    QTRY_COMPARE(list->count(), 0);
    QCOMPARE(words.data(words.index(1, WordTableModel::English), Qt::BackgroundRole), QVariant());
    window.editor().undoStack().redo();
    QTRY_COMPARE(list->count(), 4);
    // An edit that changes no finding leaves the list as it is, the line chosen in it too.
    list->setCurrentRow(2);
    list->currentItem()->setData(Qt::UserRole + 1, s("not made anew"));
    QSignalSpy refreshed(&window.liveChecks(), &LiveChecks::changed);
    window.editor().setWordText(0, 0, 0, WordTableModel::Chinese, s("苹果树"));
    QVERIFY(refreshed.wait(1000));
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(list->currentItem()->data(Qt::UserRole + 1).toString(), s("not made anew"));
    window.editor().setWordText(0, 0, 1, WordTableModel::English, s("afternoon"));
    QTRY_COMPARE(list->count(), 0);
    window.editor().undoStack().setClean(); // nothing to ask about on closing
}

void TestLiveChecks::marksAtTheShownZoom_data()
{
    // The zooms the window takes where it does not fit a screen at its own
    // size lie between its smallest zoom and 1; fonts are drawn a pixel or
    // so larger or smaller than the zoom at some of them, so a text near an
    // edge may be cut at one and whole at the next.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<TextFit>("fit");
    QTest::addColumn<QString>("tip");       // a line of the tool tip
    QTest::addColumn<TextFit>("atOwnSize"); // the mark until the zoom is told

    // clang-format off
    QTest::newRow("near the edge, cut at 70 %")   << s("family football") << 0.7  << TextFit::Cut
        << s("At this screen's zoom (70 %): the English text \"family football\" wraps to 2 lines in LabelEnglish") << TextFit::NearEdge;
    QTest::newRow("near the edge, whole at 75 %") << s("family football") << 0.75 << TextFit::NearEdge
        << s("the English text \"family football\" is ") << TextFit::NearEdge;
    QTest::newRow("near the edge at 100 %")       << s("family football") << 1.0  << TextFit::NearEdge
        << s("the English text \"family football\" is ") << TextFit::NearEdge;
    QTest::newRow("cut at 100 %, whole at 75 %")  << s("good morning")    << 0.75 << TextFit::CutElsewhere
        << s("At this screen's zoom (75 %) it shows whole; on other screens:") << TextFit::Cut;
    QTest::newRow("cut at 100 %, cut at 70 %")    << s("good morning")    << 0.7  << TextFit::Cut
        << s("At this screen's zoom (70 %): the English text \"good morning\" wraps to 2 lines in LabelEnglish") << TextFit::Cut;
    QTest::newRow("cut at 100 % on a 100 % screen") << s("good morning")  << 1.0  << TextFit::Cut
        << s("At this screen's zoom (100 %): the English text \"good morning\" wraps to 2 lines in LabelEnglish") << TextFit::Cut;
    QTest::newRow("whole everywhere")             << s("apple")           << 0.7  << TextFit::Fits << QString() << TextFit::Fits;
    // clang-format on
}

// The marks on a word's row follow the zoom the learner's window takes on
// this screen; the findings stay those of the check at every zoom.
void TestLiveChecks::marksAtTheShownZoom()
{
    QFETCH(QString, text);
    QFETCH(double, zoom);
    QFETCH(TextFit, fit);
    QFETCH(QString, tip);
    QFETCH(TextFit, atOwnSize);
    EditorDocument document = newDocument();
    document.books.front().units.front().words = {{s("cat"), s("猫"), -1}, {text, s("词"), -1}};
    LibraryEditor editor(std::move(document));
    LiveChecks checks(editor);
    const QStringList findings = liveLines(checks);
    QCOMPARE(checks.fitOf(0, 0, 1, 0), atOwnSize);

    checks.setShownZoom(zoom);
    QCOMPARE(checks.shownZoom(), zoom);
    QCOMPARE(checks.fitOf(0, 0, 1, 0), fit);
    const QStringList tips = checks.fitMessages(0, 0, 1, 0);
    QCOMPARE(tips.isEmpty(), tip.isEmpty());
    if (!tip.isEmpty())
        QVERIFY2(std::any_of(tips.begin(), tips.end(), [&](const QString &line) { return line.startsWith(tip); }),
                 qPrintable(tips.join(u'\n')));
    // Each reason once, however many zooms give it.
    QCOMPARE(QSet<QString>(tips.begin(), tips.end()).size(), tips.size());
    QCOMPARE(checks.fitOf(0, 0, 0, 0), TextFit::Fits);
    QCOMPARE(liveLines(checks), findings);
    // An edit after the zoom changed is marked at it too.
    editor.setWordText(0, 0, 0, 0, text);
    QCOMPARE(checks.fitOf(0, 0, 0, 0), fit);
}

// In the window the marks take the zoom the learner's preview is drawn at:
// the window's own size on an unscaled screen, two thirds on a screen scaled
// by 1.5 that the window does not fit (ctest runs this test on both).
void TestLiveChecks::windowMarksAtTheScreensZoom()
{
    EditorDocument document = newDocument();
    document.books.front().units.front().words = {{s("family football"), s("足球"), -1},
                                                  {s("good morning"), s("早上好"), -1}};
    EditorWindow window(std::move(document));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const double zoom = window.learnerPreview()->zoom();
    struct Expected
    {
        double zoom;
        TextFit football;
        TextFit morning;
    };
    // clang-format off
    const Expected table[] = {
        {1.0,       TextFit::NearEdge, TextFit::Cut},
        {2.0 / 3.0, TextFit::Cut,      TextFit::CutElsewhere},
    };
    // clang-format on
    const auto expected = std::find_if(std::begin(table), std::end(table),
                                       [zoom](const Expected &row) { return qAbs(row.zoom - zoom) < 0.01; });
    QVERIFY2(expected != std::end(table), qPrintable(QString::number(zoom)));
    WordTableModel &words = window.editor().words();
    const auto mark = [&](int row, int role) { return words.data(words.index(row, WordTableModel::English), role); };
    const auto isCut = [](TextFit fit) { return fit == TextFit::Cut || fit == TextFit::CutElsewhere; };
    QTRY_VERIFY(mark(1, Qt::BackgroundRole).isValid());
    for (const auto &[row, fit] : {std::pair{0, expected->football}, std::pair{1, expected->morning}}) {
        // A warning icon where the learner's window on this screen cuts it off, red where any zoom does.
        QCOMPARE(mark(row, Qt::DecorationRole).isValid(), fit == TextFit::Cut);
        QCOMPARE(mark(row, Qt::BackgroundRole).value<QColor>() == QColor(0xf8, 0xc8, 0xc8), isCut(fit));
        const QString tip = mark(row, Qt::ToolTipRole).toString();
        QCOMPARE(tip.contains(s("At this screen's zoom (%1 %)").arg(qRound(zoom * 100))), fit != TextFit::NearEdge);
        // The preview draws the word at that zoom, framed red as the row is marked.
        window.wordTable()->setCurrentIndex(words.index(row, WordTableModel::English));
        QCOMPARE(framedRed(window.learnerPreview()->labels()), fit == TextFit::Cut);
    }
    window.editor().undoStack().setClean();
}

QTEST_MAIN(TestLiveChecks)
#include "tst_LiveChecks.moc"
