/*
 * Checks that pictures are read by content, that bad or oversized files are refused with a
 * message, and that the refusal costs little time and memory. initTestCase() must run first: it
 * fills the temporary directory and the list of bad files that later tests read. The successful
 * reads write their own files into the same directory, while limits() needs no file because it
 * passes sizes straight to fitsLimits().
 */
#include "widgets/picturereader.h"

#include "picturefiles.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPictureReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readsPictures_data();
    void readsPictures();
    void oneBitPngsAreGenuine();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void enormousPictureCostsNoMemory();
    void limits_data();
    void limits();

private:
    // Shared by all tests that use files and removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Filled once in initTestCase() and turned into rows by refusesBadFiles_data().
    QList<PictureFiles::BadFile> m_badFiles;
};

void TestPictureReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_badFiles = PictureFiles::writeBadFiles(QDir(m_dir.path()));
    QVERIFY(!m_badFiles.isEmpty());
}

void TestPictureReader::readsPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("png") << u"a.png"_s << QByteArray("PNG");
    QTest::newRow("jpeg") << u"a.jpg"_s << QByteArray("JPEG");
    QTest::newRow("bmp") << u"a.bmp"_s << QByteArray("BMP");
    // The content decides, not the name.
    QTest::newRow("png named .jpg") << u"b.jpg"_s << QByteArray("PNG");
    QTest::newRow("png without suffix") << u"picture"_s << QByteArray("PNG");
}

void TestPictureReader::readsPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);

    // Qt lists its formats in lower case, hence the conversion. A missing image plugin skips only
    // this row.
    if (!QImageReader::supportedImageFormats().contains(format.toLower()))
        QSKIP("format not available");
    const QString path = m_dir.filePath(name);
    const QImage written = PictureFiles::twoColourImage(QSize(64, 32));
    // The format is passed explicitly because save() would otherwise go by the suffix and write a
    // JPEG into b.jpg.
    QVERIFY(written.save(path, format.constData()));
    // A successful read may leave the caller's text alone or clear it, but must not put a message
    // there.
    QString error = u"stale"_s;
    const QImage read = PictureReader::read(path, &error);
    QVERIFY2(!read.isNull(), qPrintable(error));
    QVERIFY(error == u"stale"_s || error.isEmpty());
    QCOMPARE(read.size(), QSize(64, 32));
    // The samples lie well to the left and right in the 64-pixel width. They are compared with
    // thresholds because JPEG doesn't keep exact colours.
    QVERIFY(qRed(read.pixel(8, 16)) > 200 && qBlue(read.pixel(8, 16)) < 60);
    QVERIFY(qBlue(read.pixel(56, 16)) > 200 && qRed(read.pixel(56, 16)) < 60);
}

// The enormous fixtures are built like this small one, which decodes: they
// are refused for their size, not for a fault of their own.
void TestPictureReader::oneBitPngsAreGenuine()
{
    const QString path = m_dir.filePath(u"small-one-bit.png"_s);
    QVERIFY(PictureFiles::writeFile(path, PictureFiles::enormousPng(300, 200)));
    QString error;
    const QImage read = PictureReader::read(path, &error);
    QVERIFY2(!read.isNull(), qPrintable(error));
    QCOMPARE(read.size(), QSize(300, 200));
    QCOMPARE(read.pixel(150, 100), qRgb(0, 0, 0));
}

void TestPictureReader::refusesBadFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const PictureFiles::BadFile &file : std::as_const(m_badFiles))
        QTest::newRow(qPrintable(file.name)) << file.path;
}

// Each one is refused with a reason, promptly: a named pipe with no writer
// must not block the dashboard.
void TestPictureReader::refusesBadFiles()
{
    QFETCH(QString, path);

    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(PictureReader::read(path, &error).isNull());
    QVERIFY(!error.isEmpty());
    // The message has to name the file, not just the reason.
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

// The 30,000 x 30,000 PNG is a few hundred kilobytes; decoded it would take
// 112 MB as one bit per pixel and 3.6 GB as the dashboard paints it. Its
// header is enough to refuse it.
void TestPictureReader::enormousPictureCostsNoMemory()
{
    // No test writes this file itself; it has to be among those that writeBadFiles() put there.
    const QString path = m_dir.filePath(u"enormous.png"_s);
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    // Also proves that the file exists, since the size check above would accept a missing file as
    // 0 bytes.
    QCOMPARE(QImageReader(path).size(), QSize(30000, 30000));
    // Taken after the header was read above, so that reader isn't counted. A peak doesn't fall
    // again, so a large buffer freed before read() returns would still show.
    const qint64 before = PictureFiles::peakResidentBytes();
    QString error;
    QVERIFY(PictureReader::read(path, &error).isNull());
    QVERIFY2(error.contains(u"30000 x 30000"_s), qPrintable(error));
    const qint64 grown = PictureFiles::peakResidentBytes() - before;
    QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(u"%1 bytes"_s.arg(grown)));
}

void TestPictureReader::limits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fits");

    QTest::newRow("logo") << QSize(160, 64) << true;
    // Exactly at the area limit: 8192 * 4096 = 33,554,432 pixels, which is 32 * 1024 * 1024. One
    // more row is refused below.
    QTest::newRow("photo of 32 megapixels") << QSize(8192, 4096) << true;
    QTest::newRow("longest side") << QSize(16384, 10) << true;
    // Only 163,850 pixels, so it is the side limit of 16384 alone that refuses it.
    QTest::newRow("one pixel too long") << QSize(16385, 10) << false;
    QTest::newRow("one row too many") << QSize(8192, 4097) << false;
    // Each side is allowed, but the area is eight times the limit, so both checks are needed.
    QTest::newRow("square at the side limit") << QSize(16384, 16384) << false;
    QTest::newRow("empty") << QSize(0, 10) << false;
    // The product of the sides is 1, so a check of the area alone would let this through.
    QTest::newRow("invalid") << QSize(-1, -1) << false;
}

void TestPictureReader::limits()
{
    QFETCH(QSize, size);
    QFETCH(bool, fits);

    QCOMPARE(PictureReader::fitsLimits(size), fits);
}

QTEST_MAIN(TestPictureReader)
#include "tst_picturereader.moc"
