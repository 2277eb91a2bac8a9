#pragma once

// The export cases of the fixture folders, shared by the core tests and the
// command-line tests so that both hold the same files to the same bytes.
// Each folder holds recording.rec, perhaps dashboard_signals.def, and one
// expected table per case.

#include <QList>
#include <QString>
#include <QStringList>

struct SignalsExportCase
{
    QString name;
    QString folder;
    QString expected;    // file in the folder
    QStringList columns; // empty: every signal of the recording, ascending
    double rateHz = 0.0;
    bool mapped = false;
    bool definitions = false; // read the folder's dashboard_signals.def
};

struct EventsExportCase
{
    QString name;
    QString folder;
    QString expected;
    bool definitions = false;
};

inline QString exportFixture(const QString &folder, const QString &file)
{
    return QStringLiteral(POLAXIS_SOURCE_DIR "/tests/export/fixtures/") + folder + u'/' + file;
}

inline QList<SignalsExportCase> signalsExportCases()
{
    using namespace Qt::StringLiterals;
    const QStringList ab{u"a"_s, u"b"_s};
    return {
        {u"native"_s, u"three-frames"_s, u"native.csv"_s, ab, 0.0, false, false},
        {u"2 Hz"_s, u"three-frames"_s, u"2hz.csv"_s, ab, 2.0, false, false},
        {u"3 Hz"_s, u"three-frames"_s, u"3hz.csv"_s, ab, 3.0, false, false},
        {u"10 Hz, accumulated steps"_s, u"three-frames"_s, u"10hz.csv"_s, ab, 10.0, false, false},
        {u"chosen column order"_s,
         u"three-frames"_s,
         u"b-before-a.csv"_s,
         {u"b"_s, u"a"_s},
         0.0,
         false,
         false},
        {u"every signal"_s, u"three-frames"_s, u"native.csv"_s, {}, 0.0, false, false},
        {u"mapped"_s, u"mapped"_s, u"mapped.csv"_s, {}, 0.0, true, true},
        {u"mapped at 4 Hz"_s,
         u"mapped"_s,
         u"mapped-4hz.csv"_s,
         {u"front"_s, u"coolant"_s},
         4.0,
         true,
         true},
        {u"raw with definitions"_s, u"mapped"_s, u"raw.csv"_s, {}, 0.0, false, true},
        {u"mapped without definitions"_s, u"mapped"_s, u"raw.csv"_s, {}, 0.0, true, false},
        {u"times going back, native"_s,
         u"hand-made"_s,
         u"native.csv"_s,
         {u"a"_s},
         0.0,
         false,
         true},
        {u"times going back, 1 Hz"_s, u"hand-made"_s, u"1hz.csv"_s, {u"a"_s}, 1.0, false, true},
    };
}

inline QList<EventsExportCase> eventsExportCases()
{
    using namespace Qt::StringLiterals;
    return {
        {u"recorded run"_s, u"recorded-run"_s, u"events.csv"_s, true},
        {u"no definitions"_s, u"recorded-run"_s, u"events-without-definitions.csv"_s, false},
        {u"hand-made lines"_s, u"hand-made"_s, u"events.csv"_s, true},
        {u"values only"_s, u"three-frames"_s, u"events.csv"_s, false},
    };
}
