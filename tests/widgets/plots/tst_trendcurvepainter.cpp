/*
 * Runs eighty frames of a scrolling three-curve plot through two painters: one that lives for the
 * whole run and may reuse its drawing, and one built for each frame. Each frame advances a
 * simulated clock, feeds and prunes one history, applies the row's disturbance, then renders both
 * painters from the same scale, curves and history revision. The first frame whose images differ
 * ends the row. A count of frames with few redrawn columns guards against a painter that matches
 * only because it redraws everything.
 */
#include "plots/trendhistory.h"
#include "plots/trendscale.h"
#include "widgets/plots/trendcurvepainter.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Disturbances between paints, one per data row. The rows carry them as int, and the test casts
// them back.
enum class Change { None, Range, Rewind, SetBack, Hidden, Stale };

// At 1.5 pixels wide a stroke spills into neighbouring columns, so a partial redraw has to get the
// seams right too.
QPen curvePen(const QColor &colour)
{
    return QPen(colour, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

// A plot whose window moves on keeps the curves it drew and draws only the
// columns that changed; what it shows must be what drawing everything anew
// shows, pixel for pixel, whatever happened between the paints.
class TestTrendCurvePainter : public QObject
{
    Q_OBJECT

private slots:
    void keptCurvesEqualCurvesDrawnAnew_data()
    {
        QTest::addColumn<bool>("steps");
        QTest::addColumn<int>("spacingMs");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("change");
        // The window's 10000 ms span 388 columns, about 26 ms each: 3 ms spacing puts some eight
        // samples in a column, 25 ms about one, and 400 ms leaves some fifteen columns between
        // samples.
        QTest::newRow("linear, dense") << false << 3 << 1.0 << int(Change::None);
        QTest::newRow("linear, a sample per column") << false << 25 << 1.0 << int(Change::None);
        QTest::newRow("linear, sparse") << false << 400 << 1.0 << int(Change::None);
        QTest::newRow("linear, pixel ratio 2") << false << 10 << 2.0 << int(Change::None);
        QTest::newRow("step, dense") << true << 3 << 1.0 << int(Change::None);
        QTest::newRow("step, sparse") << true << 400 << 1.0 << int(Change::None);
        QTest::newRow("range changes") << false << 10 << 1.0 << int(Change::Range);
        QTest::newRow("rewound") << false << 10 << 1.0 << int(Change::Rewind);
        QTest::newRow("clock set back") << false << 10 << 1.0 << int(Change::SetBack);
        QTest::newRow("clock set back, step") << true << 10 << 1.0 << int(Change::SetBack);
        QTest::newRow("curve hidden") << false << 10 << 1.0 << int(Change::Hidden);
        QTest::newRow("signal stops") << false << 10 << 1.0 << int(Change::Stale);
        QTest::newRow("signal stops, step") << true << 10 << 1.0 << int(Change::Stale);
    }
    void keptCurvesEqualCurvesDrawnAnew()
    {
        QFETCH(bool, steps);
        QFETCH(int, spacingMs);
        QFETCH(qreal, ratio);
        QFETCH(int, change);
        const QRect plot(46, 30, 388, 150);
        const QStringList names{u"a"_s, u"b"_s, u"c"_s};
        // The third colour is translucent, so painting a stretch twice would darken it and show up
        // in the comparison.
        const QColor colours[] = {QColor(0, 0, 0), QColor(200, 0, 0), QColor(0, 0, 180, 160)};
        const auto style = steps ? TrendCurvePainter::Style::Step : TrendCurvePainter::Style::Linear;

        TrendHistory history;
        // The fixed seed makes a failing frame repeatable.
        QRandomGenerator random(11);
        qint64 stamp = 0;
        qint64 now = 12000;
        bool hideB = false;
        // Continues from the stamp where the previous call stopped, so a frame that does not move
        // the clock usually stores nothing.
        const auto feedTo = [&](qint64 until) {
            for (; stamp <= until; stamp += spacingMs) {
                for (int k = 0; k < 3; ++k) {
                    if (Change(change) == Change::Stale && k == 1 && stamp > 14000)
                        continue;
                    // Stays between -10.5 and 12.5, inside the scale's -12 to 14.
                    double v = 10 * std::sin(double(stamp) / (300.0 + 200 * k)) + k
                               + (random.bounded(1.0) - 0.5);
                    // Puts gaps in the third curve: at 10 ms spacing, the samples at 0 and 10 ms
                    // of each second are NaN.
                    if (k == 2 && stamp % 1000 < 2 * spacingMs)
                        v = std::nan("");
                    history.store(names[k], stamp, std::round(v * 4) / 4, steps);
                }
            }
        };
        feedTo(now);

        TrendCurvePainter kept;
        int keptFrames = 0;
        for (int frame = 0; frame < 80; ++frame) {
            // Frames come at uneven intervals, some without a new column.
            now += QList<int>{33, 7, 41, 0, 26, 120}[frame % 6];
            // At frame 30 the next stamp falls from 13140 to 10640, so feeding stores older stamps
            // after newer ones, with no rewind of the history.
            if (Change(change) == Change::SetBack && frame == 30)
                stamp -= 2500;
            feedTo(now);
            // The last seconds dropped and stored again with other values,
            // the window staying where it is.
            if (Change(change) == Change::Rewind && frame == 40) {
                history.rewindTo(now - 3000, 10000);
                // The random sequence has moved on, so the refilled stretch gets new values.
                stamp = now - 3000 + 1;
                feedTo(now);
            }
            if (Change(change) == Change::Hidden && frame % 20 == 10)
                hideB = !hideB;
            history.prune(now, 10000);
            // The taller range lasts one frame in ten, so the scale changes twice: at frame 5 and
            // back at frame 6.
            const double top = Change(change) == Change::Range && frame % 10 == 5 ? 30 : 14;
            const TrendScale scale = TrendScale::columnAligned(plot, now, 10000, -12, top);
            QList<TrendCurvePainter::Curve> curves;
            for (int k = 0; k < 3; ++k) {
                if (!(hideB && k == 1))
                    curves.append({history.buffer(names[k]), curvePen(colours[k])});
            }
            const auto draw = [&](TrendCurvePainter &painter, bool reuse) {
                QImage image((QSizeF(480, 210) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter target(&image);
                target.setRenderHint(QPainter::Antialiasing, true);
                painter.drawCurves(target, plot, scale, curves, style, history.revision(), reuse);
                return image;
            };
            const QImage fromKept = draw(kept, true);
            TrendCurvePainter fresh;
            const QImage anew = draw(fresh, false);
            if (fromKept != anew) {
                int differing = 0;
                for (int y = 0; y < anew.height(); ++y)
                    for (int x = 0; x < anew.width(); ++x)
                        differing += fromKept.pixel(x, y) != anew.pixel(x, y);
                QFAIL(qPrintable(u"frame %1: %2 pixels differ"_s.arg(frame).arg(differing)));
            }
            // Counts frames that redrew fewer than 194 of the 388 columns. It reads the kept
            // painter after its draw; the pixel comparison alone would pass without any reuse.
            keptFrames += kept.redrawnColumns() < plot.width() / 2;
        }
        // Most frames drew only a few columns anew; the changes above force
        // the others to draw everything, and after the clock was set back
        // that lasts until the older stamps have left the window.
        QVERIFY2(keptFrames > (Change(change) == Change::SetBack ? 20 : 40),
                 qPrintable(QString::number(keptFrames)));
    }
};

QTEST_MAIN(TestTrendCurvePainter)
#include "tst_trendcurvepainter.moc"
