/*
 * Checks how SignalDefinitions turns a file of DASHBOARD_ macro lines into mappings, signals,
 * groups, states and errors, and how it reports the lines it skips. The table-driven tests write a
 * few lines to a temporary file through parsed() and compare either the one-line picture from
 * describe() or the list of ignored lines with what the row expects. Others cover lookups among
 * duplicates, repeated parsing with one object, paths that cannot be read, and the limits on line
 * length and memory. Tests share no state: each builds its own SignalDefinitions, and files are
 * written to a temporary directory local to the test.
 */
#include "signals/signaldefinitions.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Writes lines to a fresh file in dir and parses it.
SignalDefinitions parsed(const QTemporaryDir &dir, const QString &text)
{
    const QString path = dir.filePath(u"dashboard_signals.def"_s);
    QFile file(path);
    // A failure here ends the whole program through qFatal, because QVERIFY leaves a function with
    // a plain return and so does not fit one that returns a value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture");
    file.write(text.toUtf8());
    // Closing flushes the buffered bytes; the parser opens the file by its path and could
    // otherwise see it empty or cut short.
    file.close();
    SignalDefinitions defs(path);
    if (!defs.parse())
        qFatal("parse failed");
    return defs;
}

// A compact picture of the model, one token per record, in file order.
QString describe(const SignalDefinitions &defs)
{
    // Tokens are grouped by kind in a fixed order: mappings, signals, groups, states, errors. File
    // order shows only within a kind, so a state written before its group still comes after it
    // here. Ignored lines leave no token, which is why a text with nothing but bad lines gives an
    // empty picture.
    QStringList parts;
    for (const SignalMapping &m : defs.mappingList())
        parts << u"map:%1=%2,%3"_s.arg(m.name).arg(m.offset).arg(m.scale);
    // The three-argument arg() fills its places in one pass, so a percent sign in a label is not
    // taken for a placeholder.
    for (const SignalInfo &s : defs.signalList())
        parts << u"sig:%1|%2|%3"_s.arg(s.name, s.label, s.mapping);
    for (const StateGroupInfo &g : defs.groupList())
        parts << u"grp:%1|%2"_s.arg(g.id, g.label);
    for (const StateInfo &s : defs.stateList())
        parts << u"st:%1|%2"_s.arg(s.key, s.label);
    // The free text goes in last, so that nothing is substituted after it and a percent sign in it
    // stays as written.
    for (const ErrorInfo &e : defs.errorList())
        parts << u"err:%1=%2|%3"_s.arg(e.name).arg(e.code).arg(e.text);
    return parts.join(u' ');
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is no
// test of its own: it fills the table for the slot of the same name, which then runs once per row.
class TestSignalDefinitions : public QObject
{
    Q_OBJECT

private slots:
    void grammar_data();
    void grammar();
    void lookupsFollowDeclarationOrder();
    void keyCollisionTakesLaterState();
    void displayTexts_data();
    void displayTexts();
    void fileWithEveryKindOfLine();
    void crlfFile();
    void missingFile();
    void reparseStartsAfresh();
    void ignoredLinesCarryLineNumbers();
    void skippedLinesSayWhy_data();
    void skippedLinesSayWhy();
    void notARegularFile_data();
    void notARegularFile();
    void overlongLinesAreSkipped_data();
    void overlongLinesAreSkipped();
    void lineWithoutLineFeedsKeepsMemoryBounded();
};

// Each row pairs the text of a file with the picture describe() must give. An empty model means
// that the lines declare nothing, not that parsing fails, since parsed() stops the program on a
// failed parse.
void TestSignalDefinitions::grammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("model");

    QTest::newRow("empty file") << u""_s << u""_s;
    QTest::newRow("only comments") << u"// a\n/* b */\n  // c\n"_s << u""_s;
    QTest::newRow("mapping") << u"DASHBOARD_MAPPING(M, -40, 0.5)"_s << u"map:M=-40,0.5"_s;
    // Digits may end in a point but not start with one, so 5. is read as 5 while .5 in the next
    // row makes the whole line declare nothing.
    QTest::newRow("mapping trailing point") << u"DASHBOARD_MAPPING(M, 5., 2)"_s << u"map:M=5,2"_s;
    QTest::newRow("mapping leading point") << u"DASHBOARD_MAPPING(M, .5, 2)"_s << u""_s;
    QTest::newRow("mapping plus sign") << u"DASHBOARD_MAPPING(M, +5, 2)"_s << u""_s;
    QTest::newRow("mapping exponent") << u"DASHBOARD_MAPPING(M, 1e3, 2)"_s << u""_s;
    // A 1 followed by 400 zeros is 1e400, above the largest finite double of about 1.8e308. Such a
    // mapping is dropped instead of being stored as infinity.
    QTest::newRow("mapping overflowing a double")
        << u"DASHBOARD_MAPPING(M, 1%1, 2)"_s.arg(QString(400, u'0')) << u""_s;
    QTest::newRow("mapping scale overflowing a double")
        << u"DASHBOARD_MAPPING(M, 0, -1%1.5)"_s.arg(QString(400, u'0')) << u""_s;
    // Length alone is no reason to refuse a number: 0 with 300 decimal zeros is 0, and 1 with 300
    // zeros is 1e300, still within a double.
    QTest::newRow("mapping with many digits")
        << u"DASHBOARD_MAPPING(M, 0.%1, 1%2)"_s.arg(QString(300, u'0'), QString(300, u'0'))
        << u"map:M=0,1e+300"_s;
    // Unicode classes these characters as digits too, but numbers are accepted in ASCII digits
    // only.
    QTest::newRow("mapping in Arabic-Indic digits")
        << u"DASHBOARD_MAPPING(M, \u0665, \u0662)"_s << u""_s;
    QTest::newRow("mapping in fullwidth digits") << u"DASHBOARD_MAPPING(M, 1, \uff12)"_s << u""_s;
    QTest::newRow("mapping blanks everywhere")
        << u"  DASHBOARD_MAPPING ( M ,  1.25 ,\t-2 )"_s << u"map:M=1.25,-2"_s;
    QTest::newRow("signal") << u"DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)"_s
                            << u"sig:rpm|Engine speed|RAW"_s;
    QTest::newRow("signal label with commas and parentheses")
        << u"DASHBOARD_SIGNAL(x, \"a, b (c)\", M)"_s << u"sig:x|a, b (c)|M"_s;
    // A signal needs a label with text in it; an empty one makes the line declare nothing.
    QTest::newRow("signal empty label") << u"DASHBOARD_SIGNAL(spare, \"\", RAW)"_s << u""_s;
    QTest::newRow("signal unquoted label") << u"DASHBOARD_SIGNAL(x, label, RAW)"_s << u""_s;
    QTest::newRow("signal missing mapping") << u"DASHBOARD_SIGNAL(x, \"X\")"_s << u""_s;
    QTest::newRow("define of the macro")
        << u"#define DASHBOARD_SIGNAL(name, label, map) {name, label, map}"_s << u""_s;
    // What follows the closing parenthesis, here a semicolon and a comment, does not stop the
    // declaration from counting.
    QTest::newRow("trailing semicolon and comment")
        << u"DASHBOARD_SIGNAL(a, \"A\", M); // the a signal"_s << u"sig:a|A|M"_s;
    QTest::newRow("non-ascii identifiers")
        << u"DASHBOARD_SIGNAL(temp\u00e9rature, \"Temp\u00e9rature \u00b0C\", \u00c9CHELLE)"_s
        << u"sig:temp\u00e9rature|Temp\u00e9rature \u00b0C|\u00c9CHELLE"_s;
    QTest::newRow("group") << u"DASHBOARD_STATE_GROUP(MODE, \"Operating mode\");"_s
                           << u"grp:MODE|Operating mode"_s;
    // A state whose group is not yet known adds that group, with the id doubling as its label.
    QTest::newRow("state creates its group") << u"DASHBOARD_STATE(FAN, ON, \"Fan running\")"_s
                                             << u"grp:FAN|FAN st:ST_FAN_ON|Fan running"_s;
    // The later declaration does not replace the group the state has added; it becomes a second
    // record with the same id. Code that walks the group list must therefore expect repeated ids.
    QTest::newRow("state before its declared group")
        << u"DASHBOARD_STATE(G, S, \"x\")\nDASHBOARD_STATE_GROUP(G, \"Label\")"_s
        << u"grp:G|G grp:G|Label st:ST_G_S|x"_s;
    QTest::newRow("error") << u"DASHBOARD_ERROR(E_HOT, 17, \"Too hot\")"_s
                           << u"err:E_HOT=17|Too hot"_s;
    QTest::newRow("error negative code") << u"DASHBOARD_ERROR(E, -3, \"x\")"_s << u"err:E=-3|x"_s;
    QTest::newRow("error hex code") << u"DASHBOARD_ERROR(E, 0x10, \"x\")"_s << u""_s;
    QTest::newRow("error code in Arabic-Indic digits")
        << u"DASHBOARD_ERROR(E, \u0661\u0667, \"x\")"_s << u""_s;
    // 4294967296 is 2 to the power of 32, whose low 32 bits are all zero, so the code becomes 0
    // and the error is kept. This differs from mappings, where a number out of range drops the
    // line.
    QTest::newRow("error code beyond 32 bits")
        << u"DASHBOARD_ERROR(E, 4294967296, \"x\")"_s << u"err:E=0|x"_s;
    // Comments are judged line by line, with no memory of an open block. The first line is skipped
    // because it starts with the comment mark, but the declaration below it counts.
    QTest::newRow("macro inside a block comment")
        << u"/* disabled:\nDASHBOARD_SIGNAL(b, \"B\", M)\n*/"_s << u"sig:b|B|M"_s;
    QTest::newRow("line starting a block comment")
        << u"/* DASHBOARD_SIGNAL(b, \"B\", M) */"_s << u""_s;
    QTest::newRow("lower-case macro") << u"dashboard_signal(a, \"A\", M)"_s << u""_s;
    // The lists keep duplicates; choosing between them is left to the lookups.
    QTest::newRow("duplicates kept in order")
        << u"DASHBOARD_SIGNAL(a, \"First\", M)\nDASHBOARD_SIGNAL(a, \"Second\", N)"_s
        << u"sig:a|First|M sig:a|Second|N"_s;
}

void TestSignalDefinitions::grammar()
{
    QFETCH(QString, text);
    QFETCH(QString, model);
    QTemporaryDir dir;
    // Comparing the whole picture catches a surplus record as well as a missing or altered one.
    QCOMPARE(describe(parsed(dir, text)), model);
}

// Puts two declarations under the same name for every kind of record, with values that differ, so
// that each lookup shows which of the two it took.
void TestSignalDefinitions::lookupsFollowDeclarationOrder()
{
    QTemporaryDir dir;
    const SignalDefinitions defs = parsed(dir, uR"(
DASHBOARD_SIGNAL(rpm, "First", M)
DASHBOARD_SIGNAL(rpm, "Second", N)
DASHBOARD_MAPPING(M, 10, 2)
DASHBOARD_MAPPING(M, 0, 100)
DASHBOARD_MAPPING(N, 0, 3)
DASHBOARD_STATE_GROUP(G, "Old")
DASHBOARD_STATE_GROUP(G, "New")
DASHBOARD_STATE(G, S, "Old state")
DASHBOARD_STATE(G, S, "New state")
DASHBOARD_ERROR(E, 1, "Old text")
DASHBOARD_ERROR(E, 2, "New text")
)"_s);
    // Signals and mappings: the first declaration wins.
    QCOMPARE(defs.signalInfo(u"rpm"_s)->label, u"First"_s);
    QCOMPARE(defs.signalList().size(), 2);
    QCOMPARE(defs.signalMapping(u"M"_s)->scale, 2.0);
    // The first rpm uses M, and the first M has offset 10 and scale 2, so 5 becomes 5 * 2 + 10 =
    // 20. The second M would give 500, and mapping N of the second rpm would give 15.
    QCOMPARE(defs.toPhysical(u"rpm"_s, 5.0), 20.0);
    // Groups, states and errors: the last declaration wins.
    QCOMPARE(defs.stateGroup(u"G"_s)->label, u"New"_s);
    // Both group declarations are listed under the same id. The two states add no third entry,
    // because their group is already known.
    QCOMPARE(defs.stateGroupIds(), (QStringList{u"G"_s, u"G"_s}));
    QCOMPARE(defs.stateInfo(u"G"_s, u"S"_s)->label, u"New state"_s);
    QCOMPARE(defs.errorInfo(u"E"_s)->code, 2);
    // Exact, case-sensitive lookups; undeclared names stay raw.
    QVERIFY(!defs.signalInfo(u"RPM"_s));
    QVERIFY(!defs.stateGroup(u"g"_s));
    QCOMPARE(defs.toPhysical(u"RPM"_s, 5.0), 5.0);
    QVERIFY(!defs.errorInfo(u"e"_s));
}

// State lookups go through a key made by joining group and state with an underscore. Ids may hold
// underscores themselves, so A_B with X and A with B_X both yield ST_A_B_X. The later state then
// answers for both pairs, even across groups, while the list still holds the two records.
void TestSignalDefinitions::keyCollisionTakesLaterState()
{
    QTemporaryDir dir;
    const SignalDefinitions defs = parsed(dir, uR"(
DASHBOARD_STATE(A_B, X, "group A_B state X")
DASHBOARD_STATE(A, B_X, "group A state B_X")
)"_s);
    QCOMPARE(SignalDefinitions::stateKey(u"A_B"_s, u"X"_s), u"ST_A_B_X"_s);
    QCOMPARE(defs.stateInfo(u"A_B"_s, u"X"_s)->label, u"group A state B_X"_s);
    QCOMPARE(defs.stateInfo(u"A"_s, u"B_X"_s)->label, u"group A state B_X"_s);
    QCOMPARE(defs.stateList().size(), 2);
}

// The kind column selects the method that displayTexts() calls, and id is what it is called with.
// States are looked up in group G, so their rows give just the state id.
void TestSignalDefinitions::displayTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("declared signal") << u"signal"_s << u"rpm"_s << u"Engine speed"_s;
    QTest::newRow("first signal declaration") << u"signal"_s << u"twice"_s << u"First"_s;
    QTest::newRow("undeclared signal") << u"signal"_s << u"RPM"_s << u"RPM"_s;
    // With a fallback given, an undeclared signal shows that text in place of its id; a declared
    // one, as in the next row, ignores it.
    QTest::newRow("undeclared, fallback given") << u"signalOr"_s << u"boost"_s << u"given"_s;
    QTest::newRow("declared, fallback unused") << u"signalOr"_s << u"rpm"_s << u"Engine speed"_s;
    QTest::newRow("declared group") << u"group"_s << u"G"_s << u"Gear box"_s;
    // This and the next row both show the id, but for different reasons: H has a record made by
    // its state and labelled H, while X has no record.
    QTest::newRow("group only named by a state") << u"group"_s << u"H"_s << u"H"_s;
    QTest::newRow("undeclared group") << u"group"_s << u"X"_s << u"X"_s;
    QTest::newRow("declared state") << u"state"_s << u"S"_s << u"Neutral"_s;
    QTest::newRow("undeclared state") << u"state"_s << u"T"_s << u"T"_s;
    QTest::newRow("declared error") << u"error"_s << u"E_OVERHEAT"_s << u"Too hot"_s;
    QTest::newRow("undeclared error") << u"error"_s << u"E_1"_s << u"E_1"_s;
}

// The texts shown for ids: the declared label or text, else the id.
void TestSignalDefinitions::displayTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const SignalDefinitions defs = parsed(dir, uR"(
DASHBOARD_SIGNAL(rpm, "Engine speed", RAW)
DASHBOARD_SIGNAL(twice, "First", RAW)
DASHBOARD_SIGNAL(twice, "Second", RAW)
DASHBOARD_STATE_GROUP(G, "Gear box")
DASHBOARD_STATE(G, S, "Neutral")
DASHBOARD_STATE(H, S, "Held")
DASHBOARD_ERROR(E_OVERHEAT, 3, "Too hot")
)"_s);
    QString shown;
    // The closing else takes the error rows and any kind not named before it, so a new kind needs
    // a branch of its own above it.
    if (kind == u"signal")
        shown = defs.signalLabel(id);
    else if (kind == u"signalOr")
        shown = defs.signalLabel(id, u"given"_s);
    else if (kind == u"group")
        shown = defs.groupLabel(id);
    else if (kind == u"state")
        shown = defs.stateLabel(u"G"_s, id);
    else
        shown = defs.errorText(id);
    QCOMPARE(shown, expected);
}

// A controller's file with a pragma, comments, a mapping, signals with and
// without label, a state of an undeclared group, a declared group with its
// state and an error.
void TestSignalDefinitions::fileWithEveryKindOfLine()
{
    // POLAXIS_TESTDATA_DIR has to be defined as a string literal, since it is joined with the rest
    // of the path at compile time.
    SignalDefinitions defs(QStringLiteral(POLAXIS_TESTDATA_DIR "/fixtures/every-kind-of-line.def"));
    QVERIFY(defs.parse());
    QCOMPARE(defs.toPhysical(u"coolant"_s, 200), 60.0);
    QCOMPARE(defs.toPhysical(u"rpm"_s, 3000), 3000.0);
    QCOMPARE(defs.stateInfo(u"FAN"_s, u"ON"_s)->label, u"Fan running"_s);
    // The state made this group, so its label is the bare id.
    QCOMPARE(defs.stateGroup(u"FAN"_s)->label, u"FAN"_s);
    QCOMPARE(defs.stateGroupIds(), (QStringList{u"FAN"_s, u"MODE"_s}));
    QCOMPARE(defs.errorInfo(u"E_OVERTEMP"_s)->text, u"Over temperature"_s);
    QCOMPARE(defs.errorInfo(u"E_OVERTEMP"_s)->code, 17);
    QVERIFY(!defs.signalInfo(u"spare"_s));
    QVERIFY(defs.lastError().isEmpty());
}

// The carriage return before each line feed must not end up in a name or label, nor make a line
// count as ignored.
void TestSignalDefinitions::crlfFile()
{
    SignalDefinitions defs(QStringLiteral(POLAXIS_TESTDATA_DIR "/fixtures/crlf.def"));
    QVERIFY(defs.parse());
    QCOMPARE(describe(defs), u"map:M=1,2 sig:s|Label|M"_s);
    QVERIFY(defs.ignoredLines().isEmpty());
}

void TestSignalDefinitions::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"absent.def"_s);
    SignalDefinitions defs(path);
    QVERIFY(!defs.parse());
    QCOMPARE(defs.lastError(), u"Could not open file: %1"_s.arg(path));
    QVERIFY(defs.signalList().isEmpty());
    // The path is kept as given even when nothing could be read from it.
    QCOMPARE(defs.filePath(), path);
}

// One object is parsed three times: first without a file, then twice with the same content.
// Records are rebuilt on each call, but lastError() is not reset, so callers must judge success by
// what parse() returns and not by an empty message.
void TestSignalDefinitions::reparseStartsAfresh()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"d.def"_s);
    SignalDefinitions defs(path);
    QVERIFY(!defs.parse());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("DASHBOARD_SIGNAL(a, \"A\", M)\n");
    file.close();
    QVERIFY(defs.parse());
    QVERIFY(defs.parse());
    // One record after two successful parses shows that the second did not append to the first.
    QCOMPARE(defs.signalList().size(), 1);
    // The message of the failed parse outlives the later success.
    QCOMPARE(defs.lastError(), u"Could not open file: %1"_s.arg(path));
}

void TestSignalDefinitions::ignoredLinesCarryLineNumbers()
{
    QTemporaryDir dir;
    const SignalDefinitions defs =
        parsed(dir, u"#pragma once\n\n// note\n  DASHBOARD_SIGNAL(a, \"\", M)  \n"
                    "DASHBOARD_SIGNAL(b, \"B\", M)\n"_s);
    const QList<IgnoredLine> ignored = defs.ignoredLines();
    QCOMPARE(ignored.size(), 2);
    QCOMPARE(ignored.at(0).line, 1);
    QCOMPARE(ignored.at(0).text, u"#pragma once"_s);
    QCOMPARE(ignored.at(1).line, 4);
    QCOMPARE(ignored.at(1).text, u"DASHBOARD_SIGNAL(a, \"\", M)"_s);
}

void TestSignalDefinitions::skippedLinesSayWhy_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("problem"); // counted among the problems

    // The problem flag defaults to true; the preprocessor row at the end is the one that passes
    // false.
    const auto row = [](const char *name, const QString &line, const QString &reason,
                        bool problem = true) { QTest::newRow(name) << line << reason << problem; };
    row("misspelt macro", u"DASHBORD_SIGNAL(rpm, \"Engine speed\", RAW)"_s,
        u"unknown macro DASHBORD_SIGNAL"_s);
    row("lower-case macro", u"dashboard_signal(rpm, \"Engine speed\", RAW)"_s,
        u"unknown macro dashboard_signal"_s);
    row("missing comma", u"DASHBOARD_SIGNAL(rpm \"Engine speed\", RAW)"_s, u"missing comma"_s);
    row("unclosed parenthesis", u"DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW"_s,
        u"unclosed parenthesis"_s);
    // The open quote takes in the rest of the line, closing parenthesis included, yet the reason
    // names the quote as the cause and not the parenthesis.
    row("unclosed quote", u"DASHBOARD_SIGNAL(rpm, \"Engine speed, RAW)"_s,
        u"unclosed double quote"_s);
    row("no opening parenthesis", u"DASHBOARD_SIGNAL rpm"_s, u"missing opening parenthesis"_s);
    row("exponent", u"DASHBOARD_MAPPING(M, 1e3, 2)"_s, u"offset is not a number: 1e3"_s);
    row("leading point", u"DASHBOARD_MAPPING(M, 0, .5)"_s, u"scale is not a number: .5"_s);
    // Long numbers are cut in the reason: the 1 and 38 zeros make 39 characters, and the ellipsis
    // brings the excerpt to 40.
    row("beyond a double", u"DASHBOARD_MAPPING(M, 0, 1%1)"_s.arg(QString(400, u'0')),
        u"scale is out of range: 1%1\u2026"_s.arg(QString(38, u'0')));
    row("hex code", u"DASHBOARD_ERROR(E, 0x10, \"x\")"_s, u"code is not a whole number: 0x10"_s);
    // A signal with two arguments gets this message of its own instead of the general one about
    // the number of arguments used further down.
    row("signal without mapping", u"DASHBOARD_SIGNAL(rpm, \"Engine speed\")"_s,
        u"the signal names no mapping"_s);
    row("mapping without name", u"DASHBOARD_MAPPING(, 0, 1)"_s, u"missing name"_s);
    row("empty label", u"DASHBOARD_SIGNAL(a, \"\", M)"_s, u"empty label"_s);
    row("unquoted label", u"DASHBOARD_STATE_GROUP(G, Mode)"_s,
        u"label is not in double quotes: Mode"_s);
    row("quote in label", u"DASHBOARD_SIGNAL(a, \"x \"y\" z\", M)"_s,
        u"label holds a double quote, which cannot be written"_s);
    row("quoted state id", u"DASHBOARD_STATE(G, \"S\", \"x\")"_s, u"state is not a name: \"S\""_s);
    row("too few arguments", u"DASHBOARD_STATE_GROUP(G)"_s,
        u"DASHBOARD_STATE_GROUP takes 2 arguments, not 1"_s);
    row("too many arguments", u"DASHBOARD_ERROR(E, 1, \"x\", 2)"_s,
        u"DASHBOARD_ERROR takes 3 arguments, not 4"_s);
    // As no open block is remembered, the inner and closing lines of a block comment are reported
    // as if they stood alone.
    row("end of a block comment", u"*/"_s,
        u"not a comment: only lines starting with // or /* are"_s);
    row("inside a block comment", u"* board telemetry"_s,
        u"not a comment: only lines starting with // or /* are"_s);
    row("plain words", u"int main(void)"_s, u"not a declaration"_s);
    row("preprocessor line", u"#include \"telemetry.h\""_s, u"preprocessor line"_s, false);
}

// Sets the bad line between two good ones and indents it by two blanks. The good ones must both
// survive, and the ignored entry must carry line number 2, the text without its indent, and the
// reason.
void TestSignalDefinitions::skippedLinesSayWhy()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QFETCH(bool, problem);
    QTemporaryDir dir;
    // The line is still skipped; the lines around it still count.
    const SignalDefinitions defs = parsed(
        dir, u"DASHBOARD_SIGNAL(a, \"A\", M)\n  %1\nDASHBOARD_SIGNAL(b, \"B\", M)\n"_s.arg(line));
    QCOMPARE(describe(defs), u"sig:a|A|M sig:b|B|M"_s);
    QCOMPARE(defs.ignoredLines().size(), 1);
    const IgnoredLine ignored = defs.ignoredLines().constFirst();
    QCOMPARE(ignored.line, 2);
    QCOMPARE(ignored.text, line);
    QCOMPARE(ignored.reason, reason);
    // Preprocessor lines appear in ignoredLines() but not in problemLines(), so the two counts
    // differ for that row.
    QCOMPARE(defs.problemLines().size(), problem ? 1 : 0);
}

void TestSignalDefinitions::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("character device") << u"device"_s;
    QTest::newRow("FIFO without a writer") << u"fifo"_s;
    QTest::newRow("directory") << u"directory"_s;
}

void TestSignalDefinitions::notARegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = u"/dev/null"_s;
    if (kind == u"fifo") {
        // Opening a FIFO for reading normally blocks until a writer appears. The type of the file
        // therefore has to be found out without such an open, or this row would hang.
        path = dir.filePath(u"dashboard_signals.def"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"directory") {
        path = dir.path();
    }
    SignalDefinitions defs(path);
    QVERIFY(!defs.parse());
    QCOMPARE(defs.lastError(), u"Not a regular file: %1"_s.arg(path));
    QVERIFY(defs.signalList().isEmpty());
}

void TestSignalDefinitions::overlongLinesAreSkipped_data()
{
    // A declaration padded (inside its label) to exactly `length` characters.
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QByteArray>("terminator");
    QTest::addColumn<bool>("skipped");
    // The lengths follow this constant, but the reason expected in the test spells out 65536; the
    // two have to be kept in step.
    constexpr qsizetype max = SignalDefinitions::MaxLineLength;
    QTest::newRow("at the bound") << max << "\n"_ba << false;
    // The terminator does not count towards the length: with CR LF the line has two more bytes in
    // the file and is still accepted.
    QTest::newRow("at the bound, CR LF") << max << "\r\n"_ba << false;
    QTest::newRow("one past the bound") << max + 1 << "\n"_ba << true;
    // This is twice max + 1, the shortest length that is refused, so a line taken in pieces of
    // that size would end exactly on a piece boundary.
    QTest::newRow("twice the bound plus one") << 2 * max + 2 << "\n"_ba << true;
    QTest::newRow("many times the bound") << 7 * max + 5 << "\r\n"_ba << true;
    QTest::newRow("over-long last line without line feed") << 3 * max << ""_ba << true;
}

void TestSignalDefinitions::overlongLinesAreSkipped()
{
    QFETCH(qsizetype, length);
    QFETCH(QByteArray, terminator);
    QFETCH(bool, skipped);

    const QByteArray head = "DASHBOARD_SIGNAL(big, \"";
    const QByteArray tail = "\", M)";
    // The head has 23 characters and the tail 5, so a length of 65536 needs 65508 times x between
    // them. The length must be at least 28, or the count turns negative.
    const QByteArray big = head + QByteArray(length - head.size() - tail.size(), 'x') + tail;
    QByteArray text = "DASHBOARD_SIGNAL(a, \"A\", M)\n" + big + terminator;
    // Without a terminator nothing may follow, as it would become part of the long line. That row
    // thus tests a file that ends inside the line being skipped.
    if (!terminator.isEmpty())
        text += "#pragma once\nDASHBOARD_SIGNAL(b, \"B\", M)\n";

    QTemporaryDir dir;
    const SignalDefinitions defs = parsed(dir, QString::fromLatin1(text));
    QStringList names;
    for (const SignalInfo &info : defs.signalList())
        names << info.name;
    QStringList expectedNames{u"a"_s};
    if (!skipped)
        expectedNames << u"big"_s;
    if (!terminator.isEmpty())
        expectedNames << u"b"_s;
    QCOMPARE(names, expectedNames);

    // Lines after the skipped one keep their numbers.
    QList<IgnoredLine> expectedIgnored;
    // Only the first 60 characters of the long line are kept: the head of 23 and 37 times x.
    if (skipped)
        expectedIgnored.append(
            {2, QString::fromLatin1(big.left(60)), true, u"longer than 65536 characters"_s});
    if (!terminator.isEmpty())
        expectedIgnored.append({3, u"#pragma once"_s, false, u"preprocessor line"_s, true});
    const QList<IgnoredLine> ignored = defs.ignoredLines();
    QCOMPARE(ignored.size(), expectedIgnored.size());
    // The size check above returns on a mismatch, which keeps at(i) within both lists here.
    for (qsizetype i = 0; i < ignored.size(); ++i) {
        QCOMPARE(ignored.at(i).line, expectedIgnored.at(i).line);
        QCOMPARE(ignored.at(i).text, expectedIgnored.at(i).text);
        QCOMPARE(ignored.at(i).tooLong, expectedIgnored.at(i).tooLong);
        QCOMPARE(ignored.at(i).reason, expectedIgnored.at(i).reason);
    }
}

void TestSignalDefinitions::lineWithoutLineFeedsKeepsMemoryBounded()
{
    // 256 MiB of NUL bytes and no line feed (a sparse file: no disk used).
    // Read as one line it would take more than 512 MiB.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"zeros.def"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Extending the file fills it with zero bytes. Held as UTF-16 at two bytes a character,
    // 268435456 of them would need the 512 MiB named above.
    QVERIFY(file.resize(256 * 1024 * 1024));
    file.close();

    // ru_maxrss is the highest resident size the process has reached so far, in kilobytes on
    // Linux. It never falls, so the difference of two readings tells how far the work between them
    // raised the peak.
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKilobytes();
    SignalDefinitions defs(path);
    QVERIFY(defs.parse());
    const long grownMegabytes = (peakKilobytes() - before) / 1024;
    // The whole file is one line, so it must leave a single entry, marked as too long, and parsing
    // still succeeds.
    QCOMPARE(defs.ignoredLines().size(), 1);
    QVERIFY(defs.ignoredLines().first().tooLong);
#ifndef __SANITIZE_ADDRESS__
    // (The address sanitizer's allocator holds freed pieces back, so its
    // peak says nothing about what the reader keeps.)
    QVERIFY2(grownMegabytes < 100, qPrintable(u"peak grew by %1 MB"_s.arg(grownMegabytes)));
#else
    // The value is still computed in this build but not checked, so this line keeps the compiler
    // from warning about it.
    Q_UNUSED(grownMegabytes);
#endif
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSignalDefinitions)
#include "tst_signaldefinitions.moc"
