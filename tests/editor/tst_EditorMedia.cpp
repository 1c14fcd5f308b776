// Words' pictures and recordings in the editor: set from files, judged as the
// build judges them, converted when the library is saved, never changed
// where they came from.

#include "editor/Autosave.h"
#include "editor/EditorDocument.h"
#include "editor/EditorMedia.h"
#include "editor/EditorWindow.h"
#include "editor/LibraryEditor.h"
#include "editor/MediaPanel.h"
#include "editor/MediaPreviews.h"

#include "audio/RecordingFormat.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"
#include "support/LibraryFixture.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace lexivox;
using namespace lexivox::editor;

namespace {

using lexivox::testsupport::readBytes;
using lexivox::testsupport::runTool;
using lexivox::testsupport::writeBytes;

// A small source folder without media, built into a library.
QString buildSmallLibrary(const QString &dir)
{
    const QString source = QDir(dir).filePath(QStringLiteral("source"));
    if (!writeBytes(QDir(source).filePath(QStringLiteral("words.tsv")),
                    "book\tunit\tenglish\tchinese\nBook\tFruit\tapple\t苹果\nBook\tFruit\tpear\t梨\n"))
        return QStringLiteral("cannot write the source");
    tools::LibraryBuilder builder(source);
    if (auto error = builder.build(QDir(dir).filePath(QStringLiteral("library"))))
        return error->message;
    return {};
}

QByteArray savedFile(const QString &library, MediaKind kind, const QString &english)
{
    const scrambler::LibraryFiles files(library);
    const QString path = kind == MediaKind::Picture ? files.findWordPicture(english) : files.findWordVoice(english);
    if (path.isEmpty())
        return {};
    Result<QByteArray> bytes = files.readFile(path, true);
    return bytes ? bytes.value() : QByteArray();
}

} // namespace

class TestEditorMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void convertedOnSave_data();
    void convertedOnSave();
    void refusedInTheBuildsWords_data();
    void refusedInTheBuildsWords();
    void sourceFolderGetsTheFile();
    void undoneAfterASave();
    void mediaCellsFollowTheText();
    void setInTheWindow_data();
    void setInTheWindow();
    void spokenByEspeak();
    void keptAfterACrash();
    void previewsDropWhatWasAskedBeforeAChange_data();
    void previewsDropWhatWasAskedBeforeAChange();

private:
    QString make(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestEditorMedia::init()
{
    testsupport::useFreshStateFolder(m_dir.path());
}

void TestEditorMedia::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 320x200, left half red, right half blue, in every format the build reads.
    const QImage halves = testsupport::halves(320, 200);
    for (const char *format : {"png", "webp", "bmp", "jpg"})
        QVERIFY2(halves.save(make(QStringLiteral("halves.") + QLatin1String(format)), format, 95), format);
    // Qt reads GIF but does not write it.
    QCOMPARE(
        runTool(QStringLiteral("convert"), {make(QStringLiteral("halves.png")), make(QStringLiteral("halves.gif"))}),
        QString());
    // A second of 440 Hz as WAV (mono, and stereo at 44.1 kHz), MP3, FLAC and Ogg.
    QCOMPARE(testsupport::makeTones(m_dir.path()), QString());
}

void TestEditorMedia::convertedOnSave_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rate"); // 0: a picture
    QTest::addColumn<int>("channels");

    // clang-format off
    QTest::newRow("PNG")  << "halves.png"  << 0     << 0;
    QTest::newRow("WebP") << "halves.webp" << 0     << 0;
    QTest::newRow("BMP")  << "halves.bmp"  << 0     << 0;
    QTest::newRow("GIF")  << "halves.gif"  << 0     << 0;
    QTest::newRow("JPEG") << "halves.jpg"  << 0     << 0;
    QTest::newRow("MP3")  << "tone.mp3"    << 44100 << 2;
    QTest::newRow("Ogg")  << "tone.ogg"    << 22050 << 1;
    QTest::newRow("FLAC") << "tone.flac"   << 22050 << 1;
    QTest::newRow("WAV")  << "tone.wav"    << 22050 << 1;
    // clang-format on
}

void TestEditorMedia::convertedOnSave()
{
    QFETCH(QString, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QTemporaryDir dir;
    QCOMPARE(buildSmallLibrary(dir.path()), QString());
    const QString library = dir.filePath(QStringLiteral("library"));
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened).value());
    editor.showUnit(0, 0);

    const QByteArray original = readBytes(make(file));
    auto read = readMediaFile(make(file), QStringLiteral("apple"));
    QVERIFY2(read, read ? "" : qPrintable(read.error().message));
    const MediaKind kind = read.value().first;
    QCOMPARE(kind, rate == 0 ? MediaKind::Picture : MediaKind::Recording);
    editor.setMedia(kind, QStringLiteral("apple"), read.value().second, QStringLiteral("Set"));
    QCOMPARE(editor.currentMedia(kind, QStringLiteral("APPLE")).bytes, original);
    QVERIFY(!save(editor.document()));
    QCOMPARE(readBytes(make(file)), original);

    const QByteArray saved = savedFile(library, kind, QStringLiteral("apple"));
    QVERIFY(!saved.isEmpty());
    if (kind == MediaKind::Picture) {
        QBuffer buffer;
        buffer.setData(saved);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(320, 200));
        // Red on the left, blue on the right, as the source was.
        QVERIFY(qRed(image.pixel(40, 100)) > 200 && qBlue(image.pixel(40, 100)) < 60);
        QVERIFY(qBlue(image.pixel(280, 100)) > 200 && qRed(image.pixel(280, 100)) < 60);
    } else {
        const std::optional<audio::RecordingFormat> format = audio::readRecordingFormat(saved);
        QVERIFY(format);
        QCOMPARE(format->encoding, 1);
        QCOMPARE(format->bitsPerSample, 16);
        QCOMPARE(format->sampleRate, qint64(rate));
        QCOMPARE(format->channels, channels);
        const std::optional<double> seconds = recordingSeconds({saved, QStringLiteral("wav")});
        QVERIFY(seconds);
        // MP3 adds a frame or two of padding.
        QVERIFY2(*seconds > 0.99 && *seconds < 1.1, qPrintable(QString::number(*seconds)));
    }
    // The other word has none; the saved one shows in the table's columns.
    QVERIFY(savedFile(library, kind, QStringLiteral("pear")).isEmpty());
    Result<EditorDocument> reread = openLibraryFolder(library);
    QVERIFY(reread);
    LibraryEditor again(std::move(reread).value());
    again.showUnit(0, 0);
    const int column = kind == MediaKind::Picture ? WordTableModel::Picture : WordTableModel::Recording;
    (void)again.words().index(0, column).data(Qt::DecorationRole);
    QTRY_VERIFY(again.words().index(0, column).data(Qt::DecorationRole).isValid());
    QVERIFY(!again.words().index(1, column).data(Qt::DecorationRole).isValid());
    if (kind == MediaKind::Picture) {
        const QImage thumbnail = again.words().index(0, column).data(Qt::DecorationRole).value<QImage>();
        // Decoded at the size it is shown, the picture's proportion kept.
        QCOMPARE(thumbnail.size(), QSize(320, 200).scaled(WordTableModel::thumbnailSize(), Qt::KeepAspectRatio));
    } else {
        QVERIFY(again.words().index(0, column).data().toString().startsWith(QStringLiteral("1.0")));
    }
}

void TestEditorMedia::refusedInTheBuildsWords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("words");

    // clang-format off
    QTest::newRow("phone recording") << "voice.m4a" << QByteArray("\0\0\0\x20" "ftypM4A ", 12) << "apple"
                                     << "M4A recordings (as phones save them) cannot be read";
    QTest::newRow("broken picture")  << "apple.png" << QByteArray("\x89PNG\r\n\x1a\n broken") << "apple"
                                     << "cannot be decoded";
    QTest::newRow("broken MP3")      << "apple.mp3" << QByteArray(4000, 'x') << "apple"
                                     << "libsndfile cannot read it";
    QTest::newRow("not media")       << "notes.txt" << QByteArray("apple") << "apple"
                                     << "the build takes pictures as JPEG";
    QTest::newRow("word with slash") << "halves.png" << QByteArray() << "a/b"
                                     << "cannot name a file";
    // clang-format on
}

void TestEditorMedia::refusedInTheBuildsWords()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, english);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = bytes.isEmpty() ? make(name) : dir.filePath(name);
    if (!bytes.isEmpty())
        QVERIFY(writeBytes(path, bytes));
    auto read = readMediaFile(path, english);
    QVERIFY(!read);
    QVERIFY2(read.error().message.contains(words), qPrintable(read.error().message));
}

void TestEditorMedia::sourceFolderGetsTheFile()
{
    // A source folder keeps what the teacher gave (the build converts it):
    // the word's earlier file of another format goes, the new one is there.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(writeBytes(QDir(source).filePath(QStringLiteral("words.tsv")),
                       "book\tunit\tenglish\tchinese\nBook\tFruit\tApple\t苹果\n"));
    QVERIFY(writeBytes(QDir(source).filePath(QStringLiteral("Pictures/apple.jpg")),
                       readBytes(make(QStringLiteral("halves.jpg")))));
    Result<EditorDocument> opened = openSourceFolder(source);
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened).value());
    QCOMPARE(editor.currentMedia(MediaKind::Picture, QStringLiteral("Apple")).suffix, QStringLiteral("jpg"));
    auto read = readMediaFile(make(QStringLiteral("halves.webp")), QStringLiteral("Apple"), MediaKind::Picture);
    QVERIFY(read);
    editor.setMedia(MediaKind::Picture, QStringLiteral("Apple"), read.value().second, QStringLiteral("Set"));
    QVERIFY(!save(editor.document()));
    const QStringList names = QDir(QDir(source).filePath(QStringLiteral("Pictures"))).entryList(QDir::Files);
    QCOMPARE(names, QStringList{QStringLiteral("Apple.webp")});
    QCOMPARE(readBytes(QDir(source).filePath(QStringLiteral("Pictures/Apple.webp"))),
             readBytes(make(QStringLiteral("halves.webp"))));
    QVERIFY(editor.document().media.empty());
    QCOMPARE(editor.currentMedia(MediaKind::Picture, QStringLiteral("apple")).suffix, QStringLiteral("webp"));
}

void TestEditorMedia::undoneAfterASave()
{
    QTemporaryDir dir;
    QCOMPARE(buildSmallLibrary(dir.path()), QString());
    const QString library = dir.filePath(QStringLiteral("library"));
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened).value());
    auto read = readMediaFile(make(QStringLiteral("tone.ogg")), QStringLiteral("pear"));
    QVERIFY(read);
    editor.setMedia(MediaKind::Recording, QStringLiteral("pear"), read.value().second, QStringLiteral("Set"));
    QVERIFY(!save(editor.document()));
    QVERIFY(!savedFile(library, MediaKind::Recording, QStringLiteral("pear")).isEmpty());
    // Undone after the save, the word is as it was before: without a recording.
    editor.undoStack().undo();
    QVERIFY(editor.currentMedia(MediaKind::Recording, QStringLiteral("pear")).isEmpty());
    QVERIFY(!save(editor.document()));
    QVERIFY(savedFile(library, MediaKind::Recording, QStringLiteral("pear")).isEmpty());
    editor.undoStack().redo();
    QVERIFY(!save(editor.document()));
    QVERIFY(!savedFile(library, MediaKind::Recording, QStringLiteral("pear")).isEmpty());
}

// A word's picture and recording are those of its English text: the
// table shows the new text's media in the row as soon as the text changes,
// and the old ones again when it is undone.
void TestEditorMedia::mediaCellsFollowTheText()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("words.tsv")),
                       "book\tunit\tenglish\tchinese\nBook\tFruit\tapple\t苹果\nBook\tFruit\tpear\t梨\n"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("pictures/apple.jpg")), readBytes(make(QStringLiteral("halves.jpg")))));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("recordings/apple.wav")), readBytes(make(QStringLiteral("tone.wav")))));
    Result<EditorDocument> opened = openSourceFolder(dir.path());
    QVERIFY(opened);
    LibraryEditor editor(std::move(opened).value());
    editor.showUnit(0, 0);
    WordTableModel &words = editor.words();
    const auto cell = [&](int row, int column, int role) { return words.index(row, column).data(role); };
    // Both texts' media known, as after the table has shown them.
    for (const int row : {0, 1}) {
        (void)cell(row, WordTableModel::Picture, Qt::DecorationRole);
        (void)cell(row, WordTableModel::Recording, Qt::DisplayRole);
    }
    QTRY_VERIFY(cell(0, WordTableModel::Picture, Qt::DecorationRole).isValid());
    QTRY_VERIFY(!cell(1, WordTableModel::Recording, Qt::DisplayRole).toString().startsWith(u'…'));
    QSignalSpy changed(&words, &QAbstractItemModel::dataChanged);
    const auto shownAgain = [&](int row, int column) {
        return std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant> &signal) {
            const QModelIndex first = signal[0].toModelIndex();
            const QModelIndex last = signal[1].toModelIndex();
            return first.row() <= row && row <= last.row() && first.column() <= column && column <= last.column();
        });
    };
    for (const bool undo : {false, true}) {
        changed.clear();
        if (undo)
            editor.undoStack().undo();
        else
            editor.setWordText(0, 0, 1, WordTableModel::English, QStringLiteral("Apple"));
        QVERIFY(shownAgain(1, WordTableModel::Picture));
        QVERIFY(shownAgain(1, WordTableModel::Recording));
        QCOMPARE(cell(1, WordTableModel::Picture, Qt::DecorationRole).isValid(), !undo);
        QCOMPARE(cell(1, WordTableModel::Recording, Qt::DecorationRole).isValid(), !undo);
    }
}

void TestEditorMedia::setInTheWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("file");

    // clang-format off
    QTest::newRow("drop a picture on the row")       << "drop row"       << "halves.png";
    QTest::newRow("drop a recording on the row")     << "drop row"       << "tone.mp3";
    QTest::newRow("drop a picture on the preview")   << "drop preview"   << "halves.webp";
    QTest::newRow("paste a picture")                 << "paste"          << QString();
    QTest::newRow("paste a copied file")             << "paste file"     << "tone.flac";
    QTest::newRow("choose a picture")                << "choosePicture"   << "halves.gif";
    QTest::newRow("choose a recording")              << "chooseRecording" << "tone.ogg";
    // clang-format on
}

void TestEditorMedia::setInTheWindow()
{
    QFETCH(QString, way);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QCOMPARE(buildSmallLibrary(dir.path()), QString());
    const QString library = dir.filePath(QStringLiteral("library"));
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WordTableView *table = window.wordTable();
    LibraryEditor &editor = window.editor();
    // The second word, pear, is the one given media.
    table->setCurrentIndex(editor.words().index(1, WordTableModel::English));
    QCOMPARE(window.media()->findChild<QLabel *>(QStringLiteral("previewWord"))->text(), QStringLiteral("pear — 梨"));
    const bool picture = file.isEmpty() || mediaKindOfSuffix(QFileInfo(file).suffix()) == MediaKind::Picture;
    const MediaKind kind = picture ? MediaKind::Picture : MediaKind::Recording;
    const QString path = file.isEmpty() ? QString() : make(file);
    const QByteArray original = path.isEmpty() ? QByteArray() : readBytes(path);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    if (way.startsWith(QLatin1String("drop"))) {
        QWidget *target = way == QLatin1String("drop row") ? table->viewport() : window.media();
        // On the row (the first word is current: the drop makes its word current).
        if (way == QLatin1String("drop row"))
            table->setCurrentIndex(editor.words().index(0, WordTableModel::English));
        const QPoint at = way == QLatin1String("drop row")
                              ? table->visualRect(editor.words().index(1, WordTableModel::Chinese)).center()
                              : target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(table->currentIndex().row(), 1);
    } else if (way.startsWith(QLatin1String("paste"))) {
        if (way == QLatin1String("paste")) {
            QImage copied(300, 150, QImage::Format_RGB32);
            copied.fill(Qt::green);
            QApplication::clipboard()->setImage(copied);
        } else {
            auto *mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(path)});
            QApplication::clipboard()->setMimeData(mime);
        }
        table->setFocus();
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        // Nothing was pasted as words.
        QCOMPARE(editor.words().rowCount(), 2);
    } else {
        QTimer answer;
        connect(&answer, &QTimer::timeout, &answer, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // Typed into the dialog's file name, as a teacher may.
                answer.stop();
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(path);
                static_cast<QDialog *>(dialog)->accept();
            } else if (auto *box = qobject_cast<QDialog *>(modal)) {
                box->reject();
            }
        });
        answer.start(20);
        window.media()->findChild<QPushButton *>(way)->click();
        QVERIFY(!answer.isActive());
    }

    const MediaFile set = editor.currentMedia(kind, QStringLiteral("pear"));
    QVERIFY2(!set.isEmpty(), qPrintable(window.media()->findChild<QLabel *>(QStringLiteral("mediaMessage"))->text()));
    if (!path.isEmpty())
        QCOMPARE(set.bytes, original);
    QVERIFY(editor.currentMedia(kind, QStringLiteral("apple")).isEmpty());
    // Shown in the table and the preview once decoded.
    const QModelIndex cell = editor.words().index(1, picture ? WordTableModel::Picture : WordTableModel::Recording);
    QTRY_VERIFY(cell.data(Qt::DecorationRole).isValid());
    if (picture)
        QTRY_VERIFY(!window.media()->findChild<QLabel *>(QStringLiteral("previewPicture"))->pixmap().isNull());
    else
        QTRY_VERIFY(window.media()->findChild<QLabel *>(QStringLiteral("previewLength"))->text().contains(u'1'));

    QVERIFY(window.saveDocument());
    if (!path.isEmpty())
        QCOMPARE(readBytes(path), original);
    const QByteArray saved = savedFile(library, kind, QStringLiteral("pear"));
    if (picture) {
        QBuffer buffer;
        buffer.setData(saved);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), file.isEmpty() ? QSize(300, 150) : QSize(320, 200));
    } else {
        const std::optional<audio::RecordingFormat> format = audio::readRecordingFormat(saved);
        QVERIFY(format);
        QCOMPARE(format->encoding, 1);
        QVERIFY(recordingSeconds({saved, QStringLiteral("wav")}).value_or(0) > 0.99);
    }

    // Undone, the word has none again; the saved library follows at the next save.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor.currentMedia(kind, QStringLiteral("pear")).isEmpty());
    QTRY_VERIFY(!cell.data(Qt::DecorationRole).isValid());
    QVERIFY(window.saveDocument());
    QVERIFY(savedFile(library, kind, QStringLiteral("pear")).isEmpty());
    window.editor().undoStack().setClean();
}

void TestEditorMedia::spokenByEspeak()
{
    QTemporaryDir dir;
    QCOMPARE(buildSmallLibrary(dir.path()), QString());
    Result<EditorDocument> opened = openLibraryFolder(dir.filePath(QStringLiteral("library")));
    QVERIFY(opened);
    EditorWindow window(std::move(opened).value());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.wordTable()->setCurrentIndex(window.editor().words().index(1, WordTableModel::English));
    window.media()->findChild<QPushButton *>(QStringLiteral("speakRecording"))->click();
    const MediaFile spoken = window.editor().currentMedia(MediaKind::Recording, QStringLiteral("pear"));
    const std::optional<audio::RecordingFormat> format = audio::readRecordingFormat(spoken.bytes);
    QVERIFY(format);
    QCOMPARE(format->encoding, 1);
    QCOMPARE(format->channels, 1);
    // A word is spoken in a fraction of a second or so, never in nothing.
    const double seconds = recordingSeconds(spoken).value_or(0);
    QVERIFY2(seconds > 0.2 && seconds < 3, qPrintable(QString::number(seconds)));
    QVERIFY(window.editor().currentMedia(MediaKind::Recording, QStringLiteral("apple")).isEmpty());
    window.editor().undoStack().undo();
    QVERIFY(window.editor().currentMedia(MediaKind::Recording, QStringLiteral("pear")).isEmpty());
    window.editor().undoStack().setClean();
}

void TestEditorMedia::keptAfterACrash()
{
    QTemporaryDir dir;
    QCOMPARE(buildSmallLibrary(dir.path()), QString());
    const QString library = dir.filePath(QStringLiteral("library"));
    QString kept;
    {
        Result<EditorDocument> opened = openLibraryFolder(library);
        QVERIFY(opened);
        kept = autosavePath(opened.value());
        auto window = std::make_unique<EditorWindow>(std::move(opened).value());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->wordTable()->setCurrentIndex(window->editor().words().index(1, WordTableModel::English));
        QVERIFY(window->media()->setFromFile(QStringLiteral("pear"), make(QStringLiteral("halves.png"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(kept), 10000);
        // Gone without being closed, as in a crash: the edits stay kept.
        window->editor().undoStack().setClean();
        window.reset();
    }
    QVERIFY(QFileInfo::exists(kept));
    Result<EditorDocument> opened = openLibraryFolder(library);
    QVERIFY(opened);
    QTimer answer;
    connect(&answer, &QTimer::timeout, &answer, [&answer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            answer.stop();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(20);
    EditorWindow window(std::move(opened).value());
    window.show();
    QTRY_VERIFY(!answer.isActive());
    QCOMPARE(window.editor().currentMedia(MediaKind::Picture, QStringLiteral("pear")).bytes,
             readBytes(make(QStringLiteral("halves.png"))));
    QVERIFY(window.isWindowModified());
    // One edit, words and media together.
    window.editor().undoStack().undo();
    QVERIFY(window.editor().currentMedia(MediaKind::Picture, QStringLiteral("pear")).isEmpty());
    window.editor().undoStack().setClean();
}

void TestEditorMedia::previewsDropWhatWasAskedBeforeAChange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<MediaFile>("before");
    QTest::addColumn<MediaFile>("after");
    QTest::addColumn<QVariant>("shown"); // what the preview of `after` gives

    const MediaFile wide{testsupport::makeJpeg(QSize(64, 48)), QStringLiteral("jpg")};
    const MediaFile tall{testsupport::makeJpeg(QSize(40, 80)), QStringLiteral("jpg")};
    QTest::newRow("picture") << int(MediaKind::Picture) << wide << tall << QVariant(QSize(18, 36));
    const MediaFile shortWave{testsupport::makeWav(QStringLiteral("a"), 100), QStringLiteral("wav")};
    const MediaFile longWave{testsupport::makeWav(QStringLiteral("b"), 700), QStringLiteral("wav")};
    QTest::newRow("recording") << int(MediaKind::Recording) << shortWave << longWave << QVariant(70);
}

// A preview made from the media a text had before they changed never takes
// the place of the new media's, though it was under way when they changed.
void TestEditorMedia::previewsDropWhatWasAskedBeforeAChange()
{
    QFETCH(int, kind);
    QFETCH(MediaFile, before);
    QFETCH(MediaFile, after);
    QFETCH(QVariant, shown);
    MediaPreviews previews;
    QSignalSpy ready(&previews, &MediaPreviews::ready);
    const QString key = QStringLiteral("apple");
    // The picture's size in a 48x36 cell, or the recording's length in hundredths of a second.
    const auto ask = [&](const MediaFile &file) -> QVariant {
        const MediaPreviews::Loader loader = [file] { return file; };
        if (kind == int(MediaKind::Picture)) {
            const QImage image = previews.picture(key, QSize(48, 36), loader);
            return image.isNull() ? QVariant() : QVariant(image.size());
        }
        const std::optional<double> seconds = previews.seconds(key, loader);
        return seconds ? QVariant(qRound(*seconds * 100)) : QVariant();
    };

    QVERIFY(!ask(before).isValid());
    previews.waitForIdle(); // made; its answer still waits for the event loop
    previews.forget(MediaKind(kind), key);
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0);
    QVERIFY(!ask(after).isValid());
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ask(after), shown);
}

QTEST_MAIN(TestEditorMedia)
#include "tst_EditorMedia.moc"
