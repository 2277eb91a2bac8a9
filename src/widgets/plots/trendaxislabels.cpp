/*
 * Works out text and boxes for both axes without drawing anything. Candidates are tried in order
 * of importance and one that collides with a label already placed is dropped, so the order of
 * placing decides which labels survive in a small plot. Value labels are compared by the rows of
 * their ink, time labels by their boxes.
 */
#include "trendaxislabels.h"

#include "plots/trendhistory.h"
#include "plots/trendscale.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
// Pixels kept clear between the ink of neighbouring labels, so that they
// read as separate numbers.
constexpr int valueGap = 2;
constexpr int timeGap = 2;
} // namespace

QList<TrendAxisLabels::Label> TrendAxisLabels::valueLabels(const TrendScale &scale, int gridLines,
                                                           const QFontMetrics &metrics)
{
    const QRect &plot = scale.plot();
    const int fh = metrics.height();
    const int ink = metrics.capHeight();
    // Numbers have no descenders: their ink is the cap height above the
    // baseline of text centred on the box's rows.
    const auto inkTop = [&](const QRect &box) {
        // With a box of 16 rows at 0, a font height of 14, an ascent of 11 and capitals of 8, the
        // ink starts at 0 + 1 + 11 - 8 = 4.
        return box.top() + (box.height() - fh) / 2 + metrics.ascent() - ink;
    };
    QList<Label> labels;
    const auto place = [&](int top, int height, const QString &text) {
        const QRect box(0, top, metrics.horizontalAdvance(text), height);
        const int at = inkTop(box);
        // All labels share one ink height, so comparing tops is enough: with capitals of 8 they
        // must be at least 10 rows apart.
        const bool overlaps = std::any_of(labels.cbegin(), labels.cend(), [&](const Label &other) {
            return std::abs(inkTop(other.box) - at) < ink + valueGap;
        });
        if (!overlaps)
            labels.append({box, text});
    };

    const double lo = scale.lo();
    const double hi = scale.hi();
    place(plot.top() - 2, 16, TrendScale::valueText(hi));
    place(plot.bottom() - 10, 16, TrendScale::valueText(lo));
    // When zero is itself an end of the range, the label of that end already stands there.
    if (lo < 0 && hi > 0)
        place(scale.yOfValue(0.0) - 8, 16, u"0"_s);
    const int n = TrendScale::divisions(gridLines);
    for (const int i : TrendScale::drawnDivisions(n, plot.height())) {
        const double fraction = double(i) / n;
        const double v = scale.valueAt(fraction);
        // The box is centred on its division: in a plot 200 high, division 1 of 4 lies 50 below
        // the top.
        if (TrendScale::showsValueLabel(v, lo, hi))
            place(plot.top() + int(plot.height() * fraction) - fh / 2, fh,
                  TrendScale::valueText(v));
    }
    return labels;
}

int TrendAxisLabels::widest(const QList<Label> &labels)
{
    int widest = 0;
    for (const Label &label : labels)
        widest = std::max(widest, label.box.width());
    return widest;
}

QList<TrendAxisLabels::Label> TrendAxisLabels::timeLabels(const TrendScale &scale, int gridLines,
                                                          const QFontMetrics &metrics)
{
    const QRect &plot = scale.plot();
    const int n = TrendScale::divisions(gridLines);
    // The ends first: the window's start and now matter most.
    QList<int> order = TrendScale::drawnDivisions(n, plot.width());
    // Turns 0, 1, 2, 3, 4 into 0, 4, 1, 2, 3; the list must hold at least two entries.
    order.move(order.size() - 1, 1);
    QList<Label> labels;
    for (const int i : std::as_const(order)) {
        const int x = scale.xForFraction(double(i) / n);
        const QString text = TrendScale::timeTickLabel(
            int(scale.windowMs()), i, n,
            TrendHistory::saturatingSub(scale.referenceNowMs(), scale.nowMs()));
        const int advance = metrics.horizontalAdvance(text);
        QRect box(x - advance / 2, plot.bottom() + 6, advance + 2, metrics.height());
        // Labels at the ends are pushed inwards: with the plot starting at 50, a box at 35 moves
        // to 50.
        if (box.left() < plot.left())
            box.moveLeft(plot.left());
        if (box.right() > plot.right())
            box.moveRight(plot.right());
        // Only the new box is widened, so the gap to a neighbour on either side is counted once.
        const QRect clear = box.adjusted(-timeGap, 0, timeGap, 0);
        const bool overlaps = std::any_of(labels.cbegin(), labels.cend(), [&](const Label &other) {
            return other.box.intersects(clear);
        });
        if (!overlaps)
            labels.append({box, text});
    }
    return labels;
}
