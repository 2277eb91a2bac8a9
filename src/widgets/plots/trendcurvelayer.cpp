/*
 * Draws antialiased curve strokes into a kept premultiplied image and lays that image over the
 * target. A paint runs begin() or beginMoved(), optionally redrawColumns(), then beginCurve(), the
 * strokes in ascending x and endCurve() for a curve, and last end(). Strokes are not blended as
 * they arrive: their coverage gathers in a moving window of pixel columns, and a column is blended
 * when the window moves past it. So strokes of a translucent colour that meet in a pixel do not
 * darken it twice. A stroke too wide for the window is drawn at once.
 */
#include "trendcurvelayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QPen>

namespace {
// The pen may reach this far (logical pixels) outside the plot area.
constexpr int layerPad = 3;

// Whole pixels along one axis covered by the interval [from, to), as at most
// three runs of equal coverage (a partial pixel, full pixels, a partial
// pixel), neighbouring runs of the same coverage merged.
struct CoverageRun
{
    int first;
    int count;
    double coverage;
};

int coverageRuns(double from, double to, CoverageRun runs[3])
{
    const int a = int(std::floor(from));
    const int b = int(std::ceil(to));
    if (b <= a)
        return 0;
    if (b - a == 1) {
        runs[0] = {a, 1, to - from};
        return 1;
    }
    int n = 0;
    const auto add = [&](int first, int count, double coverage) {
        if (n > 0 && runs[n - 1].coverage == coverage)
            runs[n - 1].count += count;
        else
            runs[n++] = {first, count, coverage};
    };
    add(a, 1, a + 1 - from);
    if (b - a > 2)
        add(a + 1, b - a - 2, 1.0);
    add(b - 1, 1, to - (b - 1));
    return n;
}

// The pixels an area in device pixels covers: runs of columns and of rows.
struct AreaCoverage
{
    explicit AreaCoverage(const QRectF &device)
        : columnRuns(coverageRuns(device.left(), device.right(), columns))
        , rowRuns(coverageRuns(device.top(), device.bottom(), rows))
    {}

    // fillCovered() and addSpan() unpack these four members by position, so their order matters.
    // Entries past the run counts are left unset.
    CoverageRun columns[3];
    CoverageRun rows[3];
    int columnRuns;
    int rowRuns;
};

// Each byte of a premultiplied pixel times a / 255, rounded.
inline quint32 byteMul(quint32 x, quint32 a)
{
    // Spreads the four bytes over 16-bit lanes so that one multiplication serves them together;
    // 255 * 255 still fits a lane. Adding the high byte and 128 before the shift divides by 255,
    // rounded: 200 * 128 = 25600, plus 100 and 128 is 25828, which shifts down to 100.
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

inline void blendPixel(quint32 &pixel, quint32 source)
{
    pixel = source + byteMul(pixel, 255 - (source >> 24));
}

inline quint32 coverageByte(double coverage)
{
    // Summed coverage may pass 1, so it is clamped first; 0.5 becomes 128.
    return quint32(std::clamp(coverage, 0.0, 1.0) * 255.0 + 0.5);
}

// Length of the overlap of [a0, a1) and [b0, b1), 0 when they are apart.
inline double overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}
} // namespace

void TrendCurveLayer::begin(const QRect &area, qreal devicePixelRatio)
{
    m_ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    m_origin = QPointF(area.left() - layerPad, area.top() - layerPad);
    const QSize size(int(std::ceil((area.width() + 2 * layerPad) * m_ratio)),
                     int(std::ceil((area.height() + 2 * layerPad) * m_ratio)));
    // Kept from paint to paint: a plot redrawn at the same size allocates
    // nothing here.
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // Set again for a reused image too, as another ratio can round to the same size.
    m_image.setDevicePixelRatio(m_ratio);
    m_image.fill(Qt::transparent);
    startPainting();
}

// Starts a paint from the last picture, moved left by columns logical pixels, with the freed strip
// at the right cleared. Returns false, with the image untouched and no painter started, when the
// geometry differs or the shift is not whole device pixels: at ratio 1.5 one column fails, two
// make 3 and pass.
bool TrendCurveLayer::beginMoved(const QRect &area, qreal devicePixelRatio, int columns)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double shift = columns * ratio;
    if (m_image.isNull() || ratio != m_ratio || shift != std::floor(shift) || columns < 0
        || QPointF(area.left() - layerPad, area.top() - layerPad) != m_origin
        || m_image.size()
               != QSize(int(std::ceil((area.width() + 2 * layerPad) * m_ratio)),
                        int(std::ceil((area.height() + 2 * layerPad) * m_ratio))))
        return false;
    const int width = m_image.width();
    const int moved = int(std::min<double>(shift, width));
    for (int y = 0; y < m_image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(m_image.scanLine(y));
        std::copy(line + moved, line + width, line);
        std::fill(line + width - moved, line + width, 0u);
    }
    startPainting();
    return true;
}

void TrendCurveLayer::startPainting()
{
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.translate(-m_origin);
    // Direct writes and m_painter share these pixels. The pointer is valid only while the image
    // keeps its buffer, so it is fetched at each start.
    m_bits = reinterpret_cast<quint32 *>(m_image.bits());
    m_stride = m_image.bytesPerLine() / 4;
    m_height = m_image.height();
    m_drawnFirst = 0;
    m_drawnEnd = m_image.width();
}

void TrendCurveLayer::redrawColumns(int first, int end)
{
    // Rounded outwards, so a device column asked for in part is cleared and drawn completely: with
    // the origin at 7 and ratio 1.5, 100 to 110 becomes 139 to 155.
    m_drawnFirst =
        std::clamp(int(std::floor((first - m_origin.x()) * m_ratio)), 0, m_image.width());
    m_drawnEnd =
        std::clamp(int(std::ceil((end - m_origin.x()) * m_ratio)), m_drawnFirst, m_image.width());
    for (int y = 0; y < m_height; ++y)
        std::fill_n(m_bits + y * m_stride + m_drawnFirst, m_drawnEnd - m_drawnFirst, 0u);
    // Gathered strokes keep to m_drawnFirst and m_drawnEnd by themselves; the clip holds strokes
    // drawn by the painter to the same columns, or they would blend again over kept pixels.
    m_painter.setClipRect(QRectF(m_origin.x() + m_drawnFirst / m_ratio, m_origin.y(),
                                 (m_drawnEnd - m_drawnFirst) / m_ratio, m_height / m_ratio));
}

void TrendCurveLayer::end(QPainter &target)
{
    // The painter must let go of the image before it is drawn from. The picture stays in m_image
    // for beginMoved().
    m_painter.end();
    target.drawImage(m_origin, m_image);
}

QRectF TrendCurveLayer::toDevice(const QRectF &area) const
{
    // Clamped edge by edge (areas are normalised): what lies outside the
    // layer comes out empty.
    const double left = std::max((area.left() - m_origin.x()) * m_ratio, double(m_drawnFirst));
    const double top = std::max((area.top() - m_origin.y()) * m_ratio, 0.0);
    const double right = std::min((area.right() - m_origin.x()) * m_ratio, double(m_drawnEnd));
    const double bottom = std::min((area.bottom() - m_origin.y()) * m_ratio, double(m_height));
    return QRectF(left, top, right - left, bottom - top);
}

QPointF TrendCurveLayer::toDevice(const QPointF &point) const
{
    return (point - m_origin) * m_ratio;
}

// Blends a rectangle at once, without gathering. A corner pixel gets the product of its row and
// column coverage: 0.5 by 0.5 gives 0.25.
void TrendCurveLayer::fillCovered(const QRectF &area, QRgb premultiplied)
{
    const QRectF device = toDevice(area);
    if (device.isEmpty())
        return;
    const AreaCoverage coverage(device);
    const auto &[columns, rows, nc, nr] = coverage;
    for (int r = 0; r < nr; ++r) {
        for (int c = 0; c < nc; ++c) {
            const quint32 source =
                byteMul(premultiplied, coverageByte(rows[r].coverage * columns[c].coverage));
            if (source == 0)
                continue;
            quint32 *line = m_bits + rows[r].first * m_stride + columns[c].first;
            if (source >= 0xff000000u) {
                for (int y = 0; y < rows[r].count; ++y, line += m_stride)
                    std::fill_n(line, columns[c].count, source);
                continue;
            }
            // Strokes of one colour leave long stretches of equal pixels
            // (nothing yet, or a neighbouring stroke's edge), so the blend
            // of the pixel before is reused where the pixel is the same.
            const quint32 keep = 255 - (source >> 24);
            // A valid pair from the start: source over a transparent pixel is source itself.
            quint32 before = 0;
            quint32 after = source;
            for (int i = 0; i < columns[c].count; ++i) {
                quint32 *pixel = line + i;
                for (int y = 0; y < rows[r].count; ++y, pixel += m_stride) {
                    if (*pixel != before) {
                        before = *pixel;
                        after = source + byteMul(before, keep);
                    }
                    *pixel = after;
                }
            }
        }
    }
}

// Needs the height set by begin() or beginMoved(). The coverage arrays are zeroed here only when
// their size changes; otherwise flushColumn() must have left them at zero. So a curve has to be
// closed with endCurve() before the next one starts, or its leftovers would show there.
void TrendCurveLayer::beginCurve(const QColor &colour)
{
    m_curveColour = qPremultiply(colour.rgba());
    const size_t needed = size_t(pendingColumns) * size_t(m_height);
    if (m_coverage.size() != needed) {
        m_coverage.assign(needed, 0.0f);
        m_segmentCoverage.assign(needed, 0.0f);
    }
    m_anyPending = false;
}

// Opens the device columns from first up to end for gathering and flushes those the curve has left
// behind. Returns false, changing nothing, when the clamped range is empty or too wide for the
// window; the caller then draws the stroke directly.
bool TrendCurveLayer::makePending(int first, int end)
{
    first = std::max(first, m_drawnFirst);
    end = std::min(end, m_drawnEnd);
    if (end <= first || end - first > pendingColumns - pendingBehind)
        return false;
    if (!m_anyPending) {
        m_firstPending = m_endPending = first;
        m_anyPending = true;
    } else if (first < m_firstPending) {
        // A stroke left of the pending columns: the curve's times stepped
        // back. What is pending is complete; gathering starts again here and
        // blends over what these columns already show.
        flushColumnsBefore(m_endPending);
        m_firstPending = m_endPending = first;
    }
    // Strokes come in ascending x, so columns this far left are complete.
    flushColumnsBefore(
        std::max(first - pendingBehind, std::max(end, m_endPending) - pendingColumns));
    // Newly opened columns start with a reversed row range, which means empty, so the first
    // touchRows() sets both ends.
    for (int column = m_endPending; column < end; ++column) {
        m_rowLow[slot(column)] = INT_MAX;
        m_rowHigh[slot(column)] = INT_MIN;
        m_pieceCount[slot(column)] = 0;
    }
    m_endPending = std::max(m_endPending, end);
    return true;
}

// Both rows are inclusive. flushColumn() neither reads nor zeroes array rows outside this range,
// so writes to the arrays must be reported here.
void TrendCurveLayer::touchRows(int column, int low, int high)
{
    const int s = slot(column);
    m_rowLow[s] = std::min(m_rowLow[s], std::max(low, 0));
    m_rowHigh[s] = std::max(m_rowHigh[s], std::min(high, m_height - 1));
}

// Gathers an upright rectangle of the curve. Spans in one pixel add up: 0.5 and 0.5 make it full,
// where blending one after the other would reach only 0.75.
void TrendCurveLayer::addSpan(const QRectF &area)
{
    const QRectF device = toDevice(area);
    if (device.isEmpty())
        return;
    const AreaCoverage coverage(device);
    const auto &[columns, rows, nc, nr] = coverage;
    if (!makePending(columns[0].first, columns[nc - 1].first + columns[nc - 1].count)) {
        fillCovered(area, qPremultiply(qUnpremultiply(m_curveColour)));
        return;
    }
    for (int c = 0; c < nc; ++c) {
        for (int column = std::max(columns[c].first, m_firstPending);
             column < columns[c].first + columns[c].count; ++column) {
            for (int r = 0; r < nr; ++r)
                addCoverage(column, rows[r].first, rows[r].first + rows[r].count,
                            float(columns[c].coverage * rows[r].coverage));
        }
    }
}

// The first maxPieces rectangles of a column are kept as row ranges, without touching single rows;
// later ones are added to the array row by row. flushColumn() sums both, so the split does not
// change the result.
void TrendCurveLayer::addCoverage(int column, int first, int end, float amount)
{
    const int s = slot(column);
    if (m_pieceCount[s] < maxPieces) {
        m_pieces[s][m_pieceCount[s]++] = {first, end, amount};
        return;
    }
    float *coverage = spanCoverage(column);
    for (int y = first; y < end; ++y)
        coverage[y] += amount;
    touchRows(column, first, end - 1);
}

// Gathers a slanted stroke given in logical pixels. Where slanted strokes overlap, the larger
// coverage counts, not the sum, since joined ends share their corner. coveredFrom and coveredTo
// are y bounds that matter only for steep strokes; an empty interval skips nothing.
void TrendCurveLayer::addSegment(const QPointF &from, const QPointF &to, double width,
                                 bool reachFrom, bool reachTo, double coveredFrom, double coveredTo)
{
    const QPointF a = toDevice(from);
    const QPointF b = toDevice(to);
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    if (length == 0.0)
        return;
    const double w = width * m_ratio;
    // Cut into rows (steep) or columns (flat): each crossing of the stroke is
    // an interval whose overlap with a pixel is that pixel's coverage. The
    // ends are cut along the rows or columns; an end that meets another
    // slanted stroke reaches a quarter of the width further, which fills
    // about as much of the corner as the bevel join of a path does.
    const bool steep = std::abs(dy) >= std::abs(dx);
    // Half the stroke's extent along a row or column, which grows with the slant: at 45 degrees
    // and w = 2 it is about 1.41.
    const double half = w / 2 * length / (steep ? std::abs(dy) : std::abs(dx));
    const double along = steep ? dy : dx;
    const double extendA = (reachFrom ? w / 4 : 0.0) * (along > 0 ? -1 : 1);
    const double extendB = (reachTo ? w / 4 : 0.0) * (along > 0 ? 1 : -1);
    const double x0 = std::min(a.x() + (steep ? 0.0 : extendA), b.x() + (steep ? 0.0 : extendB));
    const double x1 = std::max(a.x() + (steep ? 0.0 : extendA), b.x() + (steep ? 0.0 : extendB));
    const double y0 = std::min(a.y() + (steep ? extendA : 0.0), b.y() + (steep ? extendB : 0.0));
    const double y1 = std::max(a.y() + (steep ? extendA : 0.0), b.y() + (steep ? extendB : 0.0));
    // Taken without the extensions: centres are clamped to the real ends, so the part that reaches
    // further runs straight on instead of following the slope.
    const double midLow = steep ? std::min(a.y(), b.y()) : std::min(a.x(), b.x());
    const double midHigh = steep ? std::max(a.y(), b.y()) : std::max(a.x(), b.x());
    const int firstColumn = int(std::floor(steep ? x0 - half : x0));
    const int endColumn = int(std::ceil(steep ? x1 + half : x1));
    if (outsideDrawn(firstColumn, endColumn))
        return;
    if (!makePending(firstColumn, endColumn)) {
        // The painter works in logical pixels, so it gets the unscaled ends and width, and a pen
        // takes the colour unpremultiplied. What is pending stays pending.
        QPen pen(QColor::fromRgba(qUnpremultiply(m_curveColour)), width, Qt::SolidLine,
                 Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(from, to);
        return;
    }
    const int height = m_height;
    if (steep) {
        // Rows where both neighbouring vertical strokes already cover the
        // stroke's whole crossing add nothing.
        const double skipLow = (coveredFrom - m_origin.y()) * m_ratio;
        const double skipHigh = (coveredTo - m_origin.y()) * m_ratio;
        const int firstRow = std::max(int(std::floor(y0)), 0);
        const int endRow = std::min(int(std::ceil(y1)), height);
        for (int row = firstRow; row < endRow; ++row) {
            if (row >= skipLow && row + 1 <= skipHigh) {
                // Moves to the last covered row, and the loop steps past it: with bounds 10.5 and
                // 20.25, row 11 jumps to 19 and work resumes at 20.
                row = int(std::floor(skipHigh)) - 1;
                continue;
            }
            const double rowPart = overlap(row, row + 1, y0, y1);
            const double mid = std::clamp(row + 0.5, midLow, midHigh);
            const double centre = a.x() + (mid - a.y()) * dx / dy;
            const int from = std::max(int(std::floor(centre - half)), m_firstPending);
            const int to = std::min(int(std::ceil(centre + half)), m_endPending);
            for (int column = from; column < to; ++column) {
                float &value = segmentCoverage(column)[row];
                value = std::max(
                    value,
                    float(rowPart * overlap(column, column + 1, centre - half, centre + half)));
            }
        }
        // The range may be wider than the rows written in a column; untouched rows hold zero and
        // add nothing.
        for (int column = std::max(firstColumn, m_firstPending);
             column < std::min(endColumn, m_endPending); ++column)
            touchRows(column, firstRow, endRow - 1);
    } else {
        const int from = std::max(int(std::floor(x0)), m_firstPending);
        const int to = std::min(int(std::ceil(x1)), m_endPending);
        for (int column = from; column < to; ++column) {
            const double columnPart = overlap(column, column + 1, x0, x1);
            const double mid = std::clamp(column + 0.5, midLow, midHigh);
            const double centre = a.y() + (mid - a.x()) * dy / dx;
            // Unlike a span, a slanted stroke has not been clamped vertically, so its rows are
            // held inside the image here.
            const int firstRow = std::max(int(std::floor(centre - half)), 0);
            const int endRow = std::min(int(std::ceil(centre + half)), height);
            float *coverage = segmentCoverage(column);
            for (int row = firstRow; row < endRow; ++row)
                coverage[row] = std::max(
                    coverage[row],
                    float(columnPart * overlap(row, row + 1, centre - half, centre + half)));
            touchRows(column, firstRow, endRow - 1);
        }
    }
}

void TrendCurveLayer::writeRows(int column, int first, int end, quint32 source)
{
    quint32 *pixel = m_bits + first * m_stride + column;
    if (source >= 0xff000000u) {
        for (int y = first; y < end; ++y, pixel += m_stride)
            *pixel = source;
        return;
    }
    const quint32 keep = 255 - (source >> 24);
    for (int y = first; y < end; ++y, pixel += m_stride)
        *pixel = source + byteMul(*pixel, keep);
}

// Blends a gathered column into the image and empties its slot. A row's coverage is the sum of its
// spans or the largest of its slanted strokes, whichever is greater.
void TrendCurveLayer::flushColumn(int column)
{
    const int s = slot(column);
    const Piece *pieces = m_pieces[s];
    const int count = m_pieceCount[s];
    const int arrayLow = m_rowLow[s];
    const int arrayEnd = m_rowHigh[s] + 1;
    const bool anyArray = arrayLow < arrayEnd;
    if (count == 0 && !anyArray)
        return;
    // Rows between neighbouring bounds have one sum of pieces and lie wholly
    // inside or outside the rows of the arrays.
    int bounds[2 * maxPieces + 2];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        bounds[n++] = std::clamp(pieces[i].first, 0, m_height);
        bounds[n++] = std::clamp(pieces[i].end, 0, m_height);
    }
    if (anyArray) {
        bounds[n++] = arrayLow;
        bounds[n++] = arrayEnd;
    }
    // Pieces over rows 2 to 10 and 6 to 14 (ends excluded), both at 0.5, cut the column at 2, 6,
    // 10 and 14: the middle stretch sums to 1, the outer two stay at 0.5.
    std::sort(bounds, bounds + n);
    float *spans = spanCoverage(column);
    float *segments = segmentCoverage(column);
    for (int b = 0; b + 1 < n; ++b) {
        const int first = bounds[b];
        const int end = bounds[b + 1];
        if (first >= end)
            continue;
        float sum = 0.0f;
        for (int i = 0; i < count; ++i) {
            if (pieces[i].first <= first && pieces[i].end >= end)
                sum += pieces[i].amount;
        }
        if (!anyArray || end <= arrayLow || first >= arrayEnd) {
            if (const quint32 source = byteMul(m_curveColour, coverageByte(sum)))
                writeRows(column, first, end, source);
            continue;
        }
        quint32 *pixel = m_bits + first * m_stride + column;
        // Coverage is not negative, so the first row always computes its source.
        float last = -1.0f;
        quint32 source = 0;
        for (int y = first; y < end; ++y, pixel += m_stride) {
            const float value = std::max(sum + spans[y], segments[y]);
            if (value != last) {
                last = value;
                source = byteMul(m_curveColour, coverageByte(value));
            }
            if (source >= 0xff000000u)
                *pixel = source;
            else if (source)
                blendPixel(*pixel, source);
        }
    }
    // The arrays must be zero again for the next column that uses this slot, and for the next
    // curve.
    if (anyArray) {
        std::fill(spans + arrayLow, spans + arrayEnd, 0.0f);
        std::fill(segments + arrayLow, segments + arrayEnd, 0.0f);
    }
    m_pieceCount[s] = 0;
    m_rowLow[s] = INT_MAX;
    m_rowHigh[s] = INT_MIN;
}

// Flushes the pending columns left of column. If none remain, the empty window moves to column, so
// a gap in the curve is not opened column by column.
void TrendCurveLayer::flushColumnsBefore(int column)
{
    const int stop = std::min(column, m_endPending);
    for (int x = m_firstPending; x < stop; ++x)
        flushColumn(x);
    if (column >= m_endPending)
        m_firstPending = m_endPending = column;
    else
        m_firstPending = std::max(m_firstPending, column);
}

// Must run before end(): the last columns reach the image only here.
void TrendCurveLayer::endCurve()
{
    if (m_anyPending)
        flushColumnsBefore(m_endPending);
    m_anyPending = false;
}
