#pragma once

#include "widgets/plots/trendhistory.h"

class QPainter;
class QPen;
class TrendScale;

// Strokes trend curves. Detailed drawing follows every sample as one path
// (or one stroke per step); it is kept as the reference the fast drawing is
// measured and compared against. Fast drawing strokes the column-reduced
// geometry as separate short lines, which the raster engine fills directly
// instead of building one long outline with joins.
class TrendCurvePainter
{
public:
    enum class Detail { Fast, EverySample };

    static void drawLinear(QPainter &painter, const TrendHistory::Buffer &buffer, const TrendScale &scale,
                           Detail detail = Detail::Fast);
    static void drawStep(QPainter &painter, const TrendHistory::Buffer &buffer, const TrendScale &scale,
                         Detail detail = Detail::Fast);
};
