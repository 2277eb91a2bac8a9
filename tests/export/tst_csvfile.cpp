/*
 * Saves CSV tables through CsvFile::save into temporary folders and checks that an export arrives
 * whole or, when it fails, leaves the earlier file as it was. Each save takes a writer callback
 * that fills a device and returns whether that worked; the tests then read the target back and
 * list its folder to catch stray files. Full disks and closed folders are set up by helper objects
 * that live only around the save, and the pipe test uses POSIX calls directly.
 */
#include "common/filesizelimit.h"
#include "common/permissionsbind.h"
#include "common/testfiles.h"
#include "export/csvfile.h"
#include "export/csvwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A table of about rows * 20 bytes, written as the exports write theirs.
CsvFile::Writer table(int rows)
{
    // The callback runs after table() has returned, so rows is captured by value.
    return [rows](QIODevice &device) {
        CsvWriter writer(device);
        for (int row = 0; row < rows; ++row) {
            writer.appendNumber(row);
            // The leading comma follows the number just appended: row 0 becomes "0,0.123456789,42"
            // and a line feed, 17 bytes, and a five-digit row takes 21.
            writer.append(",0.123456789,42");
            writer.endRow();
        }
        return writer.finish();
    };
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot ending in _data first to
// fill the table for the slot it is named after.
class TestCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void savesWholeFile();
    void failureLeavesOldFile_data();
    void failureLeavesOldFile();
    void streamsIntoNamedPipe();
    void writesInPlaceInClosedFolder();
};

void TestCsvFile::savesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"signals.csv"_s);
    QVERIFY(CsvFile::save(path, table(3)));
    QCOMPARE(fileBytes(path), "0,0.123456789,42\n1,0.123456789,42\n2,0.123456789,42\n"_ba);

    // A second export replaces the file whole.
    QString error = u"stale"_s;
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
    // Only the beginning is compared, because the system's own reason follows the colon.
    QTest::newRow("full disk") << u"full disk"_s << u"Could not write %1: "_s;
    // A cancelled export expects an empty error, so save() has to clear the "stale" text it is
    // handed.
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
    // Made for every row but used by one; the final listing asks for files only, so this folder
    // does not show up in it.
    QDir().mkdir(dir.filePath(u"folder.csv"_s));

    QString path = oldPath;
    // About 2 MB of text, far more than the 64 KiB that the full disk row allows.
    CsvFile::Writer writer = table(100000);
    if (failure == u"folder missing")
        path = dir.filePath(u"missing/signals.csv"_s);
    else if (failure == u"target is a folder")
        path = dir.filePath(u"folder.csv"_s);
    else if (failure == u"cancelled")
        writer = [](QIODevice &device) {
            // Some bytes are written before giving up, so there is partial output that must not
            // reach the old file.
            device.write("time,rpm\n0.000000,1\n");
            return false;
        };

    QString error = u"stale"_s;
    bool saved = true;
    if (failure == u"full disk") {
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        saved = CsvFile::save(path, writer, &error);
    } else {
        saved = CsvFile::save(path, writer, &error);
    }
    QVERIFY(!saved);
    // The second condition wants text after the expected prefix. Converting separators swaps
    // single characters, so the prefix has the same length with either form of the path.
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

void TestCsvFile::streamsIntoNamedPipe()
{
    // A reader waits on the pipe, as another program would; the table
    // must reach it, and the pipe must still be a pipe afterwards.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"signals.csv"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opening a pipe for writing normally waits for a reader, and this one thread plays both
    // parts. The reader therefore opens first, and O_NONBLOCK lets it return though no writer is
    // there yet.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);

    QString error;
    const bool saved = CsvFile::save(path, table(3), &error); // fits the pipe's buffer
    QByteArray received(4096, '\0');
    const ssize_t n = ::read(reader, received.data(), size_t(received.size()));
    ::close(reader);
    // A failed read gives -1, which becomes an empty array here and fails the comparison below
    // instead of reaching resize() as a negative size.
    received.resize(qMax<ssize_t>(n, 0));

    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(received, "0,0.123456789,42\n1,0.123456789,42\n2,0.123456789,42\n"_ba);
    struct stat status
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    // QDir::Files alone lists regular files; QDir::System adds pipes.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{u"signals.csv"_s});
}

void TestCsvFile::writesInPlaceInClosedFolder()
{
    // An export the user may replace, in a folder where no temporary file
    // can be made beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"signals.csv"_s);
    writeFileBytes(path, "an earlier export\n");
    // Without write permission on the folder no entry can be created, renamed or removed, while
    // the file inside keeps its own permissions.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QString error;
    bool saved = false;
    {
        PermissionsBind bind;
        if (!bind.isActive())
            QSKIP("file permissions do not bind this process");
        saved = CsvFile::save(path, table(2), &error);
    }
    // Restored ahead of the checks, since a failing check returns at once and the temporary folder
    // could then not remove its file.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(fileBytes(path), "0,0.123456789,42\n1,0.123456789,42\n"_ba);
}

QTEST_GUILESS_MAIN(TestCsvFile)
#include "tst_csvfile.moc"
