#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The settings of a trend plot that travel in the layout file's "config"
// object, with the tolerant reading every widget applies: a key that is
// missing or of the wrong JSON type keeps the current value.
struct TrendPlotConfig
{
    // A vertical marker: a screen marker stays at a fixed fraction of the plot
    // width, a data marker is pinned to a recording time.
    struct Marker
    {
        enum Kind { Data = 0, Screen = 1 };
        int kind = Data;
        qint64 tMs = 0;
        double xFrac = 0.0;
        QString label;
        // Tells markers of one plot apart while it runs, so that an editor
        // opened for one never writes into another; not saved.
        quint64 id = 0;

        // Equal in what is saved.
        bool operator==(const Marker &other) const
        {
            return kind == other.kind && tMs == other.tMs && xFrac == other.xFrac
                   && label == other.label;
        }
    };

    int gridLines = 5;
    bool showGrid = true;
    int leftAxis = 40;
    int bottomPad = 20;
    int margin = 6;
    int timeWindowMs = 10000;
    bool autoscale = true;
    double yMin = -1.0;
    double yMax = 1.0;
    bool sampleAndHold = true;
    QList<Marker> markers;

    void load(const QJsonObject &config);
    QJsonObject toJson() const;

    static Marker markerFromJson(const QJsonValue &value);
    static QJsonObject markerToJson(const Marker &marker);
};
