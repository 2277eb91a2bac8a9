#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// One line of a recording as a full record: its time, every value known at
// that line (carried from earlier lines), and the events the line itself
// raises. Recording::frame() builds one on demand; the recording itself is
// stored far more compactly.
struct PlaybackFrame
{
    double timeSec = 0.0;
    QMap<QString, double> values;          // every value known at this line (carried)
    QList<QPair<QString, QString>> states; // (group id, state id) in line order
    QStringList errors;
    QStringList messages;
};
