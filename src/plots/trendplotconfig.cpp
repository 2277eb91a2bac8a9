/*
 * Moves the plot settings between the members and a JSON object. Loading overwrites a member only
 * when its key supplies a usable value, so defaults or earlier settings show through, while saving
 * writes the full set. The key names in load and toJson, and in the two marker functions, have to
 * stay in step or a setting is lost between saving and loading.
 */
#include "trendplotconfig.h"

#include "layout/configvalues.h"
#include "plots/trendhistory.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

using namespace ConfigValues;

void TrendPlotConfig::load(const QJsonObject &config)
{
    readInt(config, "timeWindowMs"_L1, timeWindowMs);
    readInt(config, "margin"_L1, margin);
    readBool(config, "autoscale"_L1, autoscale);
    readDouble(config, "yMin"_L1, yMin);
    readDouble(config, "yMax"_L1, yMax);
    readBool(config, "showGrid"_L1, showGrid);
    readInt(config, "gridLines"_L1, gridLines);
    readInt(config, "leftAxis"_L1, leftAxis);
    readInt(config, "bottomPad"_L1, bottomPad);

    // Accepts a number as well as a boolean: 0 means off, any other number on.
    const QJsonValue hold = config.value("sampleAndHold"_L1);
    if (hold.isBool())
        sampleAndHold = hold.toBool();
    else if (hold.isDouble())
        sampleAndHold = hold.toDouble() != 0.0;

    const auto it = config.constFind("markers"_L1);
    if (it != config.constEnd()) {
        // A present key replaces the markers, so loading twice does not double them.
        markers.clear();
        const QJsonArray array = it->toArray();
        for (const QJsonValue &element : array)
            markers.append(markerFromJson(element));
    }
}

QJsonObject TrendPlotConfig::toJson() const
{
    QJsonArray markerArray;
    for (const Marker &marker : markers)
        markerArray.append(markerToJson(marker));
    return QJsonObject{
        {u"timeWindowMs"_s, timeWindowMs},
        {u"margin"_s, margin},
        {u"autoscale"_s, autoscale},
        {u"yMin"_s, yMin},
        {u"yMax"_s, yMax},
        {u"showGrid"_s, showGrid},
        {u"gridLines"_s, gridLines},
        {u"leftAxis"_s, leftAxis},
        {u"bottomPad"_s, bottomPad},
        {u"sampleAndHold"_s, sampleAndHold},
        {u"markers"_s, markerArray},
    };
}

TrendPlotConfig::Marker TrendPlotConfig::markerFromJson(const QJsonValue &value)
{
    Marker marker;
    const QJsonObject object = value.toObject();
    // Any kind other than "screen", including a missing one, becomes a data marker.
    marker.kind = object.value("kind"_L1).toString() == "screen"_L1 ? Marker::Screen : Marker::Data;
    // JSON numbers are read as doubles, so the time is truncated and clamped: 1500.9 becomes 1500.
    marker.tMs = TrendHistory::truncToMs(object.value("t"_L1).toDouble());
    marker.xFrac = object.value("xFrac"_L1).toDouble();
    marker.label = object.value("label"_L1).toString();
    return marker;
}

QJsonObject TrendPlotConfig::markerToJson(const Marker &marker)
{
    // The id is left out, so a marker read back starts with id 0.
    return QJsonObject{
        {u"kind"_s, marker.kind == Marker::Screen ? u"screen"_s : u"data"_s},
        {u"t"_s, marker.tMs},
        {u"xFrac"_s, marker.xFrac},
        {u"label"_s, marker.label},
    };
}
