#pragma once

#include "plots/xypoints.h"

#include <QJsonObject>
#include <QString>

// The settings of an X/Y plot that travel in the layout file's "config"
// object. Reading is tolerant: a key that is missing or of another JSON type
// keeps the current value. Values that would make the plot unsafe are
// brought into range instead: "maxPoints" into 1 .. XYPoints::maxCapacity,
// and a range bound is taken only when it is a finite number.
struct XYPlotConfig
{
    QString xSignal;
    QString ySignal;
    bool autoScaleX = true;
    bool autoScaleY = true;
    double xMin = -1.0;
    double xMax = 1.0;
    double yMin = -1.0;
    double yMax = 1.0;
    int maxPoints = XYPoints::defaultCapacity;
    // "Connect points": a thin line through consecutive points, fading with them.
    bool drawLines = false;
    bool showGrid = true;

    void load(const QJsonObject &config);
    QJsonObject toJson() const;

    bool operator==(const XYPlotConfig &other) const;
};
