/*
 * Runs the defs command through runCli() and checks its exit status, standard output and standard
 * error. A shared fixture file supplies one known model, which is checked once as JSON and once as
 * text; other tests use missing files, a FIFO, a device and a file with an over-long line. Taken
 * together they fix the contract for scripts: 0 for success even with skipped lines, 1 for wrong
 * usage, 2 for a file that cannot be read and 3 for a query about an undeclared signal.
 */
#include "common/clirun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The tests below expect particular line numbers from this file, such as 4, 10 and 13 to 15, so
// inserting or removing a line there breaks them.
const QString fixture = QStringLiteral(POLAXIS_TESTDATA_DIR "/fixtures/edge-cases.def");
// Numbers that do not convert to a finite double: both lines declare nothing.
const QString hugeMapping = u"DASHBOARD_MAPPING(HUGE, 1%1, 1)"_s.arg(QString(400, u'0'));
const QString arabicMapping = u"DASHBOARD_MAPPING(ARABIC, \u0665, \u0662)"_s;

} // namespace

class TestCliDefs : public QObject
{
    Q_OBJECT

private slots:
    void jsonModel();
    void textModelAndWarnings();
    void exitStatus_data();
    void exitStatus();
    void undeclaredSignalIsRefused();
    void refusesWhatIsNotARegularFile();
    void overlongLineIsReported();
};

// Compares the JSON output with the fixture's content, section by section. Skipped lines do not
// affect the exit status; they are listed under "ignored".
void TestCliDefs::jsonModel()
{
    const CliRun run = runCli({u"defs"_s, u"--json"_s, u"--to-physical"_s, u"rpm=10"_s,
                               u"--to-physical"_s, u"visible=-2.5"_s, fixture});
    QCOMPARE(run.status, 0);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject returns its keys sorted, so this checks the exact set of sections and says
    // nothing about their order in the output.
    QCOMPARE(root.keys(), (QStringList{u"errors"_s, u"groups"_s, u"ignored"_s, u"mappings"_s,
                                       u"physical"_s, u"signals"_s, u"states"_s}));

    const QJsonArray signalArray = root[u"signals"].toArray();
    QCOMPARE(signalArray.size(), 3);
    QCOMPARE(signalArray[0].toObject(),
             (QJsonObject{
                 {u"name"_s, u"rpm"_s}, {u"label"_s, u"Engine speed"_s}, {u"mapping"_s, u"M"_s}}));
    QCOMPARE(signalArray[2].toObject()[u"name"].toString(), u"visible"_s);
    QCOMPARE(root[u"mappings"].toArray(),
             (QJsonArray{QJsonObject{{u"name"_s, u"M"_s}, {u"offset"_s, 5}, {u"scale"_s, 2}}}));
    // The first G was added by the state that names it, the second by its own declaration; both
    // are reported.
    QCOMPARE(root[u"groups"].toArray(),
             (QJsonArray{QJsonObject{{u"id"_s, u"G"_s}, {u"label"_s, u"G"_s}},
                         QJsonObject{{u"id"_s, u"G"_s}, {u"label"_s, u"Label"_s}}}));
    QCOMPARE(root[u"states"].toArray(), (QJsonArray{QJsonObject{{u"groupId"_s, u"G"_s},
                                                                {u"stateId"_s, u"S"_s},
                                                                {u"label"_s, u"early"_s},
                                                                {u"key"_s, u"ST_G_S"_s}}}));
    QCOMPARE(root[u"errors"].toArray(),
             (QJsonArray{QJsonObject{{u"name"_s, u"E"_s}, {u"code"_s, -3}, {u"text"_s, u"x"_s}}}));
    // These entries have exactly three keys. An over-long line gets a fourth, tooLong, as
    // overlongLineIsReported() shows.
    const auto ignored = [](int line, const QString &text, const QString &reason) {
        return QJsonObject{{u"line"_s, line}, {u"text"_s, text}, {u"reason"_s, reason}};
    };
    QCOMPARE(
        root[u"ignored"].toArray(),
        (QJsonArray{
            ignored(1, u"#pragma once"_s, u"preprocessor line"_s),
            ignored(4, u"DASHBOARD_MAPPING(M, 1e3, 2)"_s, u"offset is not a number: 1e3"_s),
            ignored(10, u"DASHBOARD_ERROR(E2, 0x10, \"x\")"_s,
                    u"code is not a whole number: 0x10"_s),
            ignored(13, u"*/"_s, u"not a comment: only lines starting with // or /* are"_s),
            ignored(14, hugeMapping, u"offset is out of range: 1%1\u2026"_s.arg(QString(38, u'0'))),
            ignored(15, arabicMapping, u"offset is not a number: \u0665"_s)}));
    // Results come in the order of the options. For rpm, 10 * 2 + 5 = 25; the mapping of visible
    // is not declared, so its raw value -2.5 comes back unchanged.
    QCOMPARE(
        root[u"physical"].toArray(),
        (QJsonArray{QJsonObject{{u"name"_s, u"rpm"_s}, {u"raw"_s, 10}, {u"value"_s, 25}},
                    QJsonObject{{u"name"_s, u"visible"_s}, {u"raw"_s, -2.5}, {u"value"_s, -2.5}}}));
}

void TestCliDefs::textModelAndWarnings()
{
    const CliRun run = runCli({u"defs"_s, u"--to-physical"_s, u"rpm=10"_s, fixture});
    QCOMPARE(run.status, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(u"Signals (3):"_s), qPrintable(out));
    QVERIFY(out.contains(u"rpm  \"Engine speed\"  mapping M\n"_s));
    QVERIFY(out.contains(u"visible  \"V\"  mapping RAW (not declared"_s));
    QVERIFY(out.contains(u"ST_G_S  \"early\""_s));
    QVERIFY(out.endsWith(u"rpm 10 -> 25\n"_s));
    // The output ends in a line feed, which would leave an empty last piece in the split, so empty
    // parts are dropped and the count is that of the warnings.
    const QStringList warnings = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    // The six warnings stand for the six "ignored" entries of the JSON output, preprocessor line
    // included.
    QCOMPARE(warnings.size(), 6);
    // Each skipped line with its reason, in the words the window uses.
    QCOMPARE(warnings.at(0), fixture + u":1: warning: preprocessor line: #pragma once"_s);
    QCOMPARE(warnings.at(1), fixture
                                 + u":4: warning: offset is not a number: 1e3: "
                                   "DASHBOARD_MAPPING(M, 1e3, 2)"_s);
    QCOMPARE(warnings.at(3), fixture
                                 + u":13: warning: not a comment: only lines starting with // "
                                   "or /* are: */"_s);
    // The number is cut to 39 characters and an ellipsis within the reason, while the quoted line
    // after it keeps all 400 zeros.
    QCOMPARE(warnings.at(4), fixture + u":14: warning: offset is out of range: 1"_s
                                 + QString(38, u'0') + u"\u2026: "_s + hugeMapping);
    QCOMPARE(warnings.at(5),
             fixture + u":15: warning: offset is not a number: \u0665: "_s + arabicMapping);
    QVERIFY(out.contains(u"Mappings (1):\n  M  offset 5  scale 2\n"_s));
}

// A null stderrText means that the row does not check standard error. The rows for wrong usage,
// help and version use it and fix the status alone.
void TestCliDefs::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrText");
    QTest::newRow("missing file") << QStringList{u"defs"_s, u"/nonexistent/x.def"_s} << 2
                                  << u"Could not open file: /nonexistent/x.def\n"_s;
    // With --json the message for a missing file is still plain text on standard error.
    QTest::newRow("missing file, json")
        << QStringList{u"defs"_s, u"--json"_s, u"/nonexistent/x.def"_s} << 2
        << u"Could not open file: /nonexistent/x.def\n"_s;
    QTest::newRow("help") << QStringList{u"defs"_s, u"--help"_s} << 0 << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QString();
    QTest::newRow("no file") << QStringList{u"defs"_s} << 1 << QString();
    // The argument rpm has no equals sign and value, so it counts as wrong usage and not as an
    // undeclared signal.
    QTest::newRow("bad pair") << QStringList{u"defs"_s, u"--to-physical"_s, u"rpm"_s, fixture} << 1
                              << QString();
}

void TestCliDefs::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, stderrText);
    const CliRun run = runCli(arguments);
    QCOMPARE(run.status, status);
    if (!stderrText.isNull())
        QCOMPARE(QString::fromUtf8(run.err), stderrText);
}

// Puts a declared signal between two undeclared ones. The status is 3, yet the declared one is
// still answered, so a caller can use the output and find the refused names on standard error. RPM
// is refused because names are case-sensitive.
void TestCliDefs::undeclaredSignalIsRefused()
{
    const QStringList queries{u"--to-physical"_s, u"nosuch=1"_s,      u"--to-physical"_s,
                              u"rpm=10"_s,        u"--to-physical"_s, u"RPM=2"_s};
    // One arg() call replaces both occurrences of %1 with the path.
    const QString warnings =
        u"polaxis-cli defs: signal 'nosuch' is not declared in %1\n"
        "polaxis-cli defs: signal 'RPM' is not declared in %1\n"_s.arg(fixture);

    const CliRun json =
        runCli(QStringList{u"defs"_s, u"--json"_s} + queries + QStringList{fixture});
    QCOMPARE(json.status, 3);
    // With --json this must be the whole of standard error, because skipped lines are reported
    // inside the document. In text mode their warnings follow these messages, hence the looser
    // startsWith() below.
    QCOMPARE(QString::fromUtf8(json.err), warnings);
    QCOMPARE(QJsonDocument::fromJson(json.out).object()[u"physical"].toArray(),
             (QJsonArray{QJsonObject{{u"name"_s, u"rpm"_s}, {u"raw"_s, 10}, {u"value"_s, 25}}}));

    const CliRun text = runCli(QStringList{u"defs"_s} + queries + QStringList{fixture});
    QCOMPARE(text.status, 3);
    QVERIFY(QString::fromUtf8(text.err).startsWith(warnings));
    // Converted values come after the complete model, and the refused queries leave no line among
    // them.
    QVERIFY(text.out.endsWith("Errors (1):\n  E  -3  \"x\"\nrpm 10 -> 25\n"));
}

void TestCliDefs::refusesWhatIsNotARegularFile()
{
    // A FIFO nobody writes to would block the open; a device never ends.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"dashboard_signals.def"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, u"/dev/null"_s}) {
        for (const QStringList &options : {QStringList{}, QStringList{u"--json"_s}}) {
            const CliRun run = runCli(QStringList{u"defs"_s} + options + QStringList{path});
            QCOMPARE(run.status, 2);
            QCOMPARE(QString::fromUtf8(run.err), u"Not a regular file: %1\n"_s.arg(path));
            // Nothing may be printed for such a path, not even an empty JSON document.
            QVERIFY(run.out.isEmpty());
        }
    }
}

void TestCliDefs::overlongLineIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dashboard_signals.def"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 200 * 1024 is 204800 characters, well above the limit of 65536 that the warning names.
    const QByteArray longLabel(200 * 1024, 'x');
    file.write("DASHBOARD_SIGNAL(a, \"A\", M)\nDASHBOARD_SIGNAL(big, \"" + longLabel
               + "\", M)\nDASHBOARD_SIGNAL(b, \"B\", M)\n");
    file.close();

    const CliRun text = runCli({u"defs"_s, path});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.startsWith("Signals (2):\n  a  \"A\""), text.out.constData());
    // Comparing all of standard error shows that the long line causes one warning, not one for
    // each piece read. The line is quoted up to 60 characters and the three dots mark the cut.
    QCOMPARE(QString::fromUtf8(text.err),
             path
                 + u":2: warning: longer than 65536 characters: "
                   "DASHBOARD_SIGNAL(big, \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\n"_s);

    const CliRun json = runCli({u"defs"_s, u"--json"_s, path});
    QCOMPARE(json.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(root[u"signals"].toArray().size(), 2);
    // JSON carries the same 60 characters, 23 up to the opening quote and 37 times x, but without
    // dots; the tooLong key tells that the text is cut.
    QCOMPARE(root[u"ignored"].toArray(),
             (QJsonArray{QJsonObject{
                 {u"line"_s, 2},
                 {u"text"_s, QString::fromLatin1("DASHBOARD_SIGNAL(big, \"" + longLabel.left(37))},
                 {u"reason"_s, u"longer than 65536 characters"_s},
                 {u"tooLong"_s, true}}}));
}

// No window system is needed, as the test sets up a QCoreApplication only.
QTEST_GUILESS_MAIN(TestCliDefs)
#include "tst_clidefs.moc"
