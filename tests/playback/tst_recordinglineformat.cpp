/*
 * Holds two writers of recording lines, RecordingLineFormat and RecordingLineReference, to the
 * same expected bytes. Both are called while the table is built, so lines() has nothing left to do
 * but compare the stored results. The rows share one output buffer, which the append functions
 * extend and which has to be emptied between them.
 */
#include "playback/recordinglineformat.h"

#include "common/recordinglinereference.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRecordingLineFormat : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestRecordingLineFormat::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("expected");

    const auto row = [](const char *name, const QByteArray &fast, const QByteArray &reference,
                        const QByteArray &expected) {
        QTest::newRow(name) << fast << reference << expected;
    };
    // QMap sorts by UTF-16 code unit, so Rpm comes before rpm. A third shows the limit of twelve
    // significant digits, and 1500 that whole numbers get no decimals.
    const QMap<QString, double> frame{{u"temp"_s, 21.5}, {u"rpm"_s, 1500}, {u"Rpm"_s, 1.0 / 3}};
    QByteArray out;
    RecordingLineFormat::appendValues(out, 0.0, frame);
    row("values in name order", out, RecordingLineReference::values(0.0, frame),
        "0.000000 Rpm=0.333333333333 rpm=1500 temp=21.5\n");

    // Without this the line of the row before would stand in front of the new one.
    out.clear();
    RecordingLineFormat::appendState(out, 0.049812, u"motor"_s, u"RUN=2"_s);
    row("state", out, RecordingLineReference::state(0.049812, u"motor"_s, u"RUN=2"_s),
        "0.049812 ST_motor=RUN=2\n");

    out.clear();
    RecordingLineFormat::appendError(out, -1.5, u"E12"_s);
    row("error at a negative time", out, RecordingLineReference::error(-1.5, u"E12"_s),
        "-1.500000 ERR=E12\n");

    out.clear();
    // Times have six decimals, so 0.2001174 becomes 0.200117.
    RecordingLineFormat::appendMessage(out, 0.2001174, u"boot complete ready"_s);
    row("message", out, RecordingLineReference::message(0.2001174, u"boot complete ready"_s),
        "0.200117 RAW boot complete ready\n");

    const QString unicode = u"Dr\u00fcck \u00b0C \ufffd"_s;
    out.clear();
    RecordingLineFormat::appendMessage(out, 1, unicode);
    row("message as UTF-8", out, RecordingLineReference::message(1, unicode),
        "1.000000 RAW " + unicode.toUtf8() + '\n');

    // The name with the umlaut is inserted first but sorts after a, as its code is higher.
    const QMap<QString, double> unicodeName{{u"\u00f6l"_s, 2}, {u"a"_s, 1}};
    out.clear();
    RecordingLineFormat::appendValues(out, 1, unicodeName);
    row("value name as UTF-8", out, RecordingLineReference::values(1, unicodeName),
        "1.000000 a=1 " + u"\u00f6l"_s.toUtf8() + "=2\n");

    // One event stays one line of the file, whatever a caller hands in.
    out.clear();
    // Each break becomes one space: the line feed gives "two lines", the carriage return the space
    // before the final line feed.
    RecordingLineFormat::appendMessage(out, 2, u"two\nlines\r"_s);
    row("line breaks in a text", out, RecordingLineReference::message(2, u"two\nlines\r"_s),
        "2.000000 RAW two lines \n");
    out.clear();
    RecordingLineFormat::appendState(out, 2, u"g\u00e9\n"_s, u"a\rb"_s);
    row("line breaks in UTF-8 ids", out,
        RecordingLineReference::state(2, u"g\u00e9\n"_s, u"a\rb"_s),
        "2.000000 ST_g" + u"\u00e9"_s.toUtf8() + " =a b\n");
}

void TestRecordingLineFormat::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, expected);
    // Both are held to the literal, not to each other, so a mistake the two writers share fails as
    // well.
    QCOMPARE(line, expected);
    QCOMPARE(reference, expected);
}

QTEST_GUILESS_MAIN(TestRecordingLineFormat)
#include "tst_recordinglineformat.moc"
