#include "common/clirun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString fixture = QStringLiteral(POLAXIS_TESTDATA_DIR "/fixtures/edge-cases.def");

} // namespace

class TestCliDefs : public QObject
{
    Q_OBJECT

private slots:
    void jsonModel();
    void textModelAndWarnings();
    void exitStatus_data();
    void exitStatus();
};

void TestCliDefs::jsonModel()
{
    const CliRun run = runCli({u"defs"_s, u"--json"_s, u"--to-physical"_s, u"rpm=10"_s,
                               u"--to-physical"_s, u"other=-2.5"_s, fixture});
    QCOMPARE(run.status, 0);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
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
    QCOMPARE(root[u"groups"].toArray(),
             (QJsonArray{QJsonObject{{u"id"_s, u"G"_s}, {u"label"_s, u"G"_s}},
                         QJsonObject{{u"id"_s, u"G"_s}, {u"label"_s, u"Label"_s}}}));
    QCOMPARE(root[u"states"].toArray(), (QJsonArray{QJsonObject{{u"groupId"_s, u"G"_s},
                                                                {u"stateId"_s, u"S"_s},
                                                                {u"label"_s, u"early"_s},
                                                                {u"key"_s, u"ST_G_S"_s}}}));
    QCOMPARE(root[u"errors"].toArray(),
             (QJsonArray{QJsonObject{{u"name"_s, u"E"_s}, {u"code"_s, -3}, {u"text"_s, u"x"_s}}}));
    QCOMPARE(root[u"ignored"].toArray(),
             (QJsonArray{
                 QJsonObject{{u"line"_s, 1}, {u"text"_s, u"#pragma once"_s}},
                 QJsonObject{{u"line"_s, 4}, {u"text"_s, u"DASHBOARD_MAPPING(M, 1e3, 2)"_s}},
                 QJsonObject{{u"line"_s, 10}, {u"text"_s, u"DASHBOARD_ERROR(E2, 0x10, \"x\")"_s}},
                 QJsonObject{{u"line"_s, 13}, {u"text"_s, u"*/"_s}}}));
    QCOMPARE(
        root[u"physical"].toArray(),
        (QJsonArray{QJsonObject{{u"name"_s, u"rpm"_s}, {u"raw"_s, 10}, {u"value"_s, 25}},
                    QJsonObject{{u"name"_s, u"other"_s}, {u"raw"_s, -2.5}, {u"value"_s, -2.5}}}));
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
    const QStringList warnings = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(warnings.size(), 4);
    QCOMPARE(warnings.at(1),
             fixture + u":4: warning: declares nothing: DASHBOARD_MAPPING(M, 1e3, 2)"_s);
}

void TestCliDefs::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrText");
    QTest::newRow("missing file") << QStringList{u"defs"_s, u"/nonexistent/x.def"_s} << 2
                                  << u"Could not open file: /nonexistent/x.def\n"_s;
    QTest::newRow("missing file, json")
        << QStringList{u"defs"_s, u"--json"_s, u"/nonexistent/x.def"_s} << 2
        << u"Could not open file: /nonexistent/x.def\n"_s;
    QTest::newRow("help") << QStringList{u"defs"_s, u"--help"_s} << 0 << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QString();
    QTest::newRow("no file") << QStringList{u"defs"_s} << 1 << QString();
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

QTEST_GUILESS_MAIN(TestCliDefs)
#include "tst_clidefs.moc"
