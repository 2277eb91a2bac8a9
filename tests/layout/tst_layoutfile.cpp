/*
 * Checks how LayoutFile turns a layout into JSON and back, and how it reads and writes layout
 * files when the text, the disk, the folder or the kind of file is wrong. sample() gives equal
 * documents for equal item counts, so a test can compare a file's bytes with toJson() of a fresh
 * sample. Limits on file size and permissions are held by objects in an inner scope, and the
 * results are checked after that scope ends. The program has its own main, which edits the
 * arguments before Qt Test sees them.
 */
#include "layout/layoutfile.h"

#include "common/filesizelimit.h"
#include "common/permissionsbind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void writesTheFileShape();
    void missingKeysTakeDefaults();
    void rejectsAnythingButAnObject_data();
    void rejectsAnythingButAnObject();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void writesInPlaceInAFolderItCannotWrite_data();
    void writesInPlaceInAFolderItCannotWrite();
    void readReportsUnopenableFile();
    void readRefusesAnythingButARegularFile_data();
    void readRefusesAnythingButARegularFile();

private:
    static LayoutDocument sample(int itemCount);
};

// The items differ in x and z only, so a swapped order is noticed: with three items the last has x
// 102 and z 2.
LayoutDocument TestLayoutFile::sample(int itemCount)
{
    LayoutDocument document;
    for (int i = 0; i < itemCount; ++i) {
        LayoutItemRecord item;
        item.type = u"DigitalDisplay"_s;
        item.signalEntries = {u"speed : Vehicle speed"_s, u"rpm"_s};
        item.x = 100 + i;
        // Negative and fractional, so the round trip covers both.
        item.y = -35.5;
        item.width = 250;
        item.height = 120;
        item.config = {{u"decimalPlaces"_s, 1}, {u"signal"_s, QString()}};
        item.z = i;
        document.items.append(item);
    }
    // The lengths are passed because both arrays contain zero bytes; without them the constructor
    // would stop at the first zero and leave windowState empty.
    document.windowGeometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
    document.windowState = QByteArray("\x00\xff\x00 state", 9);
    // isFullScreen keeps its default, which lets the round trip tell the two flags apart.
    document.isMaximized = true;
    return document;
}

void TestLayoutFile::roundTrip()
{
    const LayoutDocument written = sample(3);
    LayoutDocument read;
    QVERIFY(LayoutFile::fromJson(LayoutFile::toJson(written), &read));
    QCOMPARE(read.items.size(), 3);
    // Comparing field by field makes a failure point at the value that was lost.
    for (int i = 0; i < 3; ++i) {
        const LayoutItemRecord &a = written.items.at(i);
        const LayoutItemRecord &b = read.items.at(i);
        QCOMPARE(b.type, a.type);
        QCOMPARE(b.signalEntries, a.signalEntries);
        QCOMPARE(QPointF(b.x, b.y), QPointF(a.x, a.y));
        QCOMPARE(QSizeF(b.width, b.height), QSizeF(a.width, a.height));
        QCOMPARE(b.config, a.config);
        QCOMPARE(b.z, a.z);
    }
    QCOMPARE(read.windowGeometry, written.windowGeometry);
    QCOMPARE(read.windowState, written.windowState);
    QCOMPARE(read.isMaximized, true);
    QCOMPARE(read.isFullScreen, false);
}

void TestLayoutFile::writesTheFileShape()
{
    const QByteArray json = LayoutFile::toJson(sample(1));
    QVERIFY(json.contains("\n    \"")); // indented
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // JSON has no type for raw bytes, so the window state is stored as Base64 text: its nine bytes
    // make twelve characters, without padding.
    QCOMPARE(root.value(u"windowState").toString(), u"AP8AIHN0YXRl"_s);
    // toBool() would turn any other type into false, so the type itself is checked.
    QVERIFY(root.value(u"isMaximized").isBool());
    const QJsonObject item = root.value(u"items").toArray().at(0).toObject();
    // QJsonObject returns its keys sorted, so the list is alphabetical whatever the order in the
    // file. An added, dropped or renamed key fails here.
    QCOMPARE(item.keys(), (QStringList{u"config"_s, u"height"_s, u"signals"_s, u"type"_s,
                                       u"width"_s, u"x"_s, u"y"_s, u"z"_s}));
    QCOMPARE(item.value(u"signals").toArray().at(0).toString(), u"speed : Vehicle speed"_s);
}

void TestLayoutFile::missingKeysTakeDefaults()
{
    LayoutDocument document;
    // The three elements are an object without a type, a bare number, and an object whose config
    // and z have the wrong JSON type. None of them makes the whole document fail.
    QVERIFY(LayoutFile::fromJson(R"({"items": [{"signals": ["a", 5, true]}, 7,
                                     {"type": "Line", "config": [1], "z": "high"}]})",
                                 &document));
    QCOMPARE(document.items.size(), 3);
    const LayoutItemRecord &first = document.items.at(0);
    QVERIFY(first.type.isEmpty());
    // Numbers and booleans among the signals are turned into text instead of being dropped.
    QCOMPARE(first.signalEntries, (QStringList{u"a"_s, u"5"_s, u"true"_s}));
    QCOMPARE(QSizeF(first.width, first.height), QSizeF(0, 0));
    QCOMPARE(QPointF(first.x, first.y), QPointF(0, 0));
    // Elements that are no objects become empty items, skipped for their type.
    QVERIFY(document.items.at(1).type.isEmpty());
    QCOMPARE(document.items.at(2).type, u"Line"_s);
    QVERIFY(document.items.at(2).config.isEmpty());
    // The text "high" is no number, so z falls back to 0.
    QCOMPARE(document.items.at(2).z, 0.0);
    // Without window keys nothing asks for the window to change.
    QVERIFY(document.windowGeometry.isEmpty());
    QVERIFY(document.windowState.isEmpty());
    QVERIFY(!document.isMaximized && !document.isFullScreen);
}

void TestLayoutFile::rejectsAnythingButAnObject_data()
{
    // problem: what the reader says of the text, up to the JSON error's words.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("array") << QByteArray("[]") << u"the top level is an array, not an object"_s;
    // The text has 11 characters, so column 12 is the place just past its end, where the parser
    // still wanted more.
    QTest::newRow("syntax error") << QByteArray("{\"items\": [") << u"line 1, column 12: "_s;
    // On the third line the x of the second string is character 14. Each é takes two bytes in
    // UTF-8, so a count in bytes would give 16.
    QTest::newRow("on a later line, after non-ASCII text")
        << QByteArray("{\n  \"items\": [],\n  \"t\": \"\xc3\xa9\xc3\xa9\" \"x\"\n}")
        << u"line 3, column 14: "_s; // where the parser stopped, in characters
    QTest::newRow("empty") << QByteArray() << u"line 1, column 1: "_s;
    // The length is given because of the zero byte, and the expected text stops before the column
    // number, which is left open.
    QTest::newRow("garbage bytes") << QByteArray("\xff\xfe\x00\x01", 4) << u"line 1, column "_s;
}

void TestLayoutFile::rejectsAnythingButAnObject()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bad.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing flushes the buffered text, so that read() finds all of it.
    file.close();

    LayoutDocument document;
    QString said;
    // The file opens without trouble, so each row must end in InvalidFormat and not in CannotOpen.
    QCOMPARE(LayoutFile::read(path, &document, &said), LayoutFile::ReadStatus::InvalidFormat);
    QVERIFY2(said.startsWith(problem), qPrintable(said));
    // A syntax error names the parser's account of it after the place.
    if (problem.endsWith(u": "))
        QVERIFY2(said.size() > problem.size() + 3, qPrintable(said));
}

void TestLayoutFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("parent is a regular file") << false;
    QTest::newRow("disk full during the write") << true;
}

void TestLayoutFile::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(u"layout.json"_s);
    // Taken from toJson() and not from the file, so the later comparison also proves that write()
    // stores exactly those bytes.
    const QByteArray oldContent = LayoutFile::toJson(sample(1));
    QVERIFY(LayoutFile::write(oldPath, sample(1)));

    bool written = true;
    if (diskFull) {
        // Twenty items cannot fit in 200 bytes: their type names alone take 280.
        FileSizeLimit limit(200);
        // Tells a limit that did not take hold from a fault in write().
        QVERIFY(limit.isActive());
        written = LayoutFile::write(oldPath, sample(20));
    } else {
        // The path treats the old layout as a folder, so nothing can be created below it.
        written = LayoutFile::write(oldPath + u"/inner.json"_s, sample(20));
    }
    QVERIFY(!written);

    QFile file(oldPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), oldContent);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"layout.json"_s});

    // Once the disk has room again the same save replaces the file whole.
    QVERIFY(LayoutFile::write(oldPath, sample(20)));
    LayoutDocument read;
    QCOMPARE(LayoutFile::read(oldPath, &read), LayoutFile::ReadStatus::Ok);
    QCOMPARE(read.items.size(), 20);
}

void TestLayoutFile::writesInPlaceInAFolderItCannotWrite_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<bool>("written");

    // With the folder closed, an existing layout can still be overwritten, because that needs only
    // the file's own write permission.
    QTest::newRow("over a writable layout") << true << false << true;
    // Here the write in place starts and then runs out of room, so the old bytes have to be put
    // back.
    QTest::newRow("disk full keeps the old layout") << true << true << false;
    // With no file to overwrite and no right to create one, the save fails and the folder stays
    // empty.
    QTest::newRow("new file") << false << false << false;
}

// A shared folder of layouts: no temporary file can be made beside the
// layout, which the user may still write.
void TestLayoutFile::writesInPlaceInAFolderItCannotWrite()
{
    QFETCH(bool, exists);
    QFETCH(bool, diskFull);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"layout.json"_s);
    const QByteArray oldContent = LayoutFile::toJson(sample(1));
    // The old layout has to be there before the folder is closed, as it could not be created
    // afterwards.
    if (exists)
        QVERIFY(LayoutFile::write(path, sample(1)));
    QFile folder(dir.path());
    const QFileDevice::Permissions writable = folder.permissions();
    QVERIFY(folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    bool saved = false;
    {
        PermissionsBind bound;
        QVERIFY(bound.isActive());
        // Proves that the folder really refuses new files. If it did not, the save could take the
        // ordinary way and the test would pass without touching the write in place.
        QVERIFY(!QFile(dir.filePath(u"probe"_s)).open(QIODevice::WriteOnly));
        if (diskFull) {
            // Room for the old layout, which the write in place frees, and
            // not for the new one.
            FileSizeLimit limit(oldContent.size() + 100);
            QVERIFY(limit.isActive());
            // Nineteen more items need far more than the 100 spare bytes, so this write is bound
            // to hit the limit.
            saved = LayoutFile::write(path, sample(20));
        } else {
            saved = LayoutFile::write(path, sample(20));
        }
    }
    // Restored before the results are compared, because a failing comparison returns at once and
    // the temporary folder must be able to delete its content.
    QVERIFY(folder.setPermissions(writable));
    QCOMPARE(saved, written);

    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             exists ? QStringList{u"layout.json"_s} : QStringList());
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written ? LayoutFile::toJson(sample(20)) : oldContent);
    }
}

void TestLayoutFile::readReportsUnopenableFile()
{
    QTemporaryDir dir;
    LayoutDocument document;
    QCOMPARE(LayoutFile::read(dir.filePath(u"missing.json"_s), &document),
             LayoutFile::ReadStatus::CannotOpen);
    // A folder counts as a file that cannot be opened, not as one with bad content.
    QCOMPARE(LayoutFile::read(dir.path(), &document), LayoutFile::ReadStatus::CannotOpen);
}

void TestLayoutFile::readRefusesAnythingButARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<LayoutFile::ReadStatus>("status");

    QTest::newRow("named pipe") << u"fifo"_s << LayoutFile::ReadStatus::CannotOpen;
    // Reading such a device to its end would not finish, so it has to be refused beforehand. The
    // name starts as a path and is used as one below.
    QTest::newRow("endless device") << u"/dev/zero"_s << LayoutFile::ReadStatus::CannotOpen;
    QTest::newRow("link to a device") << u"link"_s << LayoutFile::ReadStatus::CannotOpen;
    QTest::newRow("larger than any layout") << u"huge"_s << LayoutFile::ReadStatus::CannotOpen;
    // Exactly maximumBytes is still read and then fails as JSON, since the file holds only zero
    // bytes. One byte more is refused, and the two statuses tell these cases apart.
    QTest::newRow("largest layout read") << u"largest"_s << LayoutFile::ReadStatus::InvalidFormat;
}

// The largest files are sparse: they cost no disk space, only reading.
void TestLayoutFile::readRefusesAnythingButARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(LayoutFile::ReadStatus, status);
    QTemporaryDir dir;
    QString path = dir.filePath(u"layout.json"_s);
    if (kind == u"fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"link") {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else if (kind == u"huge" || kind == u"largest") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(LayoutFile::maximumBytes + (kind == u"huge" ? 1 : 0)));
    } else {
        path = kind;
    }

    // Something that opened the pipe would wait for this writer and read a
    // valid layout; a refusal must not open it at all.
    std::thread writer;
    if (kind == u"fifo") {
        // Opening a pipe for writing waits until someone opens it for reading, so it needs a
        // thread of its own. The path is copied, which leaves the thread nothing to share with the
        // test.
        writer = std::thread([path] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            if (fd >= 0) {
                (void)!::write(fd, "{}", 2);
                ::close(fd);
            }
        });
    }
    LayoutDocument document;
    // The result is kept and compared only after the join: a failing QCOMPARE returns, and
    // destroying a thread that is still joinable ends the program.
    const LayoutFile::ReadStatus read = LayoutFile::read(path, &document);
    if (writer.joinable()) {
        // A reader of our own lets the writer finish.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        // The descriptor stays open until the thread has finished, because writing to a pipe
        // without a reader raises SIGPIPE.
        writer.join();
        ::close(fd);
    }
    QCOMPARE(read, status);
}

// Without a GUI application there is no platform to choose; the option that
// every test is started with is dropped.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const qsizetype platform = arguments.indexOf(u"-platform"_s);
    // Index 0 is the program's name and -1 means the option is absent. The option and its value
    // are removed together, but if it comes last, say at index 3 of 4, qMin gives 1 and the
    // removal stays inside the list.
    if (platform > 0)
        arguments.remove(platform, qMin<qsizetype>(2, arguments.size() - platform));
    TestLayoutFile test;
    return QTest::qExec(&test, arguments);
}
#include "tst_layoutfile.moc"
