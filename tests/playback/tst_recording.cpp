/*
 * Checks Recording, the cursors that read it and the builder that fills it. Data goes into a
 * RecordingBuilder frame by frame: addFrame() starts a frame, and the values and events that
 * follow belong to it until finish() hands out the Recording. The largest test keeps a plain map
 * of carried values beside the builder and compares every way of reading with it. The smaller ones
 * fix the order of events, the search by time, the answers for indices out of range, and who keeps
 * the data alive.
 */
#include "recordingdump.h"

#include "playback/recordingbuilder.h"
#include "playback/recordingsnapshotcursor.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Compares the bits of the values, not the numbers. With == a NaN would differ from itself, and
// -0.0 would pass for 0.0, so a storage that lost the sign would go unnoticed.
bool sameValues(const QMap<QString, double> &a, const QMap<QString, double> &b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const double other = b.value(it.key());
        if (std::memcmp(&it.value(), &other, sizeof other) != 0)
            return false;
    }
    return true;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT

private slots:
    void valuesAgreeWithCarriedMaps();
    void eventsInFrameOrder();
    void firstFrameAtOrAfter_data();
    void firstFrameAtOrAfter();
    void emptyAndOutOfRange();
    void copiesShareAndOutliveTheBuilder();
};

// The compact storage, and the cursors over it, against the plain model: a
// QMap carried frame by frame. The random recording mixes lines that set
// nothing, repeat the carried value, set a name twice, and use -0 and NaN.
void TestRecording::valuesAgreeWithCarriedMaps()
{
    // The fixed seed gives the same recording and the same jumps in each run, so a failing frame
    // number can be looked up again.
    QRandomGenerator random(20250317);
    const QStringList names{u"rpm"_s, u"temp"_s, u"a"_s, u"B"_s, u"z_late"_s, u"\u00e9"_s};
    const QList<double> specials{0.0, -0.0, 1.0, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};

    RecordingBuilder builder;
    QList<QMap<QString, double>> reference;
    QMap<QString, double> carried;
    for (int frame = 0; frame < 5000; ++frame) {
        builder.addFrame(frame * 0.01);
        // Frames 2000 to 2999 set every early signal, as a device that
        // sends all its values on every line does: long runs of changes.
        if (frame >= 2000 && frame < 3000) {
            // Sets the names except the last one. The value frame + i differs from that of the
            // frame before, so each of these signals changes on nearly every frame; on multiples
            // of 97, such as 2037, all of them repeat the carried value instead.
            for (qsizetype i = 0; i + 1 < names.size(); ++i) {
                const double value = frame % 97 == 0 ? carried.value(names[i]) : frame + i;
                builder.setValue(names[i], value);
                carried.insert(names[i], value);
            }
            reference.append(carried);
            continue;
        }
        // About a quarter of the frames set nothing; the others make one to four assignments, as
        // the upper bound is exclusive.
        const int assignments = random.bounded(4) == 0 ? 0 : random.bounded(1, 5);
        for (int i = 0; i < assignments; ++i) {
            // The last name only appears late, so early frames lack it.
            const int count = frame < 4000 ? names.size() - 1 : names.size();
            // The same name may be drawn again within a frame. The later value then has to win, as
            // insert() does in the map.
            const QString &name = names[random.bounded(count)];
            double value;
            if (random.bounded(3) == 0 && carried.contains(name))
                value = carried.value(name);
            else if (random.bounded(5) == 0)
                value = specials[random.bounded(specials.size())];
            else
                value = random.bounded(100) * 0.5;
            builder.setValue(name, value);
            carried.insert(name, value);
        }
        reference.append(carried);
    }
    const Recording recording = builder.finish();

    // A signal index counts in sorted order, so sortedNames[signal] is the name belonging to that
    // index in the loops below.
    QStringList sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end());
    QCOMPARE(recording.signalNames(), sortedNames);
    QCOMPARE(recording.frameCount(), reference.size());

    // The first cursor walks through the frames in order, while the second is sent to random
    // frames, backwards as well as forwards. The two must not influence each other although they
    // read the same recording.
    RecordingSnapshotCursor snapshots(recording);
    RecordingSnapshotCursor jumping(recording);
    QMap<QString, double> kept;
    QList<RecordingValueCursor> cursors;
    for (int signal = 0; signal < sortedNames.size(); ++signal)
        cursors.append(RecordingValueCursor(recording, signal));
    for (int frame = 0; frame < recording.frameCount(); ++frame) {
        QVERIFY2(sameValues(recording.values(frame), reference[frame]),
                 qPrintable(u"frame %1"_s.arg(frame)));
        QVERIFY(sameValues(recording.frame(frame).values, reference[frame]));
        QVERIFY(sameValues(snapshots.valuesAt(frame), reference[frame]));
        if (frame == 1000)
            kept = snapshots.valuesAt(frame); // a receiver keeping its copy
        const int jump = random.bounded(recording.frameCount());
        QVERIFY(sameValues(jumping.valuesAt(jump), reference[jump]));
        // A short step of up to 99 frames onwards from the jump, cut off at the last frame: from
        // 4990 a step of 50 ends at 4999.
        const int step = std::min(jump + random.bounded(100), recording.frameCount() - 1);
        QVERIFY(sameValues(jumping.valuesAt(step), reference[step]));
        for (int signal = 0; signal < sortedNames.size(); ++signal) {
            const QString &name = sortedNames[signal];
            double direct = -1, walked = -1;
            const bool known = reference[frame].contains(name);
            // False until the first frame that sets the signal; from then on the value is carried
            // and the answer stays true.
            QCOMPARE(recording.valueAt(signal, frame, &direct), known);
            QCOMPARE(cursors[signal].valueAt(frame, &walked), known);
            if (known) {
                const double expected = reference[frame].value(name);
                QVERIFY(std::memcmp(&direct, &expected, sizeof expected) == 0);
                QVERIFY(std::memcmp(&walked, &expected, sizeof expected) == 0);
            }
        }
    }

    // The cursor has moved on through 3999 more frames since this copy was taken, and must not
    // have changed it.
    QVERIFY(sameValues(kept, reference[1000]));
    QVERIFY(snapshots.valuesAt(recording.frameCount()).isEmpty());

    // A cursor may skip frames.
    RecordingValueCursor skipping(recording, recording.signalIndex(u"rpm"_s));
    // Visits frames 3, 100, 197 and so on, so the cursor has to pass over many changes in one
    // call.
    for (int frame = 3; frame < recording.frameCount(); frame += 97) {
        double value;
        QCOMPARE(skipping.valueAt(frame, &value), reference[frame].contains(u"rpm"_s));
        if (reference[frame].contains(u"rpm"_s))
            QCOMPARE(value, reference[frame].value(u"rpm"_s));
    }
}

// Events are added in mixed order, and frame 1 stays without any. Within a frame they come out by
// kind, states before errors before messages, and events of the same kind keep the order in which
// they were added.
void TestRecording::eventsInFrameOrder()
{
    RecordingBuilder builder;
    builder.addFrame(0.0);
    builder.addError(u"E1"_s);
    builder.addState(u"g"_s, u"A"_s);
    builder.addFrame(1.0);
    builder.addFrame(2.0);
    builder.addMessage(u"hello"_s);
    builder.addState(u"h"_s, u"B"_s);
    builder.addError(u"E1"_s);
    builder.addMessage(u"again"_s);
    const Recording recording = builder.finish();

    QCOMPARE(recording.eventCount(), 6);
    QStringList events;
    for (int i = 0; i < recording.eventCount(); ++i) {
        const Recording::Event event = recording.event(i);
        // Written as frame:kind:key:state. Errors and messages have no state, so their text ends
        // in a colon.
        events.append(
            u"%1:%2:%3:%4"_s.arg(event.frame).arg(int(event.kind)).arg(event.key, event.stateId));
    }
    QCOMPARE(events, (QStringList{u"0:0:g:A"_s, u"0:1:E1:"_s, u"2:0:h:B"_s, u"2:1:E1:"_s,
                                  u"2:2:hello:"_s, u"2:2:again:"_s}));
    QCOMPARE(recording.firstEventOfFrame(0), 0);
    // A frame without events gives the index where its events would stand, here the same 2 as for
    // frame 2. The frame after the last gives the event count, so the events of frame f run from
    // its own index up to that of f + 1.
    QCOMPARE(recording.firstEventOfFrame(1), 2);
    QCOMPARE(recording.firstEventOfFrame(2), 2);
    QCOMPARE(recording.firstEventOfFrame(3), 6);
    QCOMPARE(dumpRecording(recording),
             (QStringList{u"0 [g=A] !E1"_s, u"1"_s, u"2 [h=B] !E1 \"hello\" \"again\""_s}));
}

void TestRecording::firstFrameAtOrAfter_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("expected");

    const QList<double> sorted{0.0, 0.0, 0.5, 1.0, 1.0, 2.0};
    QTest::newRow("before all") << sorted << -1.0 << 0;
    QTest::newRow("equal to first") << sorted << 0.0 << 0;
    // The first time not below 0.7 is 1.0, at index 3. When nothing is late enough, the result is
    // the frame count, 6.
    QTest::newRow("between") << sorted << 0.7 << 3;
    QTest::newRow("equal to a repeated time") << sorted << 1.0 << 3;
    QTest::newRow("equal to last") << sorted << 2.0 << 5;
    QTest::newRow("after all") << sorted << 2.5 << 6;
    const QList<double> backwards{0.0, 3.0, 1.0, 2.0, 5.0, 4.0};
    // The frame at index 1 has time 3.0 and comes first in the file, although 2.0 at index 3 is
    // closer to 1.5. A binary search for sorted times could not be relied on here.
    QTest::newRow("backwards: first in file order") << backwards << 1.5 << 1;
    QTest::newRow("backwards: late larger time") << backwards << 4.5 << 4;
    QTest::newRow("backwards: after all") << backwards << 6.0 << 6;
}

void TestRecording::firstFrameAtOrAfter()
{
    QFETCH(QList<double>, times);
    QFETCH(double, t);
    QFETCH(int, expected);

    RecordingBuilder builder;
    for (const double time : std::as_const(times))
        builder.addFrame(time);
    const Recording recording = builder.finish();
    // Equal neighbours count as sorted on both sides, so the repeated times above still give true.
    QCOMPARE(recording.timesNeverDecrease(), std::is_sorted(times.cbegin(), times.cend()));
    QCOMPARE(recording.firstFrameAtOrAfter(t), expected);
}

void TestRecording::emptyAndOutOfRange()
{
    const Recording empty;
    QVERIFY(empty.isEmpty());
    QCOMPARE(empty.firstFrameAtOrAfter(0.0), 0);
    QVERIFY(empty.values(0).isEmpty());
    QCOMPARE(empty.signalIndex(u"a"_s), -1);

    RecordingBuilder builder;
    builder.addFrame(1.0);
    builder.setValue(u"a"_s, 5.0);
    const Recording recording = builder.finish();
    double value = -1;
    QVERIFY(recording.valueAt(0, 0, &value));
    QCOMPARE(value, 5.0);
    QVERIFY(!recording.valueAt(0, 1, &value));
    QVERIFY(!recording.valueAt(0, -1, &value));
    QVERIFY(!recording.valueAt(1, 0, &value));
    // A cursor may be built for a signal that does not exist; it then has no value at any frame
    // asked for.
    QVERIFY(!RecordingValueCursor(recording, 7).valueAt(0, &value));
    QVERIFY(recording.values(-1).isEmpty());
    QVERIFY(recording.states(3).isEmpty());
    // This recording has no events, so index 0 is already out of range and gives an event with an
    // empty key.
    QCOMPARE(recording.event(0).key, QString());
}

void TestRecording::copiesShareAndOutliveTheBuilder()
{
    Recording copy;
    // Optional, so that the cursor can be made inside the block and still be used after the
    // recording and the builder are gone.
    std::optional<RecordingValueCursor> cursor;
    {
        RecordingBuilder builder;
        builder.addFrame(0.0);
        builder.setValue(u"a"_s, 1.0);
        builder.addFrame(1.0);
        builder.setValue(u"a"_s, 2.0);
        const Recording recording = builder.finish();
        copy = recording;
        cursor.emplace(recording, 0);
        QVERIFY(builder.finish().isEmpty()); // the builder starts over
    }
    copy = Recording(); // the cursor holds the data on its own
    double value = 0;
    QVERIFY(cursor->valueAt(1, &value));
    // Read when the builder and both Recording objects no longer hold the data, so only the
    // cursor's own share can supply it.
    QCOMPARE(value, 2.0);
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
