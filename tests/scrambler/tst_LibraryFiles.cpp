#include "folder/FolderIndex.h"
#include "folder/LibraryFolder.h"
#include "scrambler/LibraryFiles.h"
#include "support/Checked.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace lexivox::folder;
using namespace lexivox::scrambler;
using lexivox::ErrorKind;
using namespace Qt::StringLiterals;

namespace {

// Gives the expected scrambled form of clear bytes. Reversing the bits of a byte twice restores
// it, so the same call also turns a scrambled sample clear. Content no longer than
// kScrambledHeadLength is reversed as a whole; whatever lies beyond that length is returned as it
// came.
QByteArray reversedHead(QByteArray bytes)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), kScrambledHeadLength); ++i)
        bytes[i] = static_cast<char>(reverseBits(static_cast<std::uint8_t>(bytes[i])));
    return bytes;
}

// Bytes that start no known format, different at every position.
QByteArray unknownContent(int length)
{
    QByteArray bytes(length, '\0');
    // Steps by 7 from 0x10 and wraps at 200: position 0 holds 16, position 1 holds 23, position 28
    // holds 212 and position 29 is back at 19. As 7 and 200 share no factor, 200 neighbouring
    // bytes are all different. The largest value is 215, so the 0xFF and 0xD8 that begin the JPEG
    // samples cannot turn up by chance.
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(0x10 + (i * 7) % 200);
    return bytes;
}

QByteArray knownContent(const QByteArray &signature, int length = 200)
{
    // The length includes the signature: four signature bytes and the default of 200 leave 196
    // bytes of filler, whose pattern starts from its first value right behind the signature.
    return signature + unknownContent(length - static_cast<int>(signature.size()));
}

QByteArray jetHeader(const char *name)
{
    // The length 4 has to be given because the prefix contains zero bytes; taken as a plain C
    // string it would end before its first byte. The name is appended without its terminating
    // zero.
    return QByteArray("\x00\x01\x00\x00", 4) + QByteArray(name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders too, which lets a table put a folder where a file is expected:
    // writing "Pics/apple.jpg/inner" makes a folder called apple.jpg.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed check in a helper returns from the helper alone, and the calling test would go on
    // with a file that is not there.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file gives the same empty array as an empty file, so a comparison
    // against empty bytes does not prove that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The three enums travel through test data columns and QFETCH, which store values by their
// registered meta type.
Q_DECLARE_METATYPE(FlipStatus)
Q_DECLARE_METATYPE(DetectedForm)
Q_DECLARE_METATYPE(Form)

class TestLibraryFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order of their declaration and finds a table by the
    // _data suffix, so a renamed test must have its table renamed with it.
    void reverseBitsPairs_data();
    void reverseBitsPairs();
    void onlyPalindromesAreFixed();

    void toggleOfUnknownContent_data();
    void toggleOfUnknownContent();
    void knownFormats_data();
    void knownFormats();
    void missingFileIsLeftAlone();
    void readOnlyFileFails();

    void resolution_data();
    void resolution();
    void oneFileForEverySpelling_data();
    void oneFileForEverySpelling();
    void picturesFoundTogether_data();
    void picturesFoundTogether();
    void unsafeNamesHaveNoMedia_data();
    void unsafeNamesHaveNoMedia();
    void linksAreNotFollowed();
    void hardLinks_data();
    void hardLinks();
    void nameAddedAfterIndexingIsFound();
    void lookupsWhileTheIndexIsBuilt();
    void handleFollowsTheFolder();

private:
    // Shared by all tests of the run, while the lookup tests make a fresh folder of their own. A
    // test that writes here needs a file name that does not disturb the others; absent.mdb, for
    // instance, must not be created by any of them.
    QTemporaryDir m_dir;
};

void TestLibraryFiles::reverseBitsPairs_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // clang-format off
    QTest::newRow("01/80") << 0x01 << 0x80;
    QTest::newRow("02/40") << 0x02 << 0x40;
    QTest::newRow("12/48") << 0x12 << 0x48;
    QTest::newRow("0F/F0") << 0x0F << 0xF0;
    QTest::newRow("D8/1B") << 0xD8 << 0x1B;
    QTest::newRow("E0/07") << 0xE0 << 0x07;
    // clang-format on
}

void TestLibraryFiles::reverseBitsPairs()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QCOMPARE(int(reverseBits(std::uint8_t(a))), b);
    QCOMPARE(int(reverseBits(std::uint8_t(b))), a);
}

void TestLibraryFiles::onlyPalindromesAreFixed()
{
    // A byte that equals its own mirror image is fixed by its upper four bits, which leaves 2 to
    // the power of 4, or 16, such values. 0x5A, 01011010, is one of them. These bytes look the
    // same in both forms, so they cannot tell a test whether a flip took place.
    const QList<int> palindromes = {0x00, 0x18, 0x24, 0x3C, 0x42, 0x5A, 0x66, 0x7E,
                                    0x81, 0x99, 0xA5, 0xBD, 0xC3, 0xDB, 0xE7, 0xFF};
    for (int b = 0; b < 256; ++b) {
        const auto r = reverseBits(std::uint8_t(b));
        QCOMPARE(int(reverseBits(r)), b);
        QCOMPARE(int(r) == b, palindromes.contains(b));
    }
}

void TestLibraryFiles::toggleOfUnknownContent_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<Form>("target");
    // clang-format off
    QTest::newRow("empty") << 0 << Form::Clear;
    QTest::newRow("one byte") << 1 << Form::Scrambled;
    QTest::newRow("71 bytes") << 71 << Form::Clear;
    QTest::newRow("72 bytes") << 72 << Form::Scrambled;
    QTest::newRow("73 bytes") << 73 << Form::Clear;
    QTest::newRow("4000 bytes") << 4000 << Form::Scrambled;
    // clang-format on
}

void TestLibraryFiles::toggleOfUnknownContent()
{
    QFETCH(int, length);
    QFETCH(Form, target);
    const QString path = m_dir.filePath(QStringLiteral("unknown.bin"));
    const QByteArray original = unknownContent(length);
    CHECKED(writeFile(path, original));

    QCOMPARE(flipPath(path, target).value().status, FlipStatus::Flipped);
    const QByteArray once = readFile(path);
    QCOMPARE(once.size(), original.size());
    QCOMPARE(once, reversedHead(original));
    if (length > kScrambledHeadLength)
        QCOMPARE(once.mid(kScrambledHeadLength), original.mid(kScrambledHeadLength));

    // Unknown content is toggled whatever the target: the same target flips it back.
    QCOMPARE(flipPath(path, target).value().status, FlipStatus::Flipped);
    QCOMPARE(readFile(path), original);
}

void TestLibraryFiles::knownFormats_data()
{
    QTest::addColumn<QByteArray>("clear");
    QTest::addColumn<bool>("startScrambled");
    QTest::addColumn<Form>("target");
    QTest::addColumn<FlipStatus>("status");

    // The RIFF and six-byte JPEG samples are given explicit lengths because they contain zero
    // bytes. The last entry has no filler behind its signature, so recognition also has to work
    // when the file ends after six bytes.
    const QList<std::pair<const char *, QByteArray>> formats = {
        {"jet", knownContent(jetHeader("Standard Jet DB"))},
        {"ace", knownContent(jetHeader("Standard ACE DB"))},
        {"jpeg", knownContent(QByteArray("\xFF\xD8\xFF\xE0"))},
        {"riff", knownContent(QByteArray("RIFF\x24\x08\x00\x00WAVE", 12))},
        {"short jpeg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10", 6)},
    };
    for (const auto &[name, clear] : formats) {
        const QByteArray n(name);
        // Four rows per format cover both starting forms and both targets. Only a start that
        // differs from the target may give Flipped; when they agree the status is AlreadyInForm
        // and the bytes have to stay as they are.
        QTest::newRow(n + " clear to clear") << clear << false << Form::Clear << FlipStatus::AlreadyInForm;
        QTest::newRow(n + " clear to scrambled") << clear << false << Form::Scrambled << FlipStatus::Flipped;
        QTest::newRow(n + " scrambled to scrambled") << clear << true << Form::Scrambled << FlipStatus::AlreadyInForm;
        QTest::newRow(n + " scrambled to clear") << clear << true << Form::Clear << FlipStatus::Flipped;
    }
}

void TestLibraryFiles::knownFormats()
{
    QFETCH(QByteArray, clear);
    QFETCH(bool, startScrambled);
    QFETCH(Form, target);
    QFETCH(FlipStatus, status);
    const QByteArray scrambled = reversedHead(clear);
    const QString path = m_dir.filePath(QStringLiteral("known.bin"));
    CHECKED(writeFile(path, startScrambled ? scrambled : clear));
    QCOMPARE(detectForm(path), startScrambled ? DetectedForm::Scrambled : DetectedForm::Clear);

    const FlipResult result = flipPath(path, target);
    QVERIFY(result.ok());
    QCOMPARE(result.value().status, status);
    QVERIFY(result.value().note.isEmpty());
    QCOMPARE(readFile(path), target == Form::Clear ? clear : scrambled);
    QCOMPARE(detectForm(path), target == Form::Clear ? DetectedForm::Clear : DetectedForm::Scrambled);
}

void TestLibraryFiles::missingFileIsLeftAlone()
{
    const QString path = m_dir.filePath(QStringLiteral("absent.mdb"));
    QCOMPARE(flipPath(path, Form::Clear).value().status, FlipStatus::NoFile);
    QVERIFY(!QFileInfo::exists(path));

    const QString library = m_dir.filePath(QStringLiteral("empty-library"));
    QVERIFY(QDir().mkpath(library));
    const LibraryFiles scrambler(library);
    QCOMPARE(scrambler.flipFile(QStringLiteral("dbEnglishword.mdb"), Form::Clear).value().status, FlipStatus::NoFile);
    QCOMPARE(scrambler.flipWordPicture(QStringLiteral("apple"), Form::Clear).value().status, FlipStatus::NoFile);
    QCOMPARE(scrambler.flipWordVoice(QStringLiteral("apple"), Form::Scrambled).value().status, FlipStatus::NoFile);
    QCOMPARE(QDir(library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestLibraryFiles::readOnlyFileFails()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.jpg"));
    const QByteArray scrambled = reversedHead(knownContent(QByteArray("\xFF\xD8\xFF\xE0")));
    CHECKED(writeFile(path, scrambled));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const FlipResult result = flipPath(path, Form::Clear);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, ErrorKind::FlipFailed);
    QVERIFY2(result.error().message.contains(QStringLiteral("locked.jpg")), qPrintable(result.error().message));
    QCOMPARE(readFile(path), scrambled);
}

void TestLibraryFiles::resolution_data()
{
    // Serves both as the file to create and as the path expected from the lookup, so a match must
    // be reported in the spelling found on disk and not in the spelling asked for.
    QTest::addColumn<QString>("onDisk"); // relative to the library folder
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("voice");
    QTest::addColumn<bool>("found");

    // clang-format off
    QTest::newRow("as written") << "Pics/apple.jpg"
                                << "apple" << false << true;
    QTest::newRow("folder in lower case") << "pics/apple.jpg"
                                          << "apple" << false << true;
    QTest::newRow("extension in upper case") << "Pics/apple.JPG"
                                             << "apple" << false << true;
    QTest::newRow("voice folder and extension") << "VOICE/apple.WAV"
                                                << "apple" << true << true;
    QTest::newRow("text in other case") << "Pics/Apple.jpg"
                                        << "APPLE" << false << true;
    QTest::newRow("unicode case folding") << "Pics/äpfel.jpg"
                                          << "ÄPFEL" << false << true;
    QTest::newRow("cyrillic case folding") << "voice/ЯБЛОКО.wav"
                                           << "яблоко" << true << true;
    // Together with the next two rows this shows that wildcard characters in a word are compared
    // as themselves: "a?" finds a file really named that way, but not ab.jpg, and "a*" does not
    // find abc.jpg.
    QTest::newRow("question mark is literal") << "Pics/a?.jpg"
                                              << "a?" << false << true;
    QTest::newRow("question mark matches nothing else") << "Pics/ab.jpg"
                                                        << "a?" << false << false;
    QTest::newRow("asterisk matches nothing else") << "Pics/abc.jpg"
                                                   << "a*" << false << false;
    QTest::newRow("blanks are part of the name") << "voice/ apple .wav"
                                                 << " apple " << true << true;
    QTest::newRow("leading blank not dropped") << "Pics/apple.jpg"
                                               << " apple" << false << false;
    // The file has the leading blank of the word but not the trailing one, so a lookup that
    // trimmed the end would find it wrongly.
    QTest::newRow("trailing blank not dropped") << "Pics/ apple.jpg"
                                                << " apple " << false << false;
    QTest::newRow("picture is not the recording") << "Pics/apple.jpg"
                                                  << "apple" << true << false;
    QTest::newRow("other extension") << "Pics/apple.jpeg"
                                     << "apple" << false << false;
    // Here apple.jpg is a folder with a file inside. The name fits, but only a regular file counts
    // as a picture.
    QTest::newRow("folder of that name") << "Pics/apple.jpg/inner"
                                         << "apple" << false << false;
    // clang-format on
}

void TestLibraryFiles::resolution()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, english);
    QFETCH(bool, voice);
    QFETCH(bool, found);
    QTemporaryDir library;
    const QByteArray clear = knownContent(QByteArray("\xFF\xD8\xFF\xE0"));
    CHECKED(writeFile(library.filePath(onDisk), reversedHead(clear)));

    const LibraryFiles scrambler(library.path());
    const QString path = voice ? scrambler.findWordVoice(english) : scrambler.findWordPicture(english);
    QCOMPARE(path, found ? library.filePath(onDisk) : QString());

    const FlipResult result =
        voice ? scrambler.flipWordVoice(english, Form::Clear) : scrambler.flipWordPicture(english, Form::Clear);
    QVERIFY(result.ok());
    QCOMPARE(result.value().status, found ? FlipStatus::Flipped : FlipStatus::NoFile);
    QCOMPARE(readFile(library.filePath(onDisk)), found ? clear : reversedHead(clear));
}

void TestLibraryFiles::oneFileForEverySpelling_data()
{
    QTest::addColumn<QStringList>("onDisk"); // relative to the library folder
    QTest::addColumn<QStringList>("spellings");
    QTest::addColumn<bool>("voice");
    QTest::addColumn<QString>("reached");

    // clang-format off
    QTest::newRow("pictures: upper case comes first")
        << QStringList{u"Pics/apple.jpg"_s, u"Pics/Apple.jpg"_s}
        << QStringList{u"Apple"_s, u"apple"_s, u"APPLE"_s, u"aPPle"_s} << false << u"Pics/Apple.jpg"_s;
    QTest::newRow("recordings: the extension's spelling counts too")
        << QStringList{u"voice/pear.wav"_s, u"voice/pear.WAV"_s, u"voice/PEAR.wav"_s}
        << QStringList{u"pear"_s, u"PEAR"_s, u"Pear"_s} << true << u"voice/PEAR.wav"_s;
    QTest::newRow("a folder of the first name is passed over")
        << QStringList{u"Pics/apple.jpg"_s, u"Pics/Apple.jpg/inner"_s}
        << QStringList{u"Apple"_s, u"apple"_s} << false << u"Pics/apple.jpg"_s;
    QTest::newRow("unicode folding")
        << QStringList{u"Pics/яблоко.jpg"_s, u"Pics/Яблоко.jpg"_s, u"Pics/ЯБЛОКО.jpg"_s}
        << QStringList{u"яблоко"_s, u"Яблоко"_s, u"ЯБЛОКО"_s} << false << u"Pics/ЯБЛОКО.jpg"_s;
    // clang-format on
}

void TestLibraryFiles::oneFileForEverySpelling()
{
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, spellings);
    QFETCH(bool, voice);
    QFETCH(QString, reached);
    QTemporaryDir library;
    const QByteArray clear = knownContent(QByteArray("\xFF\xD8\xFF\xE0"));
    for (const QString &name : onDisk)
        CHECKED(writeFile(library.filePath(name), reversedHead(clear)));

    const LibraryFiles files(library.path());
    for (const QString &english : spellings)
        QCOMPARE(voice ? files.findWordVoice(english) : files.findWordPicture(english), library.filePath(reached));

    // The flips of every spelling reach that file and leave the others alone.
    for (qsizetype i = 0; i < spellings.size(); ++i) {
        const Form target = i % 2 == 0 ? Form::Clear : Form::Scrambled;
        const FlipResult result =
            voice ? files.flipWordVoice(spellings.at(i), target) : files.flipWordPicture(spellings.at(i), target);
        QVERIFY(result.ok());
        QCOMPARE(result.value().status, FlipStatus::Flipped);
        for (const QString &name : onDisk) {
            if (QFileInfo(library.filePath(name)).isFile())
                QCOMPARE(readFile(library.filePath(name)),
                         name == reached && target == Form::Clear ? clear : reversedHead(clear));
        }
    }
}

void TestLibraryFiles::picturesFoundTogether_data()
{
    QTest::addColumn<QStringList>("onDisk");  // relative to the library folder; "/" at the end: a folder
    QTest::addColumn<int>("others");          // pictures of other words, none of them sought
    QTest::addColumn<QStringList>("sought");  // the texts of the words printed
    QTest::addColumn<QStringList>("reached"); // for each text sought, the file it reaches ("": none)

    const QStringList twins{u"Pics/apple.jpg"_s, u"Pics/Apple.jpg"_s, u"Pics/APPLE.JPG"_s, u"Pics/pear.jpg"_s};
    // clang-format off
    QTest::newRow("case twins: every spelling reaches the first")
        << twins << 0 << QStringList{u"apple"_s, u"Apple"_s, u"aPPLE"_s, u"pear"_s, u"PEAR"_s, u"plum"_s}
        << QStringList{u"Pics/APPLE.JPG"_s, u"Pics/APPLE.JPG"_s, u"Pics/APPLE.JPG"_s, u"Pics/pear.jpg"_s,
                       u"Pics/pear.jpg"_s, u""_s};
    QTest::newRow("names beyond ASCII, folding like ASCII ones")
        << QStringList{u"Pics/kite.jpg"_s, u"Pics/\u212Aite.jpg"_s, u"Pics/äpfel.jpg"_s, u"Pics/ÄPFEL.jpg"_s,
                       u"Pics/\u017Fun.jpg"_s, u"Pics/\U0001F34E.jpg"_s, u"Pics/\uFF21.jpg"_s}
        << 0 << QStringList{u"KITE"_s, u"äpfel"_s, u"sun"_s, u"SUN"_s, u"\U0001F34E"_s, u"\uFF41"_s, u"A"_s}
        << QStringList{u"Pics/kite.jpg"_s, u"Pics/ÄPFEL.jpg"_s, u"Pics/\u017Fun.jpg"_s, u"Pics/\u017Fun.jpg"_s,
                       u"Pics/\U0001F34E.jpg"_s, u"Pics/\uFF21.jpg"_s, u""_s};
    QTest::newRow("folders, links and other media passed over")
        << QStringList{u"Pics/Apple.jpg/"_s, u"Pics/apple.jpg"_s, u"Pics/Pear.jpg/"_s, u"voice/pear.jpg"_s,
                       u"Pics/plum.jpeg"_s}
        << 0 << QStringList{u"apple"_s, u"pear"_s, u"plum"_s, u"a/b"_s, u""_s}
        << QStringList{u"Pics/apple.jpg"_s, u""_s, u""_s, u""_s, u""_s};
    QTest::newRow("among the pictures of 20,000 other words")
        << twins << 20000 << QStringList{u"Apple"_s, u"pear"_s, u"word1"_s, u"word19999"_s, u"word20000"_s}
        << QStringList{u"Pics/APPLE.JPG"_s, u"Pics/pear.jpg"_s, u"Pics/Word1.jpg"_s, u"Pics/Word19999.jpg"_s,
                       u""_s};
    // clang-format on
}

// The sheet finds the pictures of the words it prints in one pass over the
// picture folder: they must be the files the program shows for those words.
void TestLibraryFiles::picturesFoundTogether()
{
    QFETCH(QStringList, onDisk);
    QFETCH(int, others);
    QFETCH(QStringList, sought);
    QFETCH(QStringList, reached);
    QTemporaryDir library;
    for (const QString &name : onDisk) {
        if (name.endsWith(u'/'))
            QVERIFY(QDir().mkpath(library.filePath(name)));
        else
            CHECKED(writeFile(library.filePath(name), "picture"));
    }
    QVERIFY(QDir().mkpath(library.filePath(u"Pics"_s)));
    for (int i = 0; i < others; ++i) {
        QFile file(library.filePath(u"Pics/Word%1.jpg"_s.arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(library.filePath(u"Pics/apple.jpg"_s), library.filePath(u"Pics/APPLE.jpg"_s)) ||
            !QFileInfo::exists(library.filePath(u"Pics/apple.jpg"_s)));

    const LibraryFiles files(library.path());
    const QHash<QString, QString> found = files.findWordPictures(sought);
    QCOMPARE(found.size(), QSet<QString>(sought.begin(), sought.end()).size());
    for (qsizetype i = 0; i < sought.size(); ++i) {
        const QString text = sought.at(i);
        const QString expected = reached.at(i).isEmpty() ? QString() : library.filePath(reached.at(i));
        QVERIFY2(found.contains(text), qPrintable(text));
        QCOMPARE(found.value(text), expected);
        QCOMPARE(files.findWordPicture(text), expected);
    }
}

void TestLibraryFiles::unsafeNamesHaveNoMedia_data()
{
    QTest::addColumn<QString>("english");
    // clang-format off
    QTest::newRow("parent folder") << "../secret";
    QTest::newRow("slash") << "Pics/../../secret";
    QTest::newRow("backslash") << "..\\secret";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("newline") << "sec\nret";
    // The zero character is appended as a QChar so that it is truly part of the string and its
    // length.
    QTest::newRow("nul") << QString(QStringLiteral("secret") + QChar(u'\0'));
    QTest::newRow("delete") << QString(QStringLiteral("secret") + QChar(0x7F));
    // clang-format on
}

void TestLibraryFiles::unsafeNamesHaveNoMedia()
{
    QFETCH(QString, english);
    QVERIFY(!isSafeMediaName(english));

    // Files that a text joined blindly to the folder could reach.
    QTemporaryDir outside;
    const QString library = outside.filePath(QStringLiteral("library"));
    const QByteArray clear = knownContent(QByteArray("\xFF\xD8\xFF\xE0"));
    for (const QString &name :
         {QStringLiteral("secret.jpg"), QStringLiteral("library/secret.jpg"), QStringLiteral("library/Pics/secret.jpg"),
          QStringLiteral("library/Pics/..jpg"), QStringLiteral("library/Pics/...jpg")})
        CHECKED(writeFile(outside.filePath(name), clear));

    const LibraryFiles scrambler(library);
    QCOMPARE(scrambler.findWordPicture(english), QString());
    QCOMPARE(scrambler.flipWordPicture(english, Form::Scrambled).value().status, FlipStatus::NoFile);
    QCOMPARE(scrambler.findFile(english), QString());
    QCOMPARE(scrambler.flipFile(english, Form::Scrambled).value().status, FlipStatus::NoFile);
    QCOMPARE(readFile(outside.filePath(QStringLiteral("secret.jpg"))), clear);
}

void TestLibraryFiles::linksAreNotFollowed()
{
    QTemporaryDir root;
    const QByteArray clear = knownContent(QByteArray("\xFF\xD8\xFF\xE0"));
    const QString target = root.filePath(QStringLiteral("elsewhere/pear.jpg"));
    CHECKED(writeFile(target, clear));
    const QString library = root.filePath(QStringLiteral("library"));
    QVERIFY(QDir().mkpath(library + QStringLiteral("/Pics")));
    QVERIFY(QFile::link(target, library + QStringLiteral("/Pics/pear.jpg")));
    QVERIFY(QFile::link(target, library + QStringLiteral("/Pics/PEAR.jpg")));
    QVERIFY(QFile::link(target, library + QStringLiteral("/dbEnglishword.mdb")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), library + QStringLiteral("/voice")));
    CHECKED(writeFile(root.filePath(QStringLiteral("elsewhere/pear.wav")), clear));

    const LibraryFiles scrambler(library);
    QCOMPARE(scrambler.findWordPicture(QStringLiteral("pear")), QString());
    QCOMPARE(scrambler.flipWordPicture(QStringLiteral("pear"), Form::Scrambled).value().status, FlipStatus::NoFile);
    QCOMPARE(scrambler.flipWordVoice(QStringLiteral("pear"), Form::Scrambled).value().status, FlipStatus::NoFile);
    QCOMPARE(scrambler.flipFile(QStringLiteral("dbEnglishword.mdb"), Form::Scrambled).value().status,
             FlipStatus::NoFile);
    QCOMPARE(flipPath(library + QStringLiteral("/Pics/pear.jpg"), Form::Scrambled).value().status, FlipStatus::NoFile);
    QCOMPARE(readFile(target), clear);
    QCOMPARE(readFile(root.filePath(QStringLiteral("elsewhere/pear.wav"))), clear);
}

void TestLibraryFiles::hardLinks_data()
{
    QTest::addColumn<QString>("name");       // in the library, flipped
    QTest::addColumn<QStringList>("others"); // more names of the same file; "../" ones lie outside the library
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Form>("target");
    QTest::addColumn<FlipStatus>("expected");

    const QByteArray jpeg = knownContent(QByteArray("\xFF\xD8\xFF\xE0"));
    const QByteArray unknown = unknownContent(200);
    const QByteArray database = knownContent(jetHeader("Standard Jet DB"));
    const auto names = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *name : list)
            out.append(QString::fromUtf8(name));
        return out;
    };
    // clang-format off
    QTest::newRow("a clear picture elsewhere")
        << u"Pics/pear.jpg"_s << names({"../clear.jpg"}) << jpeg << Form::Scrambled << FlipStatus::LinkedOutside;
    QTest::newRow("unknown content elsewhere")
        << u"voice/pear.wav"_s << names({"../notes.txt"}) << unknown << Form::Clear << FlipStatus::LinkedOutside;
    QTest::newRow("a database elsewhere") << u"dbEnglishword.mdb"_s << names({"../other.mdb"}) << reversedHead(database)
                                          << Form::Clear << FlipStatus::LinkedOutside;
    QTest::newRow("inside and elsewhere") << u"Pics/pear.jpg"_s << names({"Pics/apple.jpg", "../clear.jpg"}) << jpeg
                                          << Form::Scrambled << FlipStatus::LinkedOutside;
    QTest::newRow("elsewhere in the library's folder's subfolder")
        << u"Pics/pear.jpg"_s << names({"notes/pear.jpg"}) << jpeg << Form::Scrambled << FlipStatus::LinkedOutside;
    QTest::newRow("two names in the picture folder")
        << u"Pics/pear.jpg"_s << names({"Pics/PEAR.JPG"}) << jpeg << Form::Scrambled << FlipStatus::Flipped;
    QTest::newRow("both media folders and their spellings")
        << u"Pics/pear.jpg"_s << names({"voice/pear.wav", "pics/pear.jpg"}) << unknown << Form::Scrambled
        << FlipStatus::Flipped;
    QTest::newRow("beside the database") << u"dbEnglishword.mdb"_s << names({"dbEnglishword.bak"})
                                         << reversedHead(database) << Form::Clear << FlipStatus::Flipped;
    // clang-format on
}

// A flip never changes a file that has a name outside the library: the bytes
// are the other file's too. Names inside the library are its own.
void TestLibraryFiles::hardLinks()
{
    QFETCH(QString, name);
    QFETCH(QStringList, others);
    QFETCH(QByteArray, content);
    QFETCH(Form, target);
    QFETCH(FlipStatus, expected);

    QTemporaryDir root;
    const QString library = root.filePath(u"library"_s);
    const QString file = QDir(library).filePath(name);
    CHECKED(writeFile(file, content));
    QStringList all{file};
    for (const QString &other : others) {
        const QString path = QDir::cleanPath(QDir(library).filePath(other));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY2(::link(QFile::encodeName(file).constData(), QFile::encodeName(path).constData()) == 0,
                 qPrintable(path));
        all.append(path);
    }

    const LibraryFiles files(library);
    const FlipResult result = files.flipName(name, target);
    QVERIFY(result.ok());
    QCOMPARE(result.value().status, expected);
    const QByteArray after = expected == FlipStatus::Flipped ? reversedHead(content) : content;
    for (const QString &path : std::as_const(all))
        QCOMPARE(readFile(path), after);
    if (expected == FlipStatus::LinkedOutside) {
        QVERIFY2(result.value().note.contains(u"%1 names (hard links)"_s.arg(all.size())),
                 qPrintable(result.value().note));
        // The path form and the name form refuse alike.
        QCOMPARE(flipPath(file, target).value().status, FlipStatus::LinkedOutside);
        QCOMPARE(readFile(file), content);
    }
}

void TestLibraryFiles::nameAddedAfterIndexingIsFound()
{
    QTemporaryDir library;
    const QString pics = library.filePath(QStringLiteral("Pics"));
    CHECKED(writeFile(pics + QStringLiteral("/Apple.jpg"), "a"));
    // Date the folder back so its index counts as settled, not as just changed.
    const struct timeval past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(QFile::encodeName(pics).constData(), past), 0);

    const LibraryFiles scrambler(library.path());
    QCOMPARE(scrambler.findWordPicture(QStringLiteral("apple")), pics + QStringLiteral("/Apple.jpg"));
    // The miss matters as much as the hit: a remembered "no such word" must not outlive the
    // arrival of PEAR.jpg below.
    QCOMPARE(scrambler.findWordPicture(QStringLiteral("pear")), QString());

    CHECKED(writeFile(pics + QStringLiteral("/PEAR.jpg"), "p"));
    // Adding and renaming entries both move the folder's modification time from an hour ago to
    // now. The old spelling Apple.jpg must no longer be reported afterwards.
    QVERIFY(QFile::rename(pics + QStringLiteral("/Apple.jpg"), pics + QStringLiteral("/APPLE.JPG")));
    QCOMPARE(scrambler.findWordPicture(QStringLiteral("pear")), pics + QStringLiteral("/PEAR.jpg"));
    QCOMPARE(scrambler.findWordPicture(QStringLiteral("apple")), pics + QStringLiteral("/APPLE.JPG"));
}

void TestLibraryFiles::lookupsWhileTheIndexIsBuilt()
{
    QTemporaryDir library;
    const QString pics = library.filePath(QStringLiteral("Pics"));
    for (const char *name : {"apple.jpg", "Apple.jpg", "pear.JPG", "äpfel.jpg"})
        CHECKED(writeFile(pics + u'/' + QString::fromUtf8(name), "x"));
    auto opened = LibraryFolder::open(library.path());
    QVERIFY(opened);
    const LibraryFiles files(opened.value());
    const std::unique_ptr<OpenFolder> folder = opened.value()->openFolder(QStringLiteral("Pics"));
    QVERIFY(folder);

    {
        std::optional<IndexBuild> build;
        build.emplace(*opened.value(), folder->info());
        // Until the index is there: the exact spelling, where it exists.
        QCOMPARE(files.findWordPicture(QStringLiteral("apple")), pics + QStringLiteral("/apple.jpg"));
        // Where it does not, the lookup waits for the index.
        std::thread builder([&] { build->publish(folder->list().value()); });
        QCOMPARE(files.findWordPicture(QStringLiteral("PEAR")), pics + QStringLiteral("/pear.JPG"));
        builder.join();
        QCOMPARE(files.findWordPicture(QStringLiteral("apple")), pics + QStringLiteral("/Apple.jpg"));
        QCOMPARE(files.findWordPicture(QStringLiteral("ÄPFEL")), pics + QStringLiteral("/äpfel.jpg"));
        QVERIFY(files.wordReachesOtherThanExactSpelling(QStringLiteral("apple")));
        QVERIFY(!files.wordReachesOtherThanExactSpelling(QStringLiteral("Apple")));
        QVERIFY(!files.wordReachesOtherThanExactSpelling(QStringLiteral("pear")));
    }
    {
        // A build that ends without an index: the lookups make their own.
        const IndexBuild withdrawn(*opened.value(), folder->info());
    }
    QCOMPARE(files.findWordPicture(QStringLiteral("APPLE")), pics + QStringLiteral("/Apple.jpg"));
}

void TestLibraryFiles::handleFollowsTheFolder()
{
    QTemporaryDir root;
    const QString before = root.filePath(QStringLiteral("library"));
    const QString after = root.filePath(QStringLiteral("elsewhere/renamed"));
    const QByteArray clear = knownContent(QByteArray("\xFF\xD8\xFF\xE0"));
    writeFile(before + QStringLiteral("/Pics/apple.jpg"), reversedHead(clear));
    writeFile(before + QStringLiteral("/dbEnglishword.mdb"), "db");
    auto opened = LibraryFolder::open(before);
    QVERIFY(opened);
    const LibraryFiles files(opened.value());

    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
    QVERIFY(QDir().rename(before, after));
    // A new folder at the old path is not the library.
    writeFile(before + QStringLiteral("/Pics/apple.jpg"), clear);

    QCOMPARE(opened.value()->currentPath(), after);
    QCOMPARE(files.libraryFolder(), before); // the paths handed out keep their form
    QCOMPARE(files.flipWordPicture(QStringLiteral("apple"), Form::Clear).value().status, FlipStatus::Flipped);
    QCOMPARE(readFile(after + QStringLiteral("/Pics/apple.jpg")), clear);
    QCOMPARE(readFile(before + QStringLiteral("/Pics/apple.jpg")), clear);
    QCOMPARE(files.readFile(files.findWordPicture(QStringLiteral("apple")), false).value_or(QByteArray()), clear);
    QFile database(files.readerPath(QStringLiteral("dbEnglishword.mdb")));
    QVERIFY(database.open(QIODevice::ReadOnly));
    QCOMPARE(database.readAll(), QByteArray("db"));

    // A failure names the file where it is now.
    QVERIFY(QFile::setPermissions(after + QStringLiteral("/Pics/apple.jpg"), QFile::ReadOwner));
    const FlipResult failed = files.flipWordPicture(QStringLiteral("apple"), Form::Scrambled);
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().kind, ErrorKind::FlipFailed);
    QVERIFY2(failed.error().message.contains(after + QStringLiteral("/Pics/apple.jpg")),
             qPrintable(failed.error().message));
}

// Runs without a GUI application, as no test here needs a window. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLibraryFiles)
#include "tst_LibraryFiles.moc"
