#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>

#include <vector>

// A transparent layer the curves of one paint are drawn into and then laid
// over the plot in one blit; the next paint may start from it, moved along
// by whole columns, and draw only some columns again. Axis-parallel strokes are written into its
// pixels directly with the coverage antialiasing gives them: that touches each
// covered pixel once, where the raster engine would build and scan an outline
// per stroke and blend every row of it as a separate span.
class TrendCurveLayer
{
public:
    // Starts a transparent layer over area (logical pixels of the target,
    // grown by a few pixels for the pen) at the target's device pixel ratio.
    void begin(const QRect &area, qreal devicePixelRatio);
    // Starts over the layer of the last paint instead, its pixels moved left
    // by columns logical pixels: what moves out is dropped, what moves in is
    // transparent. False, with nothing begun, when that layer does not fit:
    // another area or pixel ratio, or a ratio that does not move whole
    // device pixels.
    bool beginMoved(const QRect &area, qreal devicePixelRatio, int columns);
    // Clears the logical columns first .. end - 1 of the target and limits
    // what is drawn from now on to them, until the next call or end(); a
    // stroke outside them changes nothing. Pixels are covered exactly as
    // without the limit, so a layer redrawn in parts equals one drawn whole.
    void redrawColumns(int first, int end);
    // Lays the layer over the target and ends it.
    void end(QPainter &target);

    // An antialiased painter on the layer, in the target's logical
    // coordinates, for the strokes that are not axis-parallel.
    QPainter &painter() { return m_painter; }

    // Blends an axis-parallel rectangle (logical coordinates) in a colour
    // (premultiplied, as qPremultiply gives it), each pixel by the fraction
    // of it that the rectangle covers.
    void fillCovered(const QRectF &area, QRgb premultiplied);

    // The strokes of one curve whose pixels are gathered before they are
    // blended, so that each is blended once: vertical strokes (addSpan) and
    // short slanted ones (addSegment, flat ends), added in ascending x between
    // beginCurve and endCurve. Where vertical strokes of neighbouring columns
    // share a pixel their coverage adds up (to full at most), as in the outline
    // of one stroked path; a slanted stroke raises a pixel to its own
    // coverage where that is more.
    void beginCurve(const QColor &colour);
    void addSpan(const QRectF &area);
    // reachFrom / reachTo: that end meets another slanted stroke, not a
    // vertical one. Between coveredFrom and coveredTo (logical y) vertical
    // strokes on both sides already cover the stroke; empty when from >= to.
    void addSegment(const QPointF &from, const QPointF &to, double width, bool reachFrom,
                    bool reachTo, double coveredFrom = 0, double coveredTo = 0);
    void endCurve();

private:
    static constexpr int pendingColumns = 16;
    // Columns kept pending to the left of the newest stroke, for slanted
    // strokes that reach back past the vertical ones.
    static constexpr int pendingBehind = 2;

    void startPainting();
    QRectF toDevice(const QRectF &area) const;
    QPointF toDevice(const QPointF &point) const;
    // Makes the device columns first .. end - 1 pending, blending the columns
    // that no later stroke can reach. False when they cannot all be pending.
    bool makePending(int first, int end);
    void flushColumnsBefore(int column);
    float *spanCoverage(int column)
    {
        return m_coverage.data() + size_t(slot(column)) * size_t(m_height);
    }
    float *segmentCoverage(int column)
    {
        return m_segmentCoverage.data() + size_t(slot(column)) * size_t(m_height);
    }
    static int slot(int column) { return column % pendingColumns; }
    void touchRows(int column, int low, int high);
    void addCoverage(int column, int first, int end, float amount);
    void flushColumn(int column);
    // Writes the device rows first .. end - 1 of a column with one source.
    void writeRows(int column, int first, int end, quint32 source);

    // The device columns drawing is limited to (redrawColumns).
    bool outsideDrawn(int first, int end) const
    {
        return end <= m_drawnFirst || first >= m_drawnEnd;
    }

    QImage m_image;
    QPainter m_painter;
    int m_drawnFirst = 0;
    int m_drawnEnd = 0;
    QPointF m_origin;
    qreal m_ratio = 1.0;

    // Coverage gathered for the pending columns m_firstPending .. m_endPending
    // - 1 (at most pendingColumns), one value per row of m_image per column:
    // summed from vertical strokes, the maximum of slanted ones.
    // Vertical strokes are kept as pieces of rows with one coverage each,
    // so a column is summed per piece, not per pixel; pieces beyond
    // maxPieces go into m_coverage row by row. m_rowLow / m_rowHigh bound
    // the rows where the two arrays may hold anything.
    struct Piece
    {
        int first;
        int end;
        float amount;
    };
    static constexpr int maxPieces = 8;
    std::vector<float> m_coverage;
    std::vector<float> m_segmentCoverage;
    Piece m_pieces[pendingColumns][maxPieces] = {};
    int m_pieceCount[pendingColumns] = {};
    int m_rowLow[pendingColumns] = {};
    int m_rowHigh[pendingColumns] = {};
    // Of m_image while a layer is begun.
    quint32 *m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_height = 0;
    int m_firstPending = 0;
    int m_endPending = 0;
    bool m_anyPending = false;
    quint32 m_curveColour = 0;
};
