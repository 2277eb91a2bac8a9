/*
 * Paints what lies behind the curves in two kept layers. The backdrop holds the fill, frame, grid
 * and time labels; the axes image starts as a copy of it and adds the zero line, ticks and value
 * labels. draw() repaints a layer when its key changes and puts only the axes image on the widget,
 * so rebuilding the backdrop must also discard the axes. A background that is not opaque bypasses
 * both images.
 */
#include "trendbackdrop.h"

#include "plots/trendhistory.h"
#include "plots/trendscale.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QPen plotPen(const QColor &color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

// Whatever drawStaticParts() depends on has to be compared here; an input left out would keep an
// outdated image on screen when it changes.
bool TrendBackdrop::BackdropKey::operator==(const BackdropKey &other) const
{
    return widget == other.widget && visible == other.visible && ratio == other.ratio
           && background == other.background && plot == other.plot && showGrid == other.showGrid
           && gridLines == other.gridLines && windowMs == other.windowMs
           && endBackMs == other.endBackMs && font == other.font;
}

// The range is compared exactly, so even a tiny change of lo or hi lays the labels out again.
bool TrendBackdrop::LabelsKey::operator==(const LabelsKey &other) const
{
    return plot == other.plot && lo == other.lo && hi == other.hi && gridLines == other.gridLines
           && font == other.font;
}

const QList<TrendAxisLabels::Label> &TrendBackdrop::valueLabels(const QRect &plot,
                                                                const TrendScale &scale,
                                                                int gridLines, const QFont &font)
{
    // The result refers to the kept list, so a later call with other inputs can change it under
    // the caller.
    return m_labels.get({plot, scale.lo(), scale.hi(), gridLines, font},
                        [&](QList<TrendAxisLabels::Label> &labels) {
                            labels =
                                TrendAxisLabels::valueLabels(scale, gridLines, QFontMetrics(font));
                        });
}

void TrendBackdrop::draw(QPainter &painter, const TrendScale &scale, const QColor &background,
                         const QRect &visible, const Look &look,
                         const QList<TrendAxisLabels::Label> &valueLabels)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The kept images have no alpha channel. A translucent background is therefore painted
    // directly, in the same order, so that what lies beneath shows through.
    if (background.alpha() != 255) {
        drawStaticParts(painter, scale, background, look);
        drawAxes(painter, scale, look, valueLabels);
        return;
    }
    // Rounded up so that a partly covered last pixel is included: 101 wide at a ratio of 1.5 is
    // 151.5, hence 152.
    const QSize pixels(int(std::ceil(visible.width() * ratio)),
                       int(std::ceil(visible.height() * ratio)));
    // Painters on the kept images draw as the widget's own painter does.
    const auto begin = [&](QPainter &on, QImage &image) {
        on.begin(&image);
        on.setRenderHint(QPainter::Antialiasing, true);
        on.setFont(look.font);
        // The images cover only the visible part; this shift lets the drawing methods keep using
        // widget coordinates.
        on.translate(-visible.topLeft());
    };
    // Time enters only as the window's length and its distance from the reference now. While both
    // times advance together the key stays equal and the backdrop is reused. The value range is
    // left out on purpose, since it concerns the axes layer alone.
    const BackdropKey key{look.widget,
                          visible,
                          ratio,
                          background.rgba(),
                          scale.plot(),
                          look.showGrid,
                          look.gridLines,
                          scale.windowMs(),
                          TrendHistory::saturatingSub(scale.referenceNowMs(), scale.nowMs()),
                          look.font};
    const QImage &backdrop = m_backdrop.get(key, [&](QImage &image) {
        // Opaque and of the target's pixel format, so laying it down is a copy.
        image = QImage(pixels, QImage::Format_RGB32);
        // Set before painting begins, so that the painter works in logical coordinates on the
        // larger image.
        image.setDevicePixelRatio(ratio);
        QPainter on;
        begin(on, image);
        drawStaticParts(on, scale, background, look);
        // The axes image contains the old backdrop's pixels, and its own key mentions neither
        // background nor plot area, so it would otherwise be taken as current.
        m_axes.invalidate();
    });
    // The value labels, zero line and ticks change with the value range
    // only, which stays put over most paints.
    const QImage &axes = m_axes.get({scale.lo(), scale.hi(), look.axisWidth}, [&](QImage &image) {
        // An image of the right size is reused. Both have the same format and size, hence the same
        // byte count, which the copy below relies on.
        if (image.size() != backdrop.size())
            image = QImage(pixels, QImage::Format_RGB32);
        // Set on every rebuild, because an image of the same pixel size may have been kept from
        // another ratio.
        image.setDevicePixelRatio(ratio);
        // Copying the whole backdrop also wipes out the labels and zero line of the previous
        // range.
        std::copy_n(backdrop.constBits(), backdrop.sizeInBytes(), image.bits());
        QPainter on;
        begin(on, image);
        drawAxes(on, scale, look, valueLabels);
    });
    painter.drawImage(visible.topLeft(), axes);
}

// Everything drawn before the curves that does not depend on the value range.
void TrendBackdrop::drawStaticParts(QPainter &painter, const TrendScale &scale,
                                    const QColor &background, const Look &look)
{
    const QRect &plot = scale.plot();
    painter.fillRect(look.widget, background);
    painter.setPen(plotPen(QColor(200, 200, 200)));
    painter.drawLine(plot.left(), plot.top(), plot.right(), plot.top());
    if (look.showGrid)
        drawGrid(painter, scale, look.gridLines);
    // Drawn after the grid, so that the left and bottom lines cover any grid line falling on them.
    painter.setPen(plotPen(QColor(160, 160, 160)));
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    painter.setPen(plotPen(QColor(200, 200, 200)));
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());

    // The labels sit below the tick marks and the zero line, so drawing them
    // before those changes no pixel.
    painter.setPen(plotPen(Qt::black));
    const auto labels = TrendAxisLabels::timeLabels(scale, look.gridLines, QFontMetrics(look.font));
    for (const TrendAxisLabels::Label &label : labels)
        painter.drawText(label.box, Qt::AlignCenter, label.text);
}

void TrendBackdrop::drawGrid(QPainter &painter, const TrendScale &scale, int gridLines)
{
    const QRect &plot = scale.plot();
    const int n = TrendScale::divisions(gridLines);
    painter.setPen(plotPen(QColor(210, 210, 210)));
    for (const int i : TrendScale::drawnDivisions(n, plot.width())) {
        const int x = scale.xForFraction(double(i) / n);
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    for (const int i : TrendScale::drawnDivisions(n, plot.height())) {
        // Kept fractional, unlike the columns: a height of 100 in 3 divisions puts the first line
        // at 33.3 below the top.
        const double y = plot.top() + double(plot.height()) / n * i;
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
    }
}

void TrendBackdrop::drawAxes(QPainter &painter, const TrendScale &scale, const Look &look,
                             const QList<TrendAxisLabels::Label> &valueLabels)
{
    const QRect &plot = scale.plot();
    const int n = TrendScale::divisions(look.gridLines);
    // The axis lines are part of the static parts.
    painter.save();
    // Only a range strictly around zero gets the line; at either end it would fall on the plot's
    // edge.
    if (scale.lo() < 0 && scale.hi() > 0) {
        const int y0 = scale.yOfValue(0.0);
        QPen zeroPen = plotPen(QColor(60, 60, 60), 2);
        // Dashes are measured in pen widths, so 4 at a width of 2 makes dashes and gaps of 8
        // pixels.
        zeroPen.setDashPattern({4, 4});
        painter.setPen(zeroPen);
        painter.drawLine(plot.left(), y0, plot.right(), y0);
    }

    painter.setPen(plotPen(QColor(150, 150, 150)));
    // The same divisions and columns as in the grid, so each tick continues its grid line. Ticks
    // end 4 pixels below the plot and the time labels start at 6, which keeps them apart.
    for (const int i : TrendScale::drawnDivisions(n, plot.width())) {
        const int x = scale.xForFraction(double(i) / n);
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    }

    // The band is as wide as the widest label; a taller font than the boxes
    // still shows whole.
    const int margin = TrendScale::layoutPixels(look.margin);
    // An axis width of 60 leaves 54 for the text, measured from the margin.
    const int labelWidth = look.axisWidth - 6;
    painter.setPen(plotPen(Qt::black));
    // Only the rows come from the label's box. Its left edge and width are replaced by the band's,
    // so that numbers of different lengths line up on the right.
    for (const TrendAxisLabels::Label &label : valueLabels)
        painter.drawText(QRect(margin, label.box.top(), labelWidth, label.box.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label.text);
    painter.restore();
}
