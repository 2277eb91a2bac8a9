/*
 * Checks that saving a table replaces the target whole or leaves it alone. A small writer function
 * stands in for a real export; the tests save through it, then read the target back and list its
 * folder. The failing saves cover a missing folder, a folder in the target's place, a file that
 * can't grow and a writer that gives up, and after each the earlier file must hold its old bytes.
 */
#include "common/filesizelimit.h"
#include "common/testfiles.h"
#include "export/csvfile.h"
#include "export/csvwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A table of about rows * 20 bytes, written as the exports write theirs.
CsvFile::Writer table(int rows)
{
    // The row count is captured by value because the function runs after table() has returned.
    return [rows](QIODevice &device) {
        CsvWriter writer(device);
        for (int row = 0; row < rows; ++row) {
            writer.appendNumber(row);
            writer.append(",0.123456789,42");
            writer.endRow();
        }
        // The result of finish() becomes the writer's own, which is how a write that failed midway
        // reaches CsvFile::save().
        return writer.finish();
    };
}

} // namespace

class TestCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void savesWholeFile();
    void failureLeavesOldFile_data();
    void failureLeavesOldFile();
};

void TestCsvFile::savesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"signals.csv"_s);
    QVERIFY(CsvFile::save(path, table(3)));
    QCOMPARE(fileBytes(path), "0,0.123456789,42\n1,0.123456789,42\n2,0.123456789,42\n"_ba);

    // A second export replaces the file whole.
    QString error = u"stale"_s;
    // The new table is shorter than the old one, 17 bytes against 51, so leftovers of the first
    // export would show at the end.
    QVERIFY(CsvFile::save(path, table(1), &error));
    QCOMPARE(fileBytes(path), "0,0.123456789,42\n"_ba);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"signals.csv"_s});
}

void TestCsvFile::failureLeavesOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expectedError"); // %1: the path

    QTest::newRow("folder missing") << u"folder missing"_s << u"Could not open file for writing."_s;
    QTest::newRow("target is a folder")
        << u"target is a folder"_s << u"Could not open file for writing."_s;
    // The reason after the colon comes from the system, so the row states just the start of the
    // message.
    QTest::newRow("full disk") << u"full disk"_s << u"Could not write %1: "_s;
    QTest::newRow("cancelled") << u"cancelled"_s << QString();
}

void TestCsvFile::failureLeavesOldFile()
{
    QFETCH(QString, failure);
    QFETCH(QString, expectedError);

    QTemporaryDir dir;
    const QString oldPath = dir.filePath(u"signals.csv"_s);
    QVERIFY(CsvFile::save(oldPath, table(2)));
    const QByteArray oldContent = fileBytes(oldPath);
    // Made for every row, though one uses it. The listing at the end asks for files and so passes
    // over it.
    QDir().mkdir(dir.filePath(u"folder.csv"_s));

    // The full disk and cancelled rows keep this path and so aim at the old export itself; the
    // other two aim beside it.
    QString path = oldPath;
    // About 2 MB, far beyond the 64 KiB allowed in the full disk row, so that save has to break
    // off midway.
    CsvFile::Writer writer = table(100000);
    if (failure == u"folder missing")
        path = dir.filePath(u"missing/signals.csv"_s);
    else if (failure == u"target is a folder")
        path = dir.filePath(u"folder.csv"_s);
    else if (failure == u"cancelled")
        writer = [](QIODevice &device) {
            // Data has already gone to the device when the writer gives up, so the old file
            // survives only if that data went elsewhere.
            device.write("time,rpm\n0.000000,1\n");
            return false;
        };

    // Starts out filled, so that the cancelled row, which expects no message, fails if the save
    // leaves the old text in place.
    QString error = u"stale"_s;
    bool saved = true;
    if (failure == u"full disk") {
        FileSizeLimit limit(64 * 1024);
        // If the limit isn't in force the save could succeed, and the test would blame the wrong
        // code.
        QVERIFY(limit.isActive());
        saved = CsvFile::save(path, writer, &error);
    } else {
        saved = CsvFile::save(path, writer, &error);
    }
    QVERIFY(!saved);
    if (expectedError.contains(u"%1"))
        QVERIFY2(error.startsWith(expectedError.arg(QDir::toNativeSeparators(path)))
                     && error.size() > expectedError.arg(path).size(),
                 qPrintable(error));
    else
        QCOMPARE(error, expectedError);

    // The old export is untouched and no temporary file is left beside it.
    QCOMPARE(fileBytes(oldPath), oldContent);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"signals.csv"_s});
}

QTEST_GUILESS_MAIN(TestCsvFile)
#include "tst_csvfile.moc"
