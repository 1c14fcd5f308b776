// The editor's documents: source folders written back in the form they had,
// libraries rebuilt whole, the edits undone and redone, the models sound.

#include "editor/EditorDocument.h"
#include "editor/LibraryEditor.h"

#include "authoring/CheckSource.h"
#include "authoring/Export.h"
#include "folder/InstanceLock.h"
#include "tools/LibraryBuilder.h"

#include "jet/reader/Jet3Builder.h"
#include "support/LibraryFixture.h"
#include "support/TestFiles.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox;
using namespace lexivox::editor;

Q_DECLARE_METATYPE(std::function<void(LibraryEditor &)>)

namespace {

using lexivox::testsupport::buildDemo;
using lexivox::testsupport::readBytes;
using lexivox::testsupport::snapshot;
using lexivox::testsupport::writeBytes;

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

// Lines of a byte array split at LF, each keeping what it ends in.
QList<QByteArray> byteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return lines;
}

// What a document holds, for comparing before and after an edit.
QString snapshot(const EditorDocument &document)
{
    QString text = document.settings.caption + u'|' + QString::number(document.settings.lastBook) + u'\n';
    for (const EditorBook &book : document.books) {
        text += QStringLiteral("B:") + book.name + u'\n';
        for (const EditorUnit &unit : book.units) {
            text += QStringLiteral(" U:") + unit.caption + u'\n';
            for (const EditorWord &word : unit.words)
                text += QStringLiteral("  ") + word.english + u'=' + word.chinese + u'\n';
        }
    }
    return text;
}

EditorDocument smallDocument()
{
    EditorDocument document;
    document.settings.caption = QStringLiteral("Caption");
    document.books = {
        {QStringLiteral("Book A"),
         {{QStringLiteral("Unit 1"),
           {{QStringLiteral("apple"), QStringLiteral("苹果"), -1},
            {QStringLiteral("pear"), QStringLiteral("梨"), -1},
            {QStringLiteral("plum"), QStringLiteral("李子"), -1},
            {QStringLiteral("fig"), QStringLiteral("无花果"), -1}},
           {}},
          {QStringLiteral("Unit 2"), {{QStringLiteral("cat"), QStringLiteral("猫"), -1}}, {}}},
         {}},
        {QStringLiteral("Book B"), {{QStringLiteral("Unit 1"), {{QStringLiteral("dog"), QStringLiteral("狗"), -1}}, {}}},
         {}},
    };
    return document;
}

} // namespace

class TestEditorDocument : public QObject
{
    Q_OBJECT

private slots:
    void sourceRoundTrip_data();
    void sourceRoundTrip();
    void linesWithoutWordsStay_data();
    void linesWithoutWordsStay();
    void newSourceIsUtf8WithTabs();
    void undoRedo_data();
    void undoRedo();
    void treeDragAndDrop_data();
    void treeDragAndDrop();
    void numberColumnsKeepUnitsApart();
    void clipboardText_data();
    void clipboardText();
    void demoLibraryKeepsItsContent();
    void libraryEditSaved();
    void jet3LibraryKeepsItsMedia();
    void librarySettingsFileKept_data();
    void librarySettingsFileKept();
    void placesWithoutWordsNamed();
    void failedSaveLeavesTheOldFiles_data();
    void failedSaveLeavesTheOldFiles();
    void libraryInUseOpensReadOnly();
    void hostileTextsGetTheToolkitsFindings_data();
    void hostileTextsGetTheToolkitsFindings();
    void importedWordList_data();
    void importedWordList();
};

void TestEditorDocument::sourceRoundTrip_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("changedLine"); // 0-based, the line of the second word of the first unit

    const QString tsv = QStringLiteral("book\tunit\tenglish\tchinese\n"
                                       "Grade 3\tFruit\tapple\t苹果\n"
                                       "Grade 3\tFruit\tpear\t梨\n"
                                       "Grade 3\tAnimals\tcat\t猫\n");
    QTest::newRow("tsv, UTF-8") << QStringLiteral("words.tsv") << tsv.toUtf8() << 2;
    QString crlf = tsv;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QTest::newRow("tsv, UTF-8 with BOM and CRLF")
        << QStringLiteral("words.tsv") << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() << 2;
    QTest::newRow("tsv, UTF-16 with BOM") << QStringLiteral("words.tsv") << utf16le(crlf) << 2;
    QTest::newRow("tsv, an escape and no end on the last line")
        << QStringLiteral("words.tsv")
        << QStringLiteral("book\tunit\tenglish\tchinese\nG\tU\ta\\tb\t甲\nG\tU\tpear\t梨\nG\tU\tc\t丙").toUtf8() << 2;
    QTest::newRow("csv, every field quoted")
        << QStringLiteral("words.csv")
        << QStringLiteral("\"book\",\"unit\",\"english\",\"chinese\"\r\n"
                          "\"Grade 3\",\"Fruit\",\"apple, red\",\"苹果\"\r\n"
                          "\"Grade 3\",\"Fruit\",\"pear\",\"梨\"\r\n")
               .toUtf8()
        << 2;
    QTest::newRow("csv, semicolons in GBK")
        << QStringLiteral("words.csv")
        << gbk(QStringLiteral("教材;单元;英文;中文\r\n三年级;水果;apple;苹果\r\n三年级;水果;pear;梨\r\n"
                              "三年级;动物;cat;猫\r\n"))
        << 2;
    QTest::newRow("tsv, blank lines and a line the reader cannot take")
        << QStringLiteral("words.tsv")
        << QStringLiteral("book\tunit\tenglish\tchinese\n\nG\tU\tapple\t苹果\nG\tU\tpear\t梨\n\t\t\t\n"
                          "G\tU\tshort line\n\nG\tV\tcat\t猫\n\n")
               .toUtf8()
        << 3;
    QTest::newRow("csv, blank lines at the end without a line end")
        << QStringLiteral("words.csv")
        << QStringLiteral("book,unit,english,chinese\r\nG,U,apple,苹果\r\nG,U,pear,梨\r\n\r\n,,,").toUtf8() << 2;
    QTest::newRow("tsv, columns reordered, with numbers, blank line kept out")
        << QStringLiteral("words.tsv")
        << QStringLiteral("english\tchinese\tunitNumber\tunit\tbook\tbookNumber\n"
                          "apple\t苹果\t1\tFruit\tGrade 3\t7\n"
                          "pear\t梨\t1\tFruit\tGrade 3\t7\n"
                          "cat\t猫\t2\tAnimals\tGrade 3\t7\n")
               .toUtf8()
        << 2;
}

void TestEditorDocument::sourceRoundTrip()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(int, changedLine);
    QTemporaryDir dir;
    const QString list = dir.filePath(fileName);
    QVERIFY(writeBytes(list, bytes));

    Result<EditorDocument> opened = openSourceFolder(dir.path());
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    EditorDocument document = std::move(opened).value();
    EditorWord &word = document.books[0].units[0].words[1];
    QCOMPARE(word.english, QStringLiteral("pear"));

    word.english = QStringLiteral("changed \"pear\"");
    QVERIFY(!save(document));
    const QList<QByteArray> before = byteLines(bytes);
    const QList<QByteArray> after = byteLines(readBytes(list));
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        if (i == changedLine)
            QVERIFY(after[i] != before[i]);
        else
            QCOMPARE(after[i], before[i]);
    }
    // What was written reads back as the same word in the same place.
    Result<EditorDocument> reread = openSourceFolder(dir.path());
    QVERIFY(reread);
    QCOMPARE(reread.value().books[0].units[0].words[1].english, QStringLiteral("changed \"pear\""));
    QCOMPARE(snapshot(reread.value()), snapshot(document));

    document.books[0].units[0].words[1].english = QStringLiteral("pear");
    QVERIFY(!save(document));
    QCOMPARE(readBytes(list), bytes);
}

void TestEditorDocument::linesWithoutWordsStay_data()
{
    using Edit = std::function<void(EditorDocument &)>;
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected"); // the word list after it, its header left out
    const auto erase = [](int unit, int row) {
        return Edit([=](EditorDocument &d) {
            auto &words = d.books[0].units[std::size_t(unit)].words;
            words.erase(words.begin() + row);
        });
    };
    // clang-format off
    QTest::newRow("the word before the blank line deleted") << erase(0, 1)
        << QStringLiteral("G\tU\tapple\t苹果\n\nG\tV\tcat\t猫\nG\tV\tdog\t狗\nnot a word\n");
    QTest::newRow("the word after it deleted") << erase(1, 0)
        << QStringLiteral("G\tU\tapple\t苹果\nG\tU\tpear\t梨\n\nG\tV\tdog\t狗\nnot a word\n");
    QTest::newRow("the last word deleted") << erase(1, 1)
        << QStringLiteral("G\tU\tapple\t苹果\nG\tU\tpear\t梨\n\nG\tV\tcat\t猫\nnot a word\n");
    QTest::newRow("the unit after it moved up")
        << Edit([](EditorDocument &d) { std::swap(d.books[0].units[0], d.books[0].units[1]); })
        << QStringLiteral("\nG\tV\tcat\t猫\nG\tV\tdog\t狗\nG\tU\tapple\t苹果\nG\tU\tpear\t梨\nnot a word\n");
    QTest::newRow("every word deleted but one") << Edit([](EditorDocument &d) {
            d.books[0].units.erase(d.books[0].units.begin());
            d.books[0].units[0].words.pop_back();
        })
        << QStringLiteral("\nG\tV\tcat\t猫\nnot a word\n");
    // clang-format on
}

void TestEditorDocument::linesWithoutWordsStay()
{
    using Edit = std::function<void(EditorDocument &)>;
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString header = QStringLiteral("book\tunit\tenglish\tchinese\n");
    const QString list = dir.filePath(QStringLiteral("words.tsv"));
    QVERIFY(writeBytes(list, (header + QStringLiteral("G\tU\tapple\t苹果\nG\tU\tpear\t梨\n\nG\tV\tcat\t猫\n"
                                                      "G\tV\tdog\t狗\nnot a word\n"))
                                 .toUtf8()));
    Result<EditorDocument> opened = openSourceFolder(dir.path());
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    EditorDocument document = std::move(opened).value();
    // The line the reader could not take is named among the findings, and kept.
    QVERIFY(document.report.hasErrors());
    edit(document);
    QVERIFY(!save(document));
    QCOMPARE(QString::fromUtf8(readBytes(list)), header + expected);
    // Saved again as it now is: the same bytes.
    QVERIFY(!save(document));
    QCOMPARE(QString::fromUtf8(readBytes(list)), header + expected);
}

void TestEditorDocument::newSourceIsUtf8WithTabs()
{
    QTemporaryDir dir;
    EditorDocument document = smallDocument();
    document.books[1].name = document.books[0].name; // two books of one name need the number columns
    const QString folder = dir.filePath(QStringLiteral("new"));
    QVERIFY(!saveAsSource(document, folder));
    const QByteArray bytes = readBytes(QDir(folder).filePath(QStringLiteral("words.tsv")));
    QVERIFY(bytes.startsWith("book\tunit\tenglish\tchinese\tbookNumber\tunitNumber\n"));
    QVERIFY(bytes.contains(QStringLiteral("Book A\tUnit 1\tapple\t苹果\t1\t1\n").toUtf8()));
    Result<EditorDocument> reread = openSourceFolder(folder);
    QVERIFY2(reread, qPrintable(reread ? QString() : reread.error().message));
    QCOMPARE(snapshot(reread.value()), snapshot(document));
    // A folder that holds something is not written over.
    QVERIFY(saveAsSource(document, folder));
}

void TestEditorDocument::undoRedo_data()
{
    using Edit = std::function<void(LibraryEditor &)>;
    QTest::addColumn<Edit>("edit");
    QTest::newRow("edit English") << Edit([](LibraryEditor &e) { e.setWordText(0, 0, 1, 0, QStringLiteral("x")); });
    QTest::newRow("edit Chinese in a unit not shown")
        << Edit([](LibraryEditor &e) { e.setWordText(1, 0, 0, 1, QStringLiteral("犬")); });
    QTest::newRow("insert words") << Edit([](LibraryEditor &e) {
        e.insertWords(0, 0, 2, {{QStringLiteral("a"), {}, -1}, {QStringLiteral("b"), {}, -1}}, {});
    });
    QTest::newRow("remove scattered words") << Edit([](LibraryEditor &e) { e.removeWords(0, 0, {3, 0, 2}, {}); });
    QTest::newRow("move words down") << Edit([](LibraryEditor &e) { QVERIFY(e.moveWords(0, 0, {0, 2}, 1)); });
    QTest::newRow("move words up") << Edit([](LibraryEditor &e) { QVERIFY(e.moveWords(0, 0, {1, 2}, -1)); });
    QTest::newRow("add book") << Edit([](LibraryEditor &e) { e.insertBook(0, QStringLiteral("New")); });
    QTest::newRow("add unit") << Edit([](LibraryEditor &e) { e.insertUnit(0, 1, QStringLiteral("New")); });
    QTest::newRow("delete shown book") << Edit([](LibraryEditor &e) { e.removeBook(0); });
    QTest::newRow("delete shown unit") << Edit([](LibraryEditor &e) { e.removeUnit(0, 0); });
    QTest::newRow("rename book") << Edit([](LibraryEditor &e) { e.renameBook(1, QStringLiteral("C")); });
    QTest::newRow("rename unit") << Edit([](LibraryEditor &e) { e.renameUnit(0, 1, QStringLiteral("V")); });
    QTest::newRow("move book down") << Edit([](LibraryEditor &e) { QVERIFY(e.moveBook(0, 1)); });
    QTest::newRow("move unit up") << Edit([](LibraryEditor &e) { QVERIFY(e.moveUnit(0, 1, -1)); });
    QTest::newRow("caption") << Edit([](LibraryEditor &e) { e.setCaption(QStringLiteral("Other")); });
    QTest::newRow("start book") << Edit([](LibraryEditor &e) { e.setStartBook(2); });
}

void TestEditorDocument::undoRedo()
{
    using Edit = std::function<void(LibraryEditor &)>;
    QFETCH(Edit, edit);
    LibraryEditor editor(smallDocument());
    QAbstractItemModelTester treeTester(&editor.tree(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester wordTester(&editor.words(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    editor.showUnit(0, 0);
    const QString before = snapshot(editor.document());
    edit(editor);
    QCOMPARE(editor.undoStack().count(), 1);
    const QString after = snapshot(editor.document());
    QVERIFY(after != before);
    editor.undoStack().undo();
    QCOMPARE(snapshot(editor.document()), before);
    editor.undoStack().redo();
    QCOMPARE(snapshot(editor.document()), after);
    // The word table shows what the document holds for the unit it shows.
    WordTableModel &words = editor.words();
    if (words.book() >= 0) {
        const auto &list = editor.document().books[std::size_t(words.book())].units[std::size_t(words.unit())].words;
        QCOMPARE(words.rowCount(), int(list.size()));
        for (int row = 0; row < words.rowCount(); ++row)
            QCOMPARE(words.index(row, 0).data().toString(), list[std::size_t(row)].english);
    }
}

namespace {

// Each book with the first English text of each of its units: "Book A(apple cat) Book B(dog)".
QString outline(const EditorDocument &document)
{
    QStringList books;
    for (const EditorBook &book : document.books) {
        QStringList units;
        for (const EditorUnit &unit : book.units)
            units.append(unit.words.empty() ? QStringLiteral("-") : unit.words.front().english);
        books.append(book.name + u'(' + units.join(u' ') + u')');
    }
    return books.join(u' ');
}

} // namespace

void TestEditorDocument::treeDragAndDrop_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("unit");   // -1: the book is dragged
    QTest::addColumn<int>("onBook"); // the parent dropped in: -1 for the top level
    QTest::addColumn<int>("row");    // the place between its rows, -1 on the parent itself
    QTest::addColumn<QString>("after"); // empty: the drop is refused
    // clang-format off
    QTest::newRow("a unit down in its book")      << 0 << 0  << 0  << 2  << QStringLiteral("Book A(cat apple) Book B(dog)");
    QTest::newRow("a unit up in its book")        << 0 << 1  << 0  << 0  << QStringLiteral("Book A(cat apple) Book B(dog)");
    QTest::newRow("a unit on another book")       << 0 << 0  << 1  << -1 << QStringLiteral("Book A(cat) Book B(dog apple)");
    QTest::newRow("a unit between another's")     << 0 << 1  << 1  << 0  << QStringLiteral("Book A(apple) Book B(cat dog)");
    QTest::newRow("a book's last unit out")       << 1 << 0  << 0  << 1  << QStringLiteral("Book A(apple dog cat) Book B()");
    QTest::newRow("a book before another")        << 1 << -1 << -1 << 0  << QStringLiteral("Book B(dog) Book A(apple cat)");
    QTest::newRow("a book to the end")            << 0 << -1 << -1 << -1 << QStringLiteral("Book B(dog) Book A(apple cat)");
    QTest::newRow("a unit to where it stands")    << 0 << 0  << 0  << 1  << QString();
    QTest::newRow("a unit between books")         << 0 << 0  << -1 << 1  << QString();
    QTest::newRow("a book into a book")           << 1 << -1 << 0  << -1 << QString();
    QTest::newRow("a book to where it stands")    << 0 << -1 << -1 << 1  << QString();
    // clang-format on
}

void TestEditorDocument::treeDragAndDrop()
{
    QFETCH(int, book);
    QFETCH(int, unit);
    QFETCH(int, onBook);
    QFETCH(int, row);
    QFETCH(QString, after);
    LibraryEditor editor(smallDocument());
    QAbstractItemModelTester treeTester(&editor.tree(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester wordTester(&editor.words(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    editor.showUnit(0, 0);
    BookTreeModel &tree = editor.tree();
    const QString before = outline(editor.document());
    const QModelIndex dragged = unit < 0 ? tree.bookIndex(book) : tree.unitIndex(book, unit);
    QVERIFY(tree.flags(dragged) & Qt::ItemIsDragEnabled);
    const std::unique_ptr<QMimeData> data(tree.mimeData({dragged}));
    QVERIFY(data);
    const QModelIndex parent = onBook < 0 ? QModelIndex() : tree.bookIndex(onBook);

    const bool can = tree.canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent);
    QCOMPARE(can, !after.isEmpty());
    QCOMPARE(tree.dropMimeData(data.get(), Qt::MoveAction, row, 0, parent), can);
    if (!can) {
        QCOMPARE(editor.undoStack().count(), 0);
        QCOMPARE(outline(editor.document()), before);
        return;
    }
    QCOMPARE(editor.undoStack().count(), 1);
    QCOMPARE(outline(editor.document()), after);
    // The words shown and the start book are still those of the same unit and book.
    QCOMPARE(editor.words().index(0, 0).data().toString(), QStringLiteral("apple"));
    QCOMPARE(editor.document().books[std::size_t(editor.document().settings.lastBook - 1)].name,
             QStringLiteral("Book A"));
    // Nothing else moves on the view's removal of the rows it saw go.
    QVERIFY(!tree.removeRows(0, 1, parent));
    editor.undoStack().undo();
    QCOMPARE(outline(editor.document()), before);
    QCOMPARE(editor.document().settings.lastBook, 1);
    editor.undoStack().redo();
    QCOMPARE(outline(editor.document()), after);

    // What another editor's tree carries is no place here.
    LibraryEditor other(smallDocument());
    const std::unique_ptr<QMimeData> foreign(other.tree().mimeData({other.tree().unitIndex(0, 0)}));
    QVERIFY(!tree.canDropMimeData(foreign.get(), Qt::MoveAction, -1, 0, tree.bookIndex(1)));
}

void TestEditorDocument::numberColumnsKeepUnitsApart()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("words.tsv")),
                       QStringLiteral("book\tunit\tenglish\tchinese\tbookNumber\tunitNumber\n"
                                      "G\tU\tapple\t苹果\t1\t1\nG\tU\tpear\t梨\t1\t1\nG\tV\tcat\t猫\t1\t2\n"
                                      "H\tU\tdog\t狗\t2\t1\n")
                           .toUtf8()));
    Result<EditorDocument> opened = openSourceFolder(dir.path());
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened).value());
    // A new unit first in G (its place's number is the first unit's), G's unit 1 into H beside H's unit 1.
    editor.insertUnit(0, 0, QStringLiteral("New"));
    editor.insertWords(0, 0, 0, {{QStringLiteral("kiwi"), QStringLiteral("猕猴桃"), -1}}, {});
    QVERIFY(editor.moveUnitTo(0, 1, 1, 1));
    const QString edited = outline(editor.document());
    QCOMPARE(edited, QStringLiteral("G(kiwi cat) H(dog apple)"));
    QVERIFY(!save(editor.document()));
    Result<EditorDocument> reread = openSourceFolder(dir.path());
    QVERIFY(reread);
    QVERIFY2(!reread.value().report.hasErrors(), qPrintable(reread.value().report.lines().join(u'\n')));
    QCOMPARE(outline(reread.value()), edited);
    QCOMPARE(snapshot(reread.value()), snapshot(editor.document()));
}

void TestEditorDocument::clipboardText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words"); // english=chinese
    QTest::newRow("spreadsheet rows, CRLF") << QStringLiteral("apple\t苹果\r\npear\t梨\r\n")
                                            << QStringList{QStringLiteral("apple=苹果"), QStringLiteral("pear=梨")};
    QTest::newRow("one column, blank lines") << QStringLiteral("\napple\n\n")
                                             << QStringList{QStringLiteral("apple=")};
    QTest::newRow("escaped tab") << QStringLiteral("a\\tb\t甲") << QStringList{QStringLiteral("a\tb=甲")};
}

void TestEditorDocument::clipboardText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    const std::vector<EditorWord> read = wordsFromText(text);
    QStringList got;
    for (const EditorWord &word : read)
        got.append(word.english + u'=' + word.chinese);
    QCOMPARE(got, words);
    QCOMPARE(wordsFromText(wordsToText(read)).size(), read.size());
    QCOMPARE(wordsFromText(wordsToText(read)).front().english, read.front().english);
}

void TestEditorDocument::demoLibraryKeepsItsContent()
{
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    QCOMPARE(buildDemo(library), QString());
    const auto exported = [&dir, &library](const QString &name) {
        const QString folder = dir.filePath(name);
        authoring::ExportOptions options;
        options.password = tools::kDefaultLibraryPassword;
        authoring::ExportSummary summary;
        const Status error = authoring::exportLibrary(library, folder, options, &summary);
        return error ? testsupport::FolderSnapshot{{QStringLiteral("error"), error->message.toUtf8()}}
                     : snapshot(folder);
    };
    const testsupport::FolderSnapshot before = exported(QStringLiteral("before"));
    QVERIFY(before.size() > 10);
    const QStringList storedBefore = testsupport::fileNames(snapshot(library));

    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    EditorDocument document = std::move(opened).value();
    QVERIFY(!document.readOnly);
    QVERIFY(document.wordTotal() >= 30);
    const Status error = save(document);
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));

    QCOMPARE(testsupport::fileNames(snapshot(library)), storedBefore);
    QCOMPARE(exported(QStringLiteral("after")), before);
}

void TestEditorDocument::libraryEditSaved()
{
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    QCOMPARE(buildDemo(library), QString());
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    EditorDocument document = std::move(opened).value();
    document.books[0].units[0].words.push_back({QStringLiteral("kiwi"), QStringLiteral("猕猴桃"), -1});
    document.settings.caption = QStringLiteral("新版");
    QVERIFY(!save(document));
    Result<EditorDocument> reread = openLibraryFolder(library);
    QVERIFY(reread);
    QCOMPARE(snapshot(reread.value()), snapshot(document));
}

// An old (Jet 3) library whose lexivox.ini names the code page its texts are
// in: the save reads the media by the texts as the editor reads them.
void TestEditorDocument::jet3LibraryKeepsItsMedia()
{
    using namespace jet::test;
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    const auto text = [&s](const char *name) { return Jet3Column{s(name), Jet3Text, 50}; };
    const auto integer = [&s](const char *name) { return Jet3Column{s(name), Jet3Integer, 0}; };
    Jet3File file;
    file.password = tools::kDefaultLibraryPassword;
    // One Chinese text is too few to outvote the header's 1252: only the setting says 936.
    file.tables = {
        {s("FeatureTable"), {text("FeatureCaption"), integer("BookNum"), integer("LastBook"), integer("LastUnit")},
         {{s("Old"), 1, 1, 1}}},
        {s("BookTable"), {integer("BookID"), text("BookName"), integer("TotalUnit"), text("BookFeature")},
         {{1, s("Book"), 1, s("Words1")}}},
        {s("UnitTable"), {integer("UnitID"), integer("BookID"), text("UnitCaption")}, {{1, 1, s("Unit")}}},
        {s("Words1"), {integer("WordID"), integer("UnitID"), text("English"), text("Chinese")},
         {{1, 1, s("表"), s("biao")}, {2, 1, s("cat"), s("mao")}}},
    };
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("jet3"));
    QVERIFY(writeBytes(QDir(library).filePath(QStringLiteral("dbEnglishword.mdb")), buildJet3(file)));
    QVERIFY(writeBytes(QDir(library).filePath(s("Pics/表.jpg")), testsupport::makeJpeg(QSize(16, 12), s("biao"))));
    QVERIFY(writeBytes(QDir(library).filePath(QStringLiteral("lexivox.ini")),
                       "[library]\npassword=" + tools::kDefaultLibraryPassword.toUtf8() + "\ncodePage=936\n"));

    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    EditorDocument document = std::move(opened).value();
    QCOMPARE(document.books[0].units[0].words[0].english, s("表"));
    document.books[0].units[0].words[1].chinese = s("猫");
    const Status error = save(document);
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    QVERIFY(QFileInfo::exists(QDir(library).filePath(s("Pics/表.jpg"))));
    Result<EditorDocument> reread = openLibraryFolder(library);
    QVERIFY(reread);
    QCOMPARE(snapshot(reread.value()), snapshot(document));
}

void TestEditorDocument::librarySettingsFileKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray password = "password=" + tools::kDefaultLibraryPassword.toUtf8();
    QTest::newRow("code page, read-only key, a comment") << QStringLiteral("lexivox.ini")
        << QByteArray("; set up for the Grade 3 room\n[library]\ncodePage=936\n" + password + "\nreadOnly=false\n");
    QTest::newRow("CRLF, another section, its own spelling") << QStringLiteral("LexiVox.INI")
        << QByteArray("[library]\r\n" + password + "\r\ncodePage = 950\r\n\r\n[room]\r\nname=3B\r\n");
}

void TestEditorDocument::librarySettingsFileKept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    QCOMPARE(buildDemo(library), QString());
    QVERIFY(QFile::remove(QDir(library).filePath(QStringLiteral("lexivox.ini"))));
    QVERIFY(writeBytes(QDir(library).filePath(name), bytes));

    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    EditorDocument document = std::move(opened).value();
    QVERIFY(!document.readOnly);
    document.books[0].units[0].words[0].english = QStringLiteral("apples");
    const Status error = save(document);
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    QCOMPARE(readBytes(QDir(library).filePath(QStringLiteral("lexivox.ini"))), bytes);
    QCOMPARE(openLibraryFolder(library).value().books[0].units[0].words[0].english, QStringLiteral("apples"));
}

void TestEditorDocument::placesWithoutWordsNamed()
{
    EditorDocument document = smallDocument();
    QVERIFY(placesWithoutWords(document).isEmpty());
    document.books[0].units[1].words.clear();
    document.books.push_back({QStringLiteral("Book C"), {}, {}});
    QCOMPARE(placesWithoutWords(document), (QStringList{QStringLiteral("Book A ▸ Unit 2"), QStringLiteral("Book C")}));
    // Saved, they are left out and the rest is kept.
    QTemporaryDir dir;
    QVERIFY(!saveAsSource(document, dir.filePath(QStringLiteral("source"))));
    Result<EditorDocument> reread = openSourceFolder(dir.filePath(QStringLiteral("source")));
    QVERIFY(reread);
    QCOMPARE(reread.value().books.size(), std::size_t(2));
    QCOMPARE(reread.value().books[0].units.size(), std::size_t(1));
}

void TestEditorDocument::failedSaveLeavesTheOldFiles_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("the program holds the library") << QStringLiteral("locked");
    QTest::newRow("a word the build refuses") << QStringLiteral("bad word");
    QTest::newRow("the source's word list gone") << QStringLiteral("source gone");
}

void TestEditorDocument::failedSaveLeavesTheOldFiles()
{
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QString folder;
    if (failure == QLatin1String("source gone")) {
        folder = dir.filePath(QStringLiteral("source"));
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("words.tsv")),
                           QStringLiteral("book\tunit\tenglish\tchinese\nG\tU\tapple\t苹果\n").toUtf8()));
    } else {
        folder = dir.filePath(QStringLiteral("library"));
        QCOMPARE(buildDemo(folder), QString());
    }
    Result<EditorDocument> opened = openFolder(folder);
    QVERIFY(opened);
    EditorDocument document = std::move(opened).value();
    document.books[0].units[0].words[0].english = QStringLiteral("changed");
    if (failure == QLatin1String("source gone"))
        QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("words.tsv"))));
    if (failure == QLatin1String("bad word"))
        document.books[0].units[0].words[0].english = QString(300, u'a'); // longer than a text column holds
    const testsupport::FolderSnapshot before = snapshot(folder);
    std::unique_ptr<folder::InstanceLock> lock;
    if (failure == QLatin1String("locked")) {
        lock = std::make_unique<folder::InstanceLock>(folder);
        QCOMPARE(lock->acquire(), folder::InstanceLock::Result::Acquired);
    }
    const Status error = save(document);
    QVERIFY(error);
    QVERIFY(!error->message.isEmpty());
    QCOMPARE(snapshot(folder), before);
}

void TestEditorDocument::libraryInUseOpensReadOnly()
{
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    QCOMPARE(buildDemo(library), QString());
    folder::InstanceLock lock(library);
    QCOMPARE(lock.acquire(), folder::InstanceLock::Result::Acquired);
    Result<EditorDocument> opened = openFolder(library);
    QVERIFY(opened);
    EditorDocument document = std::move(opened).value();
    QVERIFY(document.readOnly);
    QVERIFY(document.readOnlyReason.contains(QStringLiteral("Lexivox")));
    LibraryEditor editor(std::move(document));
    editor.renameBook(0, QStringLiteral("x"));
    QCOMPARE(editor.undoStack().count(), 0);
    QVERIFY(save(editor.document()));
}

void TestEditorDocument::hostileTextsGetTheToolkitsFindings_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("refused"); // the build refuses the library
    // clang-format off
    QTest::newRow("a path out of the folder")  << QStringLiteral("../../up")      << false;
    QTest::newRow("a slash")                   << QStringLiteral("he/she")        << false;
    QTest::newRow("dot dot")                   << QStringLiteral("..")            << false;
    QTest::newRow("a control character")       << QStringLiteral("bell\x07")     << false;
    QTest::newRow("a tab, a break, a backslash") << QStringLiteral("a\tb\nc\\d") << false;
    QTest::newRow("quotes and separators")     << QStringLiteral("\"q\";x,y")    << false;
    QTest::newRow("beyond U+FFFF")             << QStringLiteral("smile 😀")       << true;
    QTest::newRow("longer than a text holds")  << QString(300, u'a')              << true;
    // clang-format on
}

void TestEditorDocument::hostileTextsGetTheToolkitsFindings()
{
    QFETCH(QString, english);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("library"));
    QCOMPARE(buildDemo(library), QString());
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    EditorDocument document = std::move(opened).value();
    document.books[0].units[0].words[0].english = english;

    // What the toolkit's check finds in the words as the editor writes them.
    EditorDocument asSource = document;
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(!saveAsSource(asSource, source));
    const authoring::SourceAnalysis checked = authoring::analyseSource(source);
    QCOMPARE(checked.report.hasErrors(), refused);
    // Read back, it is the text typed; a line the reader refuses is no word, and named among the findings.
    if (!refused)
        QCOMPARE(openSourceFolder(source).value().books[0].units[0].words[0].english, english);

    const testsupport::FolderSnapshot before = snapshot(library);
    const QStringList around = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Status error = save(document);
    QCOMPARE(bool(error), refused);
    if (refused) {
        // The same findings, in the same words, at the same places.
        for (const authoring::Finding &finding : checked.report.findings()) {
            if (finding.level == authoring::Level::Error)
                QVERIFY2(error->message.contains(finding.where + QStringLiteral(": ") + finding.message),
                         qPrintable(error->message));
        }
        QCOMPARE(snapshot(library), before);
    } else {
        QCOMPARE(openLibraryFolder(library).value().books[0].units[0].words[0].english, english);
    }
    // Nothing was written beside the library, whatever the text names.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), around);
}

void TestEditorDocument::importedWordList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("words"); // the snapshot of the books, or empty: refused
    QTest::newRow("a CSV in GBK") << QStringLiteral("list.csv")
                                 << gbk(QStringLiteral("教材,单元,英文,中文\r\n三年级,水果,apple,苹果\r\n"))
                                 << QStringLiteral("B:三年级\n U:水果\n  apple=苹果\n");
    QTest::newRow("a TSV named .txt") << QStringLiteral("list.txt")
                                      << QStringLiteral("book\tunit\tenglish\tchinese\nG\tU\tcat\t猫\n").toUtf8()
                                      << QStringLiteral("B:G\n U:U\n  cat=猫\n");
    QTest::newRow("no header") << QStringLiteral("list.tsv") << QByteArray("apple\t\xE8\x8B\xB9\n") << QString();
}

void TestEditorDocument::importedWordList()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, words);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(name), bytes));
    authoring::CheckReport report;
    Result<std::vector<EditorBook>> books = importWordList(dir.filePath(name), &report);
    if (words.isEmpty()) {
        QVERIFY(!books);
        QVERIFY(books.error().message.contains(dir.filePath(name)));
        return;
    }
    QVERIFY2(books, qPrintable(books ? QString() : books.error().message));
    EditorDocument document;
    document.books = books.value();
    QCOMPARE(snapshot(document).section(u'\n', 1), words);
}

QTEST_MAIN(TestEditorDocument)
#include "tst_EditorDocument.moc"
