#include "study_window/PictureDecoder.h"
#include "study_window/PictureFit.h"

#include <QBuffer>
#include <QTest>

using namespace lexivox::study_window;

namespace {

QByteArray jpeg(QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The picture area of the window at zoom 1 on a screen of `ratio`.
PictureArea area(qreal ratio = 1.0)
{
    return PictureArea{4095.0f, 3075.0f, 1.0, ratio};
}

// What the area shows after it was fitted to a picture of `size` decoded for
// a screen of `ratio`.
ShownPicture shownAfter(const PictureArea &area, QSize size, qreal ratio)
{
    const PictureSize fitted =
        fitPicture(area.twipsWidth, area.twipsHeight, static_cast<double>(size.height()) / size.width());
    return ShownPicture{fitted.width, fitted.height, true, ratio, size};
}

} // namespace

class PictureDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void repeatDecodesNothing_data();
    void repeatDecodesNothing();
    void decodedAtTheAreasSize();
    void noPictureIsForgotten_data();
    void noPictureIsForgotten();
};

void PictureDecoderTest::repeatDecodesNothing_data()
{
    QTest::addColumn<QByteArray>("again");
    QTest::addColumn<qreal>("screen");
    QTest::addColumn<float>("shownWider");
    QTest::addColumn<bool>("kept");

    const QByteArray cat = jpeg(QSize(400, 300), Qt::darkRed);
    // clang-format off
    QTest::newRow("same bytes, same size")    << cat                                  << 1.0 << 0.0f << true;
    QTest::newRow("other bytes")              << jpeg(QSize(400, 300), Qt::darkBlue) << 1.0 << 0.0f << false;
    QTest::newRow("other screen")             << cat                                  << 2.0 << 0.0f << false;
    QTest::newRow("area shown at other size") << cat                                  << 1.0 << 15.0f << false;
    // clang-format on
}

// The start-up shows the first word three times: once it has been decoded,
// the same bytes at the same size on the same screen decode nothing.
void PictureDecoderTest::repeatDecodesNothing()
{
    QFETCH(QByteArray, again);
    QFETCH(qreal, screen);
    QFETCH(float, shownWider);
    QFETCH(bool, kept);

    PictureDecoder decoder;
    const PictureDecoder::Decoded first = decoder.decode(jpeg(QSize(400, 300), Qt::darkRed), area(), ShownPicture{});
    QVERIFY(!first.kept);
    QVERIFY(!first.picture.isNull());
    QCOMPARE(first.size, QSize(400, 300));

    ShownPicture shown = shownAfter(area(), first.size, 1.0);
    shown.twipsWidth += shownWider;
    const PictureDecoder::Decoded second = decoder.decode(again, area(screen), shown);
    QCOMPARE(second.kept, kept);
    QCOMPARE(second.picture.isNull(), kept);
    QCOMPARE(second.size, QSize(400, 300));
    QVERIFY(second.hasPicture());
}

// A picture larger than the area is decoded at the area's size; its size is
// still the one the file holds, which the area is fitted to.
void PictureDecoderTest::decodedAtTheAreasSize()
{
    PictureDecoder decoder;
    const PictureDecoder::Decoded decoded = decoder.decode(jpeg(QSize(1600, 1200), Qt::darkGreen), area(), {});
    QCOMPARE(decoded.size, QSize(1600, 1200));
    QVERIFY(!decoded.picture.isNull());
    QVERIFY(decoded.picture.width() < 1600);
    QVERIFY(decoded.picture.width() >= twipsToPixels(area().twipsWidth));

    const PictureDecoder::Decoded onSecondScreen =
        decoder.decode(jpeg(QSize(1600, 1200), Qt::darkGreen), area(2.0), {});
    QVERIFY(onSecondScreen.picture.width() >= 2 * twipsToPixels(area().twipsWidth));
}

void PictureDecoderTest::noPictureIsForgotten_data()
{
    QTest::addColumn<std::optional<QByteArray>>("between");

    // clang-format off
    QTest::newRow("word without a picture") << std::optional<QByteArray>();
    QTest::newRow("file not a picture")     << std::optional<QByteArray>(QByteArrayLiteral("not a picture"));
    QTest::newRow("empty file")             << std::optional<QByteArray>(QByteArray());
    // clang-format on
}

// A word without a picture between two showings of the same one: the area was
// cleared, so the picture is decoded again.
void PictureDecoderTest::noPictureIsForgotten()
{
    QFETCH(std::optional<QByteArray>, between);

    const QByteArray cat = jpeg(QSize(400, 300), Qt::darkRed);
    PictureDecoder decoder;
    const PictureDecoder::Decoded first = decoder.decode(cat, area(), {});
    QVERIFY(first.hasPicture());
    const ShownPicture shown = shownAfter(area(), first.size, 1.0);

    const PictureDecoder::Decoded none = decoder.decode(between, area(), shown);
    QVERIFY(!none.hasPicture());
    QVERIFY(none.picture.isNull());
    QVERIFY(!none.kept);

    const PictureDecoder::Decoded again = decoder.decode(cat, area(), shown);
    QVERIFY(!again.kept);
    QVERIFY(!again.picture.isNull());
}

QTEST_GUILESS_MAIN(PictureDecoderTest)
#include "tst_PictureDecoder.moc"
