#include "xypointpainter.h"

#include "plots/xypoints.h"
#include "plots/xyscale.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr qreal oldRadius = 1;
constexpr qreal newestRadius = 3;
// Room around the plot area for the newest dot and its antialiased rim.
constexpr int layerMargin = 5;
// Pixels of the largest plot area drawn through the layer: 4096 x 4096.
constexpr qint64 largestLayer = qint64(1) << 24;

// The middle of the pixel a point maps to: a dot drawn around it is centred
// on that pixel, and a one-pixel line through it covers one pixel, not
// halves of two.
QPointF pixelCentre(const XYScale &scale, const QPointF &point)
{
    return QPointF(scale.xOf(point.x()) + 0.5, scale.yOf(point.y()) + 0.5);
}

// v x f / 255, rounded, for bytes.
inline uint byteMul(uint v, uint f)
{
    const uint t = v * f + 128;
    return (t + (t >> 8)) >> 8;
}

// All four channels of a premultiplied pixel times f / 255, two at a time.
inline uint pixelMul(uint pixel, uint f)
{
    uint t = (pixel & 0xff00ff) * f;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint u = ((pixel >> 8) & 0xff00ff) * f;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return u | t;
}
// The alphas of points 0, 1, 2 ... of n in turn, equal to fadedAlpha's,
// without a division per point.
class FadeSteps
{
public:
    explicit FadeSteps(qsizetype n)
        : m_divisor(std::max<qint64>(n - 1, 1))
    {}
    int next()
    {
        const int alpha = m_alpha;
        m_rest += 255;
        while (m_rest >= m_divisor) {
            m_rest -= m_divisor;
            ++m_alpha;
        }
        return alpha;
    }

private:
    qint64 m_divisor;
    qint64 m_rest = 0;
    int m_alpha = 0;
};
} // namespace

int XYPointPainter::fadedAlpha(qsizetype i, qsizetype n)
{
    return int(255 * qint64(i) / std::max<qint64>(n - 1, 1));
}

void XYPointPainter::draw(QPainter &painter, const XYScale &scale, const XYPoints &points,
                          bool lines, Detail detail)
{
    if (points.isEmpty())
        return;
    const QPaintDevice *device = painter.device();
    const bool wholePixels = device && device->devicePixelRatio() == 1.0
                             && painter.deviceTransform().type() <= QTransform::TxTranslate;
    // The layer covers the whole plot area; a plot that a layout file made
    // huge is drawn literally, so memory stays bounded by what is shown.
    const QRect &plot = scale.plot();
    const bool layerFits = qint64(plot.width()) * plot.height() <= largestLayer;
    if (detail == Detail::Fast && wholePixels && layerFits)
        drawFast(painter, scale, points, lines);
    else
        drawLiteral(painter, scale, points, lines);
}

void XYPointPainter::drawLiteral(QPainter &painter, const XYScale &scale, const XYPoints &points,
                                 bool lines)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qsizetype n = points.size();
    QColor color = XYPointPainter::color();
    if (lines) {
        painter.setBrush(Qt::NoBrush);
        QPointF from = pixelCentre(scale, points.at(0));
        for (qsizetype i = 1; i < n; ++i) {
            const QPointF to = pixelCentre(scale, points.at(i));
            color.setAlpha(fadedAlpha(i, n));
            painter.setPen(QPen(color, 1));
            painter.drawLine(QLineF(from, to));
            from = to;
        }
    }
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < n; ++i) {
        const bool newest = i == n - 1;
        color.setAlpha(newest ? 255 : fadedAlpha(i, n));
        painter.setBrush(color);
        const qreal radius = newest ? newestRadius : oldRadius;
        painter.drawEllipse(pixelCentre(scale, points.at(i)), radius, radius);
    }
    painter.restore();
}

QList<XYPointPainter::MaskPixel> XYPointPainter::dotMask(qreal radius)
{
    const int half = int(radius) + 2;
    QImage image(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(half + 0.5, half + 0.5), radius, radius);
    painter.end();
    QList<MaskPixel> mask;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int coverage = qAlpha(image.pixel(x, y));
            if (coverage > 0)
                mask.append({x - half, y - half, coverage});
        }
    }
    return mask;
}

void XYPointPainter::drawFast(QPainter &painter, const XYScale &scale, const XYPoints &points,
                              bool lines)
{
    if (m_oldDot.isEmpty()) {
        m_oldDot = dotMask(oldRadius);
        m_newestDot = dotMask(newestRadius);
        const uint rgb = color().rgba();
        for (uint alpha = 0; alpha < 256; ++alpha)
            m_source[alpha] = pixelMul(rgb, alpha);
    }
    const QRect area = scale.plot().adjusted(-layerMargin, -layerMargin, layerMargin, layerMargin);
    m_width = area.width();
    m_height = area.height();
    m_originX = area.left();
    m_originY = area.top();
    m_alpha.assign(size_t(m_width) * size_t(m_height), 0);

    const qsizetype n = points.size();
    int minX = scale.plot().right();
    int maxX = scale.plot().left();
    int minY = scale.plot().bottom();
    int maxY = scale.plot().top();
    const auto reach = [&](int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    if (lines) {
        FadeSteps fade(n);
        fade.next();
        int fromX = scale.xOf(points.at(0).x());
        int fromY = scale.yOf(points.at(0).y());
        for (qsizetype i = 1; i < n; ++i) {
            const QPointF &point = points.at(i);
            const int toX = scale.xOf(point.x());
            const int toY = scale.yOf(point.y());
            blendLine(fromX, fromY, toX, toY, fade.next());
            reach(toX, toY);
            fromX = toX;
            fromY = toY;
        }
    }
    const auto offsetsOf = [this](const QList<MaskPixel> &mask) {
        std::vector<std::pair<qsizetype, uint>> offsets;
        for (const MaskPixel &pixel : mask)
            offsets.emplace_back(qsizetype(pixel.dy) * m_width + pixel.dx, uint(pixel.coverage));
        return offsets;
    };
    const auto oldDot = offsetsOf(m_oldDot);
    FadeSteps fade(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF &point = points.at(i);
        const int x = scale.xOf(point.x());
        const int y = scale.yOf(point.y());
        blendDot(x, y, oldDot, fade.next());
        reach(x, y);
    }
    const QPointF &newest = points.newest();
    const int x = scale.xOf(newest.x());
    const int y = scale.yOf(newest.y());
    blendDot(x, y, offsetsOf(m_newestDot), 255);
    reach(x, y);

    // Colour only what was drawn on, with the rim of the dots and lines.
    const QRect touched =
        QRect(QPoint(minX, minY), QPoint(maxX, maxY)).adjusted(-4, -4, 4, 4) & area;
    if (m_layer.width() < touched.width() || m_layer.height() < touched.height())
        m_layer = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Most of the layer is untouched: cleared in bulk, and its zero bytes
    // skipped eight at a time.
    const int columns = touched.width();
    for (int row = 0; row < touched.height(); ++row) {
        const uchar *alpha = m_alpha.data()
                             + size_t(touched.top() - m_originY + row) * size_t(m_width)
                             + size_t(touched.left() - m_originX);
        auto *pixel = reinterpret_cast<uint *>(m_layer.scanLine(row));
        std::memset(pixel, 0, size_t(columns) * sizeof(uint));
        int column = 0;
        for (; column + 8 <= columns; column += 8) {
            quint64 eight;
            std::memcpy(&eight, alpha + column, sizeof eight);
            if (eight == 0)
                continue;
            for (int k = column; k < column + 8; ++k)
                pixel[k] = m_source[alpha[k]];
        }
        for (; column < columns; ++column)
            pixel[column] = m_source[alpha[column]];
    }
    painter.drawImage(touched.topLeft(), m_layer, QRect(QPoint(0, 0), touched.size()));
}

void XYPointPainter::blendDot(int x, int y, const std::vector<std::pair<qsizetype, uint>> &mask,
                              int alpha)
{
    if (alpha <= 0)
        return;
    uchar *centre = m_alpha.data() + qsizetype(y - m_originY) * m_width + (x - m_originX);
    for (const auto &[offset, coverage] : mask) {
        uchar &pixel = centre[offset];
        const uint a = byteMul(coverage, uint(alpha));
        pixel = uchar(a + byteMul(pixel, 255 - a));
    }
}

// Steps along the longer axis one pixel at a time, from the first end to the
// second inclusive, and splits each step's coverage between the two pixels
// nearest to the line on the other axis. Like the toolkit's thin lines, each
// step takes the line at the pixel's edge towards lower coordinates, half a
// pixel before its centre.
void XYPointPainter::blendLine(int x0, int y0, int x1, int y1, int alpha)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0) {
        blend(x0, y0, alpha);
        return;
    }
    // Position on the other axis in 1/65536 pixel from the start pixel,
    // advanced per step.
    const qint64 slope = qint64(alongX ? dy : dx) * 65536 / steps;
    const int stepX = alongX ? (dx > 0 ? 1 : -1) : 0;
    const int stepY = alongX ? 0 : (dy > 0 ? 1 : -1);
    const bool forward = (alongX ? dx : dy) > 0;
    qint64 across = forward ? -slope / 2 : slope / 2;
    for (int s = 0; s <= steps; ++s, across += slope) {
        const int whole = int(across >> 16); // floor, also below zero
        const int far = int(byteMul(uint((across >> 8) & 255), uint(alpha)));
        const int nearAlpha = alpha - far;
        const int x = x0 + s * stepX;
        const int y = y0 + s * stepY;
        if (alongX) {
            blend(x, y + whole, nearAlpha);
            blend(x, y + whole + 1, far);
        } else {
            blend(x + whole, y, nearAlpha);
            blend(x + whole + 1, y, far);
        }
    }
}

// Lays the point colour at the given alpha over one layer pixel. Every
// pixel a dot or line touches lies on the layer: points map onto the plot
// area, and the layer reaches beyond it by more than a dot's radius.
void XYPointPainter::blend(int x, int y, int alpha)
{
    if (alpha <= 0)
        return;
    x -= m_originX;
    y -= m_originY;
    Q_ASSERT(x >= 0 && y >= 0 && x < m_width && y < m_height);
    uchar &pixel = m_alpha[size_t(y) * size_t(m_width) + size_t(x)];
    pixel = uchar(uint(alpha) + byteMul(pixel, uint(255 - alpha)));
}
