// The fast drawing of the X/Y plot's points against the literal drawing
// through QPainter that it stands in for: the same pictures, pixel for
// pixel within a few levels of rounding.
#include "plots/xypoints.h"
#include "plots/xyscale.h"
#include "widgets/plots/xypointpainter.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
const QSize imageSize(320, 240);
const QRect plotArea(40, 20, 250, 190);
const QColor background(240, 240, 240);

// Feeds the points in their own 20 ms buckets, as a plot stores them.
void add(XYPoints &points, int index, double x, double y)
{
    points.setX(x, (index * 20 - 5) / 1000.0);
    points.setY(y, (index * 20 + 5) / 1000.0);
}

QImage paint(const XYPoints &points, const XYScale &scale, bool lines,
             XYPointPainter::Detail detail, qreal ratio = 1.0)
{
    QImage image(imageSize * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    XYPointPainter().draw(painter, scale, points, lines, detail);
    return image;
}

struct Difference
{
    int largest = 0;
    double mean = 0; // over the pixels that differ from the background in either
    int drawn = 0;
    double far = 0;  // share of those differing by more than 40 levels
    int blurred = 0; // largest difference after averaging 3 x 3 blocks
};

int blockMean(const QImage &image, int x, int y, int channel)
{
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QRgb c = image.pixel(x + dx, y + dy);
            sum += channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
        }
    return sum / 9;
}

Difference compare(const QImage &a, const QImage &b)
{
    Difference result;
    qint64 total = 0;
    const QRgb ground = background.rgb();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == ground && q == ground)
                continue;
            ++result.drawn;
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            result.largest = std::max(result.largest, d);
            total += d;
            result.far += d > 40 ? 1 : 0;
            if (x > 0 && y > 0 && x + 1 < a.width() && y + 1 < a.height())
                for (int channel = 0; channel < 3; ++channel)
                    result.blurred =
                        std::max(result.blurred, std::abs(blockMean(a, x, y, channel)
                                                          - blockMean(b, x, y, channel)));
        }
    }
    result.mean = result.drawn ? double(total) / result.drawn : 0.0;
    result.far = result.drawn ? result.far / result.drawn : 0.0;
    return result;
}
} // namespace

class TestXYPointPainter : public QObject
{
    Q_OBJECT

private slots:
    void fastLooksLikeLiteral_data();
    void fastLooksLikeLiteral();
    void scaledPainterDrawsLiterally();
    void hugePlotAreaDrawsLiterally();
};

void TestXYPointPainter::fastLooksLikeLiteral_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<double>("noise");
    QTest::addColumn<bool>("lines");
    for (bool lines : {false, true}) {
        const char *kind = lines ? "lines" : "dots";
        QTest::addRow("one point, %s", kind) << 1 << 10 << 0.0 << lines;
        QTest::addRow("two points, %s", kind) << 2 << 10 << 0.5 << lines;
        QTest::addRow("loop, %s", kind) << 400 << 2000 << 0.0 << lines;
        QTest::addRow("noisy wrapped ring, %s", kind) << 2600 << 2000 << 0.3 << lines;
        QTest::addRow("dense, %s", kind) << 30000 << 30000 << 0.05 << lines;
    }
}

// A loop of points, some beyond the range so that they are pinned to the
// edges, drawn both ways. Blending in another order of rounding moves a
// pixel by a few levels where many faint dots pile up, and a line's end may
// differ on a pixel or two; nothing is missing, moved or faded otherwise.
void TestXYPointPainter::fastLooksLikeLiteral()
{
    QFETCH(int, count);
    QFETCH(int, capacity);
    QFETCH(double, noise);
    QFETCH(bool, lines);
    XYPoints points(capacity);
    QRandomGenerator random(11);
    for (int i = 0; i < count; ++i) {
        const double phase = i * 0.013;
        add(points, i + 1, 1.1 * std::sin(phase) + noise * (random.generateDouble() - 0.5),
            1.1 * std::cos(phase * 1.7) + noise * (random.generateDouble() - 0.5));
    }
    const XYScale scale(plotArea, XYScale::Range{-1, 1}, XYScale::Range{-1, 1});
    const QImage fast = paint(points, scale, lines, XYPointPainter::Detail::Fast);
    const QImage literal = paint(points, scale, lines, XYPointPainter::Detail::Literal);
    const Difference difference = compare(fast, literal);
    qInfo("%d pixels drawn; differences: largest %d, mean %.3f, beyond 40 levels %.4f, "
          "largest over 3 x 3 blocks %d",
          difference.drawn, difference.largest, difference.mean, difference.far,
          difference.blurred);
    QVERIFY(difference.drawn >= 45);
    QVERIFY2(difference.mean <= 3.0, qPrintable(QString::number(difference.mean)));
    QVERIFY2(difference.far <= 0.005, qPrintable(QString::number(difference.far)));
    QVERIFY2(difference.blurred <= 20, qPrintable(QString::number(difference.blurred)));
    if (!lines)
        QVERIFY2(difference.largest <= 24, qPrintable(QString::number(difference.largest)));
}

// On a painter that does not map onto whole device pixels the fast drawing
// is the literal one.
void TestXYPointPainter::scaledPainterDrawsLiterally()
{
    XYPoints points;
    for (int i = 0; i < 50; ++i)
        add(points, i + 1, std::sin(i * 0.2), std::cos(i * 0.3));
    const XYScale scale(plotArea, XYScale::Range{-1, 1}, XYScale::Range{-1, 1});
    for (bool lines : {false, true}) {
        QCOMPARE(paint(points, scale, lines, XYPointPainter::Detail::Fast, 2.0),
                 paint(points, scale, lines, XYPointPainter::Detail::Literal, 2.0));
    }
}

// A plot area that a layout file made 200,000 pixels square would need a
// 40 GB layer: drawn literally instead, and only what the image shows.
void TestXYPointPainter::hugePlotAreaDrawsLiterally()
{
    XYPoints points;
    for (int i = 0; i < 50; ++i)
        add(points, i + 1, i * 0.0002, i * 0.0002);
    const XYScale scale(QRect(0, -199800, 200000, 200000), XYScale::Range{0, 1},
                        XYScale::Range{0, 1});
    for (bool lines : {false, true}) {
        const QImage fast = paint(points, scale, lines, XYPointPainter::Detail::Fast);
        QCOMPARE(fast, paint(points, scale, lines, XYPointPainter::Detail::Literal));
        QVERIFY(compare(fast, fast).drawn > 20);
    }
}

QTEST_MAIN(TestXYPointPainter)
#include "tst_xypointpainter.moc"
