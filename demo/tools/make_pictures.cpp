// Draws the demo pictures: one emoji glyph on a plain pastel background per
// word, saved as JPEG under the word's English text.
//   make_pictures <pictures.tsv> <output folder>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

QSize sizeFor(const QString &shape)
{
    if (shape == QLatin1String("square"))
        return {480, 480};
    if (shape == QLatin1String("tall"))
        return {400, 600};
    return {640, 480};
}

// A light colour that stays the same for a word from run to run.
QColor backgroundFor(const QString &english)
{
    const QByteArray digest = QCryptographicHash::hash(english.toUtf8(), QCryptographicHash::Md5);
    // The first digest byte, 0 to 255, is scaled to a hue of 0 to 358: 128 gives 180. Without the
    // cast, bytes above 127 would turn negative where char is signed.
    const int hue = (static_cast<unsigned char>(digest[0]) * 360) / 256;
    // Low saturation with a high value keeps every hue pale.
    return QColor::fromHsv(hue, 40, 250);
}

} // namespace

int main(int argc, char **argv)
{
    // Made before the argument count is checked, because Qt takes its own options, such as
    // -platform, out of argc and argv. Drawing text needs it too.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures <pictures.tsv> <output folder>\n");
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QTextStream in(&list);
    in.setEncoding(QStringConverter::Utf8);
    int written = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Empty fields count, so a line needs exactly two tabs. A bad line ends the run, but
        // pictures already saved stay.
        if (fields.size() != 3) {
            std::fprintf(stderr, "bad line: %s\n", qPrintable(line));
            return 1;
        }
        const QSize size = sizeFor(fields[2]);
        QImage image(size, QImage::Format_RGB32);
        image.fill(backgroundFor(fields[0]));

        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont font(QStringLiteral("Noto Color Emoji"));
        // Six tenths of the shorter side: 288 for 640 by 480, 240 for 400 by 600. Multiplying
        // first matters, as 6 / 10 alone is 0 in integers.
        font.setPixelSize(qMin(size.width(), size.height()) * 6 / 10);
        painter.setFont(font);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, fields[1]);
        painter.end();

        // The word is the file name as it stands, so a repeated word overwrites its earlier
        // picture and is counted again.
        const QString path = out.filePath(fields[0] + QStringLiteral(".jpg"));
        if (!image.save(path, "JPEG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures written to %s\n", written, argv[2]);
    return 0;
}
