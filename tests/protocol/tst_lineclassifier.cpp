/*
 * Checks LineClassifier, and the LineFramer that cuts its input into lines, by recording the sink
 * calls as strings. The framer takes chunks of bytes and calls back with finished lines;
 * classifyLine splits a line into tokens and reports the raw line first, then states and errors in
 * token order, then the values together, then the leftover words as one message. classifyText does
 * the same for decoded text, and both ways are held to equal results. Besides the tables, random
 * input with fixed seeds is compared with a reference.
 */
#include "recordingsink.h"

#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLineClassifier : public QObject
{
    Q_OBJECT

private slots:
    void classification_data();
    void classification();
    void chunking_data();
    void chunking();
    void numbersConvertLikeQString();
    void overlongLinesAreDroppedWhateverTheChunking();
    void sharedFrameIsNotOverwritten();
    void bytesMatchDecodedText();
};

void TestLineClassifier::classification_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("expected"); // "D" stands for the default time stamp

    // The leading number is the stamp and not a value. The names come out sorted, coolant before
    // rpm, whatever their order in the line.
    QTest::newRow("stamp and values") << "12.5 rpm=3000 coolant=200"_ba
                                      << QStringList{u"raw 12.5 |12.5 rpm=3000 coolant=200|"_s,
                                                     u"values 12.5 coolant=200 rpm=3000"_s};
    QTest::newRow("value and state") << "rpm=3000 ST_MODE=RUN"_ba
                                     << QStringList{u"raw D |rpm=3000 ST_MODE=RUN|"_s,
                                                    u"state D MODE RUN"_s, u"values D rpm=3000"_s};
    QTest::newRow("error") << "ERR=E_OVERTEMP"_ba
                           << QStringList{u"raw D |ERR=E_OVERTEMP|"_s, u"error D E_OVERTEMP"_s};
    QTest::newRow("free text") << "boot complete ok"_ba
                               << QStringList{u"raw D |boot complete ok|"_s,
                                              u"message D |boot complete ok|"_s};
    // x=abc has a name but no number and shows up in the raw line alone, while =5 has no name and
    // counts as a word of the message.
    QTest::newRow("mixed tokens") << "3 hello x=abc =5 y=2.5e1"_ba
                                  << QStringList{u"raw 3 |3 hello x=abc =5 y=2.5e1|"_s,
                                                 u"values 3 y=25"_s, u"message 3 |hello =5|"_s};
    // Only the first token can be the stamp, so 8 is text. Of a repeated name the last value
    // stays.
    QTest::newRow("second number and repeated key")
        << "7 8 a=1 a=2"_ba
        << QStringList{u"raw 7 |7 8 a=1 a=2|"_s, u"values 7 a=2"_s, u"message 7 |8|"_s};
    // A missing group name, error name or state name yields no event, and the token does not
    // become message text either.
    QTest::newRow("empty state and error")
        << "ST_=1 ERR= ST_A="_ba << QStringList{u"raw D |ST_=1 ERR= ST_A=|"_s};
    // The token is split at its first equals sign; the second one belongs to the state.
    QTest::newRow("state with equals")
        << "ST_MODE=RUN=2"_ba << QStringList{u"raw D |ST_MODE=RUN=2|"_s, u"state D MODE RUN=2"_s};
    // A line without tokens does not even give a raw event.
    QTest::newRow("blanks only") << " \t \r "_ba << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    // A stamp with nothing after it is still a raw line, but there are no values or words to
    // report.
    QTest::newRow("number only") << "42"_ba << QStringList{u"raw 42 |42|"_s};
    QTest::newRow("negative stamp")
        << "-3 a=1"_ba << QStringList{u"raw -3 |-3 a=1|"_s, u"values -3 a=1"_s};
    QTest::newRow("exponent stamp")
        << "1e3 a=1"_ba << QStringList{u"raw 1000 |1e3 a=1|"_s, u"values 1000 a=1"_s};
    QTest::newRow("comma is not a stamp")
        << "12,5 a=1"_ba
        << QStringList{u"raw D |12,5 a=1|"_s, u"values D a=1"_s, u"message D |12,5|"_s};
    // ST_ and ERR are matched with their case. Here st_MODE and err are ordinary names whose texts
    // are no numbers, so Err=3 is the one value left.
    QTest::newRow("lower-case keys are values")
        << "st_MODE=RUN err=E1 Err=3"_ba
        << QStringList{u"raw D |st_MODE=RUN err=E1 Err=3|"_s, u"values D Err=3"_s};
    QTest::newRow("undeclared names pass")
        << "zz_unknown=1.5"_ba
        << QStringList{u"raw D |zz_unknown=1.5|"_s, u"values D zz_unknown=1.5"_s};
    // Tab and CR separate tokens like a space. The raw text loses the blanks at its ends and keeps
    // those inside.
    QTest::newRow("tabs, CR and runs of blanks")
        << "\t1 a=1\t\tb=2\r c=3 \r"_ba
        << QStringList{u"raw 1 |1 a=1\t\tb=2\r c=3|"_s, u"values 1 a=1 b=2 c=3"_s};
    QTest::newRow("states and errors in token order")
        << "ERR=E2 ST_B=X w ST_A=Y ERR=E1"_ba
        << QStringList{u"raw D |ERR=E2 ST_B=X w ST_A=Y ERR=E1|"_s,
                       u"error D E2"_s,
                       u"state D B X"_s,
                       u"state D A Y"_s,
                       u"error D E1"_s,
                       u"message D |w|"_s};
    // h overflows a double and i is not decimal, so both are dropped, whereas nan and inf are
    // accepted as values and -0 keeps its sign.
    QTest::newRow("number forms")
        << "a=+1 b=.5 c=1. d=-0 e=1E-3 f=nan g=-INF h=1e999 i=0x10"_ba
        << QStringList{u"raw D |a=+1 b=.5 c=1. d=-0 e=1E-3 f=nan g=-INF h=1e999 i=0x10|"_s,
                       u"values D a=1 b=0.5 c=1 d=-0 e=0.001 f=nan g=-inf"_s};
    // A stamp has to be finite, so a leading nan is a word even though a value may be nan.
    QTest::newRow("nan is no stamp")
        << "nan a=1"_ba
        << QStringList{u"raw D |nan a=1|"_s, u"values D a=1"_s, u"message D |nan|"_s};
    QTest::newRow("inf is no stamp")
        << "inf loop detected"_ba
        << QStringList{u"raw D |inf loop detected|"_s, u"message D |inf loop detected|"_s};
    QTest::newRow("signed infinities are no stamps")
        << "-INF +inf x=-inf"_ba
        << QStringList{u"raw D |-INF +inf x=-inf|"_s, u"values D x=-inf"_s,
                       u"message D |-INF +inf|"_s};
    QTest::newRow("overflowing number is no stamp")
        << "1e999 a=1"_ba
        << QStringList{u"raw D |1e999 a=1|"_s, u"values D a=1"_s, u"message D |1e999|"_s};
    // The upper limit of the rule: still finite, so still a stamp. The plus sign in the exponent
    // comes from RecordingSink::number.
    QTest::newRow("largest finite stamp")
        << "1.7976931348623157e308 a=1"_ba
        << QStringList{u"raw 1.7976931348623157e+308 |1.7976931348623157e308 a=1|"_s,
                       u"values 1.7976931348623157e+308 a=1"_s};
    // The rule for stamps must also hold for lines with bytes beyond ASCII.
    QTest::newRow("non-ASCII line led by nan")
        << "NaN \xc2\xb0"_ba << QStringList{u"raw D |NaN \u00b0|"_s, u"message D |NaN \u00b0|"_s};
    // Each of the two invalid bytes becomes one replacement character, and the tokens around them
    // are read as usual.
    QTest::newRow("invalid UTF-8")
        << "a=1 \xff\xfe b=2"_ba
        << QStringList{u"raw D |a=1 \uFFFD\uFFFD b=2|"_s, u"values D a=1 b=2"_s,
                       u"message D |\uFFFD\uFFFD|"_s};
    // A no-break space does not split a token but is trimmed like a blank: it vanishes from the
    // end of the raw line and from around the 5, so x is 5. The unit has no number and gives no
    // value.
    QTest::newRow("UTF-8 text and no-break space")
        << "t=21 unit=\xc2\xb0\x43 x=\xc2\xa0\x35\xc2\xa0"_ba
        << QStringList{u"raw D |t=21 unit=\u00b0C x=\u00a05|"_s, u"values D t=21 x=5"_s};
}

void TestLineClassifier::classification()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, expected);

    // Without a clock the default time stamp is 0.
    RecordingSink sink;
    LineClassifier classifier(&sink);
    classifier.classifyLine(line);
    QStringList withoutClock = expected;
    // The blanks around D keep a letter D inside other words from being replaced.
    withoutClock.replaceInStrings(u" D "_s, u" 0 "_s);
    QCOMPARE(sink.events, withoutClock);

    // The decoded path, given a default time stamp, agrees.
    RecordingSink textSink;
    // classifyText is given text that is already decoded and trimmed. A stamp of 4.25 instead of 0
    // would expose a default that is not passed on.
    LineClassifier::classifyText(QString::fromUtf8(line).trimmed(), 4.25, textSink);
    QStringList withClock = expected;
    withClock.replaceInStrings(u" D "_s, u" 4.25 "_s);
    QCOMPARE(textSink.events, withClock);
}

void TestLineClassifier::chunking_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("CR LF and LF alike")
        << QList<QByteArray>{"A=1\r\nA=1\n"_ba}
        << QStringList{u"raw 0 |A=1|"_s, u"values 0 A=1"_s, u"raw 0 |A=1|"_s, u"values 0 A=1"_s};
    // Without a line feed after it, a CR is a blank between two tokens.
    QTest::newRow("lone CR does not end a line")
        << QList<QByteArray>{"A=1\rB=2\n"_ba}
        << QStringList{u"raw 0 |A=1\rB=2|"_s, u"values 0 A=1 B=2"_s};
    // An unfinished line is held back and gives no events at all.
    QTest::newRow("nothing before the line feed")
        << QList<QByteArray>{"1 a=1"_ba, " b=2"_ba} << QStringList{};
    // The cuts fall before a value, before an equals sign and between CR and LF. The line must
    // come out whole and without its CR.
    QTest::newRow("split across reads")
        << QList<QByteArray>{"1 a="_ba, "1 b"_ba, "=2\r"_ba, "\n"_ba}
        << QStringList{u"raw 1 |1 a=1 b=2|"_s, u"values 1 a=1 b=2"_s};
    // Empty lines give no events, and the 4 at the end still waits for its line feed.
    QTest::newRow("several lines in one read")
        << QList<QByteArray>{"1 a=1\n2 ERR=E\n\n\r\n3 hi\n4"_ba}
        << QStringList{u"raw 1 |1 a=1|"_s, u"values 1 a=1"_s, u"raw 2 |2 ERR=E|"_s,
                       u"error 2 E"_s,     u"raw 3 |3 hi|"_s, u"message 3 |hi|"_s};
    // Lines with the same names in another order or number must not inherit anything from the line
    // before. In b=7 a=8 b=9 the last b counts, and a=5 b=4 follows cleanly from b=4 a=5.
    QTest::newRow("same names again, reordered, repeated")
        << QList<QByteArray>{"a=1 b=2\na=3 b=4\nb=5 a=6\nb=7 a=8 b=9\nb=1 a=2 b=3\nb=4 a=5\n"_ba}
        << QStringList{u"raw 0 |a=1 b=2|"_s,     u"values 0 a=1 b=2"_s, u"raw 0 |a=3 b=4|"_s,
                       u"values 0 a=3 b=4"_s,    u"raw 0 |b=5 a=6|"_s,  u"values 0 a=6 b=5"_s,
                       u"raw 0 |b=7 a=8 b=9|"_s, u"values 0 a=8 b=9"_s, u"raw 0 |b=1 a=2 b=3|"_s,
                       u"values 0 a=2 b=3"_s,    u"raw 0 |b=4 a=5|"_s,  u"values 0 a=5 b=4"_s};
    // Decoding a chunk on its own would give two replacement characters here, so the bytes have to
    // be joined into a line first.
    QTest::newRow("UTF-8 sequence split across reads")
        << QList<QByteArray>{"m \xc2"_ba, "\xb0\n"_ba}
        << QStringList{u"raw 0 |m \u00b0|"_s, u"message 0 |m \u00b0|"_s};
}

void TestLineClassifier::chunking()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, expected);
    RecordingSink sink;
    LineClassifier classifier(&sink);
    // One framer serves all chunks, as it carries the unfinished line from one feed to the next.
    LineFramer framer;
    for (const QByteArray &chunk : chunks)
        framer.feed(chunk, [&](QByteArrayView line) { classifier.classifyLine(line); });
    QCOMPARE(sink.events, expected);
}

void TestLineClassifier::numbersConvertLikeQString()
{
    // Forms on which number parsers tend to differ: no digit before or after the point, an
    // exponent without digits, results that overflow or round to zero, spellings of nan and inf,
    // and digit strings too long for a small buffer.
    const QList<QByteArray> fixed = {"0",
                                     "-0",
                                     "+0",
                                     "1.",
                                     ".5",
                                     "+.5",
                                     "-.e1",
                                     ".",
                                     "+",
                                     "-",
                                     "e5",
                                     "1e",
                                     "1e+",
                                     "1E-3",
                                     "1e999",
                                     "-1e999",
                                     "1e-400",
                                     "2.4e-324",
                                     "2.5e-324",
                                     "4.9e-324",
                                     "1e-320",
                                     "0e999999",
                                     "1e00000000000000000003",
                                     "1.7976931348623157e308",
                                     "1.7976931348623159e308",
                                     "nan",
                                     "NaN",
                                     "-nan",
                                     "+nan",
                                     "inf",
                                     "-inf",
                                     "+inf",
                                     "Inf",
                                     "INF",
                                     "infinity",
                                     "in",
                                     "1_000",
                                     "1,5",
                                     "0x10",
                                     "1d",
                                     "1f",
                                     "++1",
                                     "--1",
                                     "1.2.3",
                                     "1e5.5",
                                     "1e1e1",
                                     "nane",
                                     "9007199254740993",
                                     "0.1000000000000000055511151231257827",
                                     QByteArray(400, '9'),
                                     QByteArray(800, '0') + "1.5",
                                     "0." + QByteArray(700, '0') + "1"};
    QList<QByteArray> cases = fixed;
    // Random mixes of number characters, including long mantissas.
    QRandomGenerator random(42);
    // sizeof also counts the terminating zero, hence the - 1 where a character is drawn: 15
    // characters, index 0 to 14.
    const char alphabet[] = "0123456789+-.eE";
    for (int i = 0; i < 20000; ++i) {
        QByteArray s;
        // bounded excludes its limit, so lengths run from 1 to 12, and from 1 to 60 for every
        // tenth text.
        const int length = 1 + int(random.bounded(i % 10 == 0 ? 60 : 12));
        for (int k = 0; k < length; ++k)
            s.append(alphabet[random.bounded(int(sizeof alphabet - 1))]);
        cases.append(s);
    }
    for (const QByteArray &s : std::as_const(cases)) {
        bool ok = false;
        const double expected = QString::fromLatin1(s).toDouble(&ok);
        const auto actual = LineClassifier::toNumber(s);
        // The text is passed as the message, since a failure among thousands of cases would
        // otherwise not tell which one it was.
        QVERIFY2(actual.has_value() == ok, s.constData());
        // Comparing bytes tells -0 from 0 and shows a difference in the last bit, which an
        // approximate QCOMPARE would let pass. An expected NaN is exempt, because NaNs can have
        // different bits.
        if (ok)
            QVERIFY2(std::memcmp(&*actual, &expected, sizeof expected) == 0 || std::isnan(expected),
                     s.constData());
    }
}

// Sends one stream, cut into pieces of several sizes, through a framer with a limit of 32 bytes.
// Neither the events nor the dropped count may depend on the cuts.
void TestLineClassifier::overlongLinesAreDroppedWhateverTheChunking()
{
    const QByteArray longLine(40, 'x');
    // The line of 40 bytes is over the limit and the one of 32 just meets it. The short lines
    // between them show that framing resumes after the next line feed.
    const QByteArray stream = "a=1\n" + longLine + "\nb=2\n" + QByteArray(32, 'y') + "\nc=3\n";
    for (int chunkSize : {1, 3, 7, 32, 33, 1000}) {
        RecordingSink sink;
        LineClassifier classifier(&sink);
        LineFramer framer(32);
        for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
            // The last piece may be shorter than chunkSize, and sliced requires a range that lies
            // inside the view.
            framer.feed(QByteArrayView(stream).sliced(
                            at, std::min<qsizetype>(chunkSize, stream.size() - at)),
                        [&](QByteArrayView line) { classifier.classifyLine(line); });
            // Checked after each piece: a framer that collects the long line whole and drops it at
            // the end would still pass the final counts.
            QVERIFY(framer.pendingBytes() <= 32);
        }
        // The whole long line counts as dropped, with the bytes buffered before the limit was
        // reached but without its line feed.
        QCOMPARE(framer.droppedBytes(), 40);
        QCOMPARE(sink.events.size(), 8); // a, b, c and the 32-byte line, which fits
        // Each kept line gives two events, so b=2 begins at index 2, directly after a=1, and the
        // last event is at index 7.
        QCOMPARE(sink.events.at(2), u"raw 0 |b=2|"_s);
        QCOMPARE(sink.events.at(7), u"values 0 c=3"_s);
    }
}

void TestLineClassifier::sharedFrameIsNotOverwritten()
{
    // A receiver that keeps a frame must not see it change with later lines.
    struct KeepingSink : RecordingSink
    {
        // Copies of a QMap share their data until one of them is written, so a map that is filled
        // again for the next line has to detach from the copy kept here.
        void values(double, const QMap<QString, double> &v) override { kept.append(v); }
        QList<QMap<QString, double>> kept;
    } sink;
    LineClassifier classifier(&sink);
    classifier.classifyLine("a=1 b=2");
    // The same names in another order, then a line with fewer names: neither may alter the maps
    // already kept.
    classifier.classifyLine("b=4 a=3");
    classifier.classifyLine("a=5");
    QCOMPARE(sink.kept.size(), 3);
    QCOMPARE(sink.kept.at(0), (QMap<QString, double>{{u"a"_s, 1}, {u"b"_s, 2}}));
    QCOMPARE(sink.kept.at(1), (QMap<QString, double>{{u"a"_s, 3}, {u"b"_s, 4}}));
    QCOMPARE(sink.kept.at(2), (QMap<QString, double>{{u"a"_s, 5}}));
}

void TestLineClassifier::bytesMatchDecodedText()
{
    // Random device-like lines: the byte path must give exactly what the
    // decoded path gives.
    const QList<QByteArray> pieces = {
        "rpm", "=",   "1",  "-2.5", "e3",  " ", "\t", "ST_",  "ERR", "A",
        "x",   "nan", "\r", "==",   "Inf", ".", "+",  "\x0b", "0",   "ST_A"};
    // The fixed seed yields the same lines in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    RecordingSink fast;
    // One classifier takes all the lines, so anything left over from an earlier line shows up as a
    // difference. The reference path is a static call without such a memory.
    LineClassifier classifier(&fast);
    RecordingSink reference;
    for (int i = 0; i < 20000; ++i) {
        QByteArray line;
        // n can be 0, which makes an empty line.
        const int n = int(random.bounded(12));
        for (int k = 0; k < n; ++k)
            line += pieces.at(random.bounded(int(pieces.size())));
        classifier.classifyLine(line);
        const QString text = QString::fromUtf8(line).trimmed();
        // The stamp is 0.0 because classifyLine uses 0 when it has no clock.
        LineClassifier::classifyText(text, 0.0, reference);
        // Compared and cleared line by line, so a mismatch stops the test at the line that caused
        // it.
        QCOMPARE(fast.events, reference.events);
        fast.events.clear();
        reference.events.clear();
    }
}

QTEST_MAIN(TestLineClassifier)
#include "tst_lineclassifier.moc"
