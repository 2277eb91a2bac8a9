#pragma once

#include "widgets/dashboardwidget.h"
#include "widgets/plots/trendaxislabels.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

class QPainter;
class TrendScale;

// What a trend plot draws under its curves: the background, the border,
// the grid, the axis lines, the time labels (one kept image, made again
// when the plot's size or settings change) and over them the value labels,
// the zero line and the ticks (a second image, made again when the value
// range changes). Both cover only the part of the widget being painted.
// The value labels themselves are kept too: laying them out is the dearest
// part of a paint.
class TrendBackdrop
{
public:
    // The settings the drawing depends on besides the scale.
    struct Look
    {
        QRect widget; // the widget's rectangle
        QFont font;
        bool showGrid = true;
        int gridLines = 5;
        int margin = 6;     // layout pixels
        int axisWidth = 40; // the axis band, widened for its labels
    };

    // The value labels of a plot area and range, kept while they stay.
    const QList<TrendAxisLabels::Label> &valueLabels(const QRect &plot, const TrendScale &scale,
                                                     int gridLines, const QFont &font);
    // Draws the backdrop over visible. A translucent background is drawn
    // afresh each time, over what lies below.
    void draw(QPainter &painter, const TrendScale &scale, const QColor &background,
              const QRect &visible, const Look &look,
              const QList<TrendAxisLabels::Label> &valueLabels);

private:
    static void drawStaticParts(QPainter &painter, const TrendScale &scale,
                                const QColor &background, const Look &look);
    static void drawGrid(QPainter &painter, const TrendScale &scale, int gridLines);
    static void drawAxes(QPainter &painter, const TrendScale &scale, const Look &look,
                         const QList<TrendAxisLabels::Label> &valueLabels);

    struct BackdropKey
    {
        QRect widget;
        QRect visible;
        qreal ratio = 0;
        QRgb background = 0;
        QRect plot;
        bool showGrid = false;
        int gridLines = 0;
        qint64 windowMs = 0;
        qint64 endBackMs = 0; // the labels count back from a later moment
        QFont font;
        bool operator==(const BackdropKey &other) const;
    };
    struct AxesKey
    {
        double lo = 0;
        double hi = 0;
        int axisWidth = 0;
        bool operator==(const AxesKey &other) const
        {
            return lo == other.lo && hi == other.hi && axisWidth == other.axisWidth;
        }
    };
    struct LabelsKey
    {
        QRect plot;
        double lo = 0;
        double hi = 0;
        int gridLines = 0;
        QFont font;
        bool operator==(const LabelsKey &other) const;
    };
    DashboardWidget::Kept<BackdropKey> m_backdrop;
    // Drawn over a copy of the backdrop: made again with it.
    DashboardWidget::Kept<AxesKey> m_axes;
    DashboardWidget::Kept<LabelsKey, QList<TrendAxisLabels::Label>> m_labels;
};
