#pragma once

#include <QColor>
#include <QImage>
#include <QList>

#include <utility>
#include <vector>

class QPainter;
class XYPoints;
class XYScale;

// Draws the points of an X/Y plot oldest first: a dot of radius 1 whose
// alpha fades from transparent for the oldest towards opaque, the newest an
// opaque dot of radius 3, and with "Connect points" a one-pixel line from
// each point to the next, as faded as its newer end, under the dots.
//
// Literal draws each line and dot through QPainter. It is the reference,
// and far too slow for a full ring: about 7 us per antialiased dot, so 15 ms
// for the default 2,000 points and 1.5 s for 200,000. Fast draws the same
// picture by hand and lays it over the plot in one drawImage:
// - every dot is centred on a pixel, so its coverage is one small mask,
//   rendered once by QPainter and blended per point;
// - lines are stepped pixel by pixel with their coverage split between the
//   two nearest pixels, as the toolkit's own thin antialiased lines are;
// - everything has one colour, so laying it over a transparent layer in
//   order ("over" is associative) changes only the layer's alpha: a layer of
//   one byte per pixel holds the picture, small enough to stay in cache
//   while 200,000 dots land on it in no order, and is coloured in one pass.
// Fast needs a painter on whole device pixels (a device pixel ratio of 1 and
// no scaling) and a plot area of at most 4096 x 4096 pixels; otherwise it
// draws as Literal does.
class XYPointPainter
{
public:
    enum class Detail { Fast, Literal };

    static QColor color() { return QColor(40, 140, 160); }
    // Alpha of point i of n, oldest first.
    static int fadedAlpha(qsizetype i, qsizetype n);

    void draw(QPainter &painter, const XYScale &scale, const XYPoints &points, bool lines,
              Detail detail = Detail::Fast);

private:
    struct MaskPixel
    {
        int dx;
        int dy;
        int coverage; // 1 .. 255
    };

    static void drawLiteral(QPainter &painter, const XYScale &scale, const XYPoints &points,
                            bool lines);
    void drawFast(QPainter &painter, const XYScale &scale, const XYPoints &points, bool lines);
    void blendLine(int x0, int y0, int x1, int y1, int alpha);
    // mask: offsets in the layer from the dot's centre pixel, with coverage.
    void blendDot(int x, int y, const std::vector<std::pair<qsizetype, uint>> &mask, int alpha);
    void blend(int x, int y, int alpha);
    static QList<MaskPixel> dotMask(qreal radius);

    // The alpha of the picture, one byte per pixel, row by row.
    std::vector<uchar> m_alpha;
    int m_width = 0;
    int m_height = 0;
    // Where the layer's pixel (0, 0) lies on the plot.
    int m_originX = 0;
    int m_originY = 0;
    // The coloured picture, reused from paint to paint.
    QImage m_layer;
    QList<MaskPixel> m_oldDot;
    QList<MaskPixel> m_newestDot;
    // The point colour premultiplied by each alpha.
    uint m_source[256] = {};
};
