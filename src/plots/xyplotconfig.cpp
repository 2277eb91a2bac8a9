/*
 * Moves the settings of an X/Y plot between the struct and a JSON object, and compares two sets of
 * them. Loading works key by key on top of the values already held, and looks up the same keys
 * that toJson writes.
 */
#include "xyplotconfig.h"

#include "layout/configvalues.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

using namespace ConfigValues;

void XYPlotConfig::load(const QJsonObject &config)
{
    readString(config, "xSignal"_L1, xSignal);
    readString(config, "ySignal"_L1, ySignal);
    readBool(config, "autoScaleX"_L1, autoScaleX);
    readBool(config, "autoScaleY"_L1, autoScaleY);
    readFinite(config, "xMin"_L1, xMin);
    readFinite(config, "xMax"_L1, xMax);
    readFinite(config, "yMin"_L1, yMin);
    readFinite(config, "yMax"_L1, yMax);

    // A fraction keeps the current value; a whole number of any size is
    // brought into the range the ring can hold (the ring needs one slot).
    const QJsonValue points = config.value("maxPoints"_L1);
    const double count = points.toDouble();
    if (points.isDouble() && std::isfinite(count) && count == std::trunc(count))
        maxPoints = int(std::clamp(count, 1.0, double(XYPoints::maxCapacity)));

    readBool(config, "drawLines"_L1, drawLines);
    readBool(config, "showGrid"_L1, showGrid);
}

QJsonObject XYPlotConfig::toJson() const
{
    return QJsonObject{
        {u"xSignal"_s, xSignal},
        {u"ySignal"_s, ySignal},
        {u"autoScaleX"_s, autoScaleX},
        {u"autoScaleY"_s, autoScaleY},
        {u"xMin"_s, xMin},
        {u"xMax"_s, xMax},
        {u"yMin"_s, yMin},
        {u"yMax"_s, yMax},
        {u"maxPoints"_s, maxPoints},
        {u"drawLines"_s, drawLines},
        {u"showGrid"_s, showGrid},
    };
}

bool XYPlotConfig::operator==(const XYPlotConfig &other) const
{
    // Bounds compare exactly, so a NaN bound makes a config unequal even to itself.
    return xSignal == other.xSignal && ySignal == other.ySignal && autoScaleX == other.autoScaleX
           && autoScaleY == other.autoScaleY && xMin == other.xMin && xMax == other.xMax
           && yMin == other.yMin && yMax == other.yMax && maxPoints == other.maxPoints
           && drawLines == other.drawLines && showGrid == other.showGrid;
}
