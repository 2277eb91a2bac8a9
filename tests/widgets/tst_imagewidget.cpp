/*
 * Checks ImageWidget from its placement arithmetic up to its drawn pixels, its file handling and
 * its configuration form. A picture enters a widget through loadConfig(), a drop or
 * applyConfigForm(), and the tests read the outcome back from picture(), path(), saveConfig() or a
 * rendering examined pixel by pixel. The sample pictures are written once into a temporary folder
 * that holds a project folder and a neighbour beside it. The project folder setting is shared by
 * the whole process, so tests that need one set it themselves and it is emptied after each test.
 */
#include "widgets/imagewidget.h"

#include "common/modaldriver.h"
#include "picturefiles.h"
#include "pixelprobe.h"
#include "signals/projectdefinitions.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test calls the slots in the order declared here, and a slot ending in _data supplies the rows
// for the slot of the same name. initTestCase() comes before them all, which the rows built from
// m_badFiles rely on.
class TestImageWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void defaults();
    void targetRect_data();
    void targetRect();
    void scalingModes_data();
    void scalingModes();
    void devicePixelRatio();
    void opacity_data();
    void opacity();
    void border();
    void drops_data();
    void drops();
    void paths_data();
    void paths();
    void filesInAndOutOfTheProject();
    void noProjectFolder();
    void badFilesKeepThePicture_data();
    void badFilesKeepThePicture();
    void loadConfig_data();
    void loadConfig();
    void configForm();
    void browseChoosesAFile_data();
    void browseChoosesAFile();
    void applyKeepsDroppedImageData();
    void ignoresValues();

private:
    QString write(const QString &relative, const QImage &image);

    // Owns every file the tests write and removes them when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_project;   // a project folder with pics/logo.png
    QString m_elsewhere; // a folder beside it with other.png
    QString m_logo;      // 40 x 20, red and blue
    QString m_other;     // 30 x 30, red and blue
    QString m_green;     // 16 x 16, all green
    // Filled by initTestCase(); each entry becomes one row of badFilesKeepThePicture(), and
    // drops() uses the first.
    QList<PictureFiles::BadFile> m_badFiles;
};

namespace {
// The colour expected of the hint text; tests also count it to prove that the hint is absent.
const QColor hintGrey(160, 160, 164);
// The background expected behind the picture. Some checks compare it exactly, and opacity()
// computes its blends from the 239.
const QColor window(239, 239, 239);

// Predicates on one pixel, passed to PixelProbe::count() and bounds() or called directly. The wide
// tolerance of 60 still matches pixels slightly changed by scaling.
auto reddish = PixelProbe::isColour(QColor(255, 0, 0), 60);
auto bluish = PixelProbe::isColour(QColor(0, 0, 255), 60);

QImage solid(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString describe(const QRect &r)
{
    return u"(%1,%2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The defaults describe a refusal, so a field left untouched cannot pass for an accepted drop.
struct DropResult
{
    bool dragAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag that enters the widget and is dropped on it, through the widget's
// own event handling.
DropResult dragAndDrop(QWidget &widget, const QMimeData *mime)
{
    DropResult result;
    const QPoint centre = widget.rect().center();
    // Both copy and move are offered, so the action read back later shows which one the widget
    // settled on.
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                          Qt::NoModifier);
    // The event starts out ignored, so an accepted state afterwards can only come from its
    // handling.
    enter.ignore();
    QApplication::sendEvent(&widget, &enter);
    result.dragAccepted = enter.isAccepted();
    // The drop is sent even when the drag was refused, so the two answers are tested separately; a
    // text holding a web URL, for instance, passes the first and fails the second.
    QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                    Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(&widget, &drop);
    result.dropAccepted = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

// Returns the fields in row order, which for the image form is 0 path, 1 scale, 2 opacity. Every
// row must have a field item, because the result of itemAt() is used without a null check.
QList<QWidget *> fieldsOf(QFormLayout *form)
{
    QList<QWidget *> fields;
    for (int row = 0; row < form->rowCount(); ++row)
        fields << form->itemAt(row, QFormLayout::FieldRole)->widget();
    return fields;
}

QString rowLabel(QFormLayout *form, int row)
{
    // The row must have a label item; a label widget that is not a QLabel yields an empty string.
    auto *text = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
    return text ? text->text() : QString();
}
} // namespace

// Saves a picture under the temporary folder and returns its absolute path, or an empty string if
// saving failed. The parent folders are made first because QImage::save() does not create them;
// the format follows from the file suffix.
QString TestImageWidget::write(const QString &relative, const QImage &image)
{
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path) ? path : QString();
}

void TestImageWidget::initTestCase()
{
    // Comes before any rendering, since defaults() measures where the hint text lands.
    PixelProbe::useFixedFont();
    // Redirects Qt's standard data, configuration and cache locations to test folders, so a run
    // stays away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_project = m_dir.filePath(u"project"_s);
    m_elsewhere = m_dir.filePath(u"elsewhere"_s);
    // The logo lies inside the project folder and the other picture in a sibling of it, so
    // relative to the project they are pics/logo.png and ../elsewhere/other.png.
    m_logo = write(u"project/pics/logo.png"_s, PictureFiles::twoColourImage(QSize(40, 20)));
    m_other = write(u"elsewhere/other.png"_s, PictureFiles::twoColourImage(QSize(30, 30)));
    m_green = write(u"elsewhere/green.png"_s, solid(QSize(16, 16), Qt::green));
    QVERIFY(!m_logo.isEmpty() && !m_other.isEmpty() && !m_green.isEmpty());
    QDir(m_dir.path()).mkdir(u"bad"_s);
    m_badFiles = PictureFiles::writeBadFiles(QDir(m_dir.filePath(u"bad"_s)));
    // An empty list would leave the bad file test without rows, and drops() calls first() on it,
    // which needs at least one entry.
    QVERIFY(!m_badFiles.isEmpty());
}

void TestImageWidget::cleanup()
{
    // Called after every test and every data row, also after a failed one, so a project folder set
    // by one test cannot change how the next resolves its paths.
    setProjectFolder(QString());
}

void TestImageWidget::defaults()
{
    ImageWidget image;
    QVERIFY(image.acceptDrops());
    QCOMPARE(image.minimumSize(), QSize(80, 60));
    QVERIFY(image.picture().isNull());
    // An untouched widget still saves all four keys; mode 0 is contain.
    QCOMPARE(image.saveConfig(),
             (QJsonObject{
                 {u"path"_s, u""_s}, {u"mode"_s, 0}, {u"opacity"_s, 100}, {u"border"_s, false}}));

    // "Drop image or choose file…" in grey in the middle, on the window colour.
    const QImage shown = PixelProbe::render(image, QSize(240, 120));
    // The tolerance takes in smoothed glyph edges, which are blends of the grey and the
    // background.
    const auto grey = PixelProbe::isColour(hintGrey, 30);
    QVERIFY(PixelProbe::count(shown, grey) > 50);
    const QRect ink = PixelProbe::bounds(shown, grey);
    // The middle of the 240 x 120 rendering is (120, 60). Two pixels of slack allow for the glyphs
    // not filling their text box evenly.
    QVERIFY2(qAbs(ink.center().x() - 120) <= 2 && qAbs(ink.center().y() - 60) <= 2,
             qPrintable(describe(ink)));
    QCOMPARE(QColor(shown.pixel(0, 0)), window);
    // No dark pixel at all means that no frame is drawn by default.
    QCOMPARE(PixelProbe::count(shown, PixelProbe::isDark), 0);
}

void TestImageWidget::targetRect_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("target");

    // The drawing area of a 204 x 204 widget is (2, 2, 200, 200), its centre
    // (101, 101).
    const QSize square(204, 204);
    const QSize wide(400, 100);
    // Contain takes the smaller ratio, 200 / 400 = 0.5, giving 200 x 50. Half of that size
    // subtracted from the centre (101, 101) gives the corner (1, 76).
    QTest::newRow("contain") << square << wide << 0 << QRect(1, 76, 200, 50);
    // Cover takes the larger ratio, 200 / 100 = 2, giving 800 x 200 and the corner (101 - 400, 101
    // - 100) = (-299, 1). The target may therefore reach far outside the widget.
    QTest::newRow("cover") << square << wide << 1 << QRect(-299, 1, 800, 200);
    QTest::newRow("stretch") << square << wide << 2 << QRect(2, 2, 200, 200);
    QTest::newRow("actual size") << square << wide << 3 << QRect(2, 2, 400, 100);
    QTest::newRow("unknown mode") << square << wide << 4 << QRect();
    QTest::newRow("negative mode") << square << wide << -1 << QRect();
    // The drawing area is (2, 2, 100, 50) and its integer centre (51, 26). The 10 x 5 picture
    // grows tenfold to 100 x 50, and 51 - 50 and 26 - 25 put it at (1, 1), one pixel up and left
    // of the area.
    QTest::newRow("contain enlarges, centred by integer halves")
        << QSize(104, 54) << QSize(10, 5) << 0 << QRect(1, 1, 100, 50);
    // The ratios are 100 / 10 = 10 and 50 / 20 = 2.5; the larger gives 100 x 200, placed at (51 -
    // 50, 26 - 100).
    QTest::newRow("cover of a tall picture")
        << QSize(104, 54) << QSize(10, 20) << 1 << QRect(1, -74, 100, 200);
    // Taking 2 pixels off each side of a 3 x 3 widget leaves nothing to draw in.
    QTest::newRow("widget smaller than its frame") << QSize(3, 3) << wide << 0 << QRect(2, 2, 0, 0);
}

void TestImageWidget::targetRect()
{
    QFETCH(QSize, widget);
    QFETCH(QSize, picture);
    QFETCH(int, mode);
    QFETCH(QRect, target);

    const QRect actual = ImageWidget::targetRect(widget, picture, mode);
    // Any empty rectangle equals any other here: for unknown modes and tiny widgets only the
    // emptiness matters, not the position.
    QVERIFY2(actual == target || (actual.isEmpty() && target.isEmpty()),
             qPrintable(describe(actual)));
}

void TestImageWidget::scalingModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("shown"); // the picture's pixels inside the widget
    QTest::addColumn<int>("splitX");  // first blue column, -1 when none

    // A 400 x 100 picture, left half red, in a 204 x 204 widget.
    QTest::newRow("contain: 200 x 50 centred") << 0 << QRect(1, 76, 200, 50) << 101;
    // The target runs from x = -299 for 800 pixels, so the widget cuts it to columns 0 to 203.
    // Blue starts in the middle of the target, at -299 + 400 = 101.
    QTest::newRow("cover: cut at the widget's edges") << 1 << QRect(0, 1, 204, 200) << 101;
    QTest::newRow("stretch: the drawing area") << 2 << QRect(2, 2, 200, 200) << 102;
    // Drawing starts at x = 2, so 202 of the 400 columns fit in the 204 wide widget; blue starts
    // at 2 + 200 = 202 and only two columns of it show.
    QTest::newRow("actual size: from the top left, cut off") << 3 << QRect(2, 2, 202, 100) << 202;
    QTest::newRow("unknown mode: nothing") << 9 << QRect() << -1;
}

void TestImageWidget::scalingModes()
{
    QFETCH(int, mode);
    QFETCH(QRect, shown);
    QFETCH(int, splitX);

    // The path is absolute and no project folder is set, so the widget uses it unchanged.
    const QString path = write(u"wide.png"_s, PictureFiles::twoColourImage(QSize(400, 100)));
    ImageWidget image;
    image.loadConfig(QJsonObject{{u"path"_s, path}, {u"mode"_s, mode}});
    const QImage out = PixelProbe::render(image, QSize(204, 204));

    // Red, blue, or the blend of both where the halves meet.
    const auto picture = [](QRgb c) { return qGreen(c) < 40 && qRed(c) + qBlue(c) > 200; };
    const QRect drawn = PixelProbe::bounds(out, picture);
    QVERIFY2(drawn == shown, qPrintable(describe(drawn)));
    // A bounding box alone could hide gaps; a count equal to its area proves that the picture
    // fills it completely.
    QCOMPARE(PixelProbe::count(out, picture), shown.width() * shown.height());
    if (splitX >= 0) {
        const QRect blue = PixelProbe::bounds(out, bluish);
        // One column of slack, because smoothing may blend the column where red meets blue.
        QVERIFY2(qAbs(blue.left() - splitX) <= 1, qPrintable(describe(blue)));
        QCOMPARE(PixelProbe::bounds(out, reddish).left(), shown.left());
    }
    // With a picture loaded the hint must not appear, not even in the unknown mode that draws
    // nothing.
    QCOMPARE(PixelProbe::count(out, PixelProbe::isColour(hintGrey, 20)), 0);
}

// A picture's size counts in device-independent pixels: one of 800 x 200
// pixels at ratio 2 shows at 400 x 100.
void TestImageWidget::devicePixelRatio()
{
    QImage picture = PictureFiles::twoColourImage(QSize(800, 200));
    picture.setDevicePixelRatio(2);
    QMimeData mime;
    // Dropping image data hands over the QImage together with its ratio.
    mime.setImageData(picture);
    ImageWidget image;
    QVERIFY(dragAndDrop(image, &mime).dropAccepted);
    // Only the mode is given; the missing path key leaves the dropped picture in place.
    image.loadConfig(QJsonObject{{u"mode"_s, 3}});
    // The size leaves a 500 x 300 drawing area, room for the expected 400 x 100, while a picture
    // drawn at its raw 800 x 200 would run off the edge and be noticed.
    const QImage out = PixelProbe::render(image, QSize(504, 304));
    QCOMPARE(PixelProbe::bounds(out, [](QRgb c) { return reddish(c) || bluish(c); }),
             QRect(2, 2, 400, 100));
}

void TestImageWidget::opacity_data()
{
    QTest::addColumn<int>("opacity");
    // The strength with which the picture is expected to be drawn, as a fraction from 0 to 1.
    QTest::addColumn<double>("drawn");
    QTest::addColumn<int>("slider");

    QTest::newRow("full") << 100 << 1.0 << 100;
    QTest::newRow("half") << 50 << 0.5 << 50;
    QTest::newRow("5 from a file") << 5 << 0.05 << 10;
    QTest::newRow("150 from a file") << 150 << 1.0 << 100;
    QTest::newRow("0 from a file") << 0 << 0.0 << 10;
    QTest::newRow("negative from a file") << -20 << 0.0 << 10;
}

// The picture is blended over the window colour; values outside 0..100 are
// drawn at the nearer end and kept as they are, and the slider shows them
// within its 10..100.
void TestImageWidget::opacity()
{
    QFETCH(int, opacity);
    QFETCH(double, drawn);
    QFETCH(int, slider);

    const QString path = write(u"black.png"_s, solid(QSize(20, 20), Qt::black));
    ImageWidget image;
    // Stretch mode makes the small picture cover the centre pixel that is sampled.
    image.loadConfig(QJsonObject{{u"path"_s, path}, {u"mode"_s, 2}, {u"opacity"_s, opacity}});
    const QImage out = PixelProbe::render(image, QSize(100, 80));
    // Black over grey 239 leaves 239 * (1 - drawn): opacity 50 gives 119.5, rounded to 120,
    // opacity 5 gives 227, and -20 counts as 0 and gives the full 239.
    const int expected = qRound(239 * (1 - drawn));
    const QRgb centre = out.pixel(50, 40);
    QVERIFY2(qAbs(qGray(centre) - expected) <= 2,
             qPrintable(u"%1 instead of %2"_s.arg(qGray(centre)).arg(expected)));
    // The value is saved as it was read, so loading and saving a layout does not rewrite an
    // out-of-range opacity.
    QCOMPARE(image.saveConfig().value(u"opacity"_s).toInt(), opacity);

    QWidget dialog;
    auto *form = new QFormLayout(&dialog);
    image.buildConfigForm(form, &dialog);
    auto *edit = qobject_cast<QSlider *>(fieldsOf(form).at(2));
    QVERIFY(edit);
    QCOMPARE(edit->value(), slider);
}

// The 1-pixel frame is drawn on the widget's outermost pixels, unblended,
// whatever the picture's opacity; without it they show the window colour.
void TestImageWidget::border()
{
    const QString path = write(u"blue.png"_s, solid(QSize(20, 20), Qt::blue));
    const QSize size(100, 80);
    const QRect ring = QRect(QPoint(0, 0), size);
    // Counts the pixels on the widget's outermost ring that have exactly the given colour. The
    // second loop leaves out the first and last rows, so each corner counts once.
    const auto onRing = [&ring](const QImage &image, const QColor &colour) {
        int n = 0;
        for (int x = 0; x < ring.width(); ++x) {
            n += QColor(image.pixel(x, 0)) == colour;
            n += QColor(image.pixel(x, ring.height() - 1)) == colour;
        }
        for (int y = 1; y < ring.height() - 1; ++y) {
            n += QColor(image.pixel(0, y)) == colour;
            n += QColor(image.pixel(ring.width() - 1, y)) == colour;
        }
        return n;
    };
    // For 100 x 80 this is 2 * 180 - 4 = 356, matching two rows of 100 and two columns of 78.
    const int ringPixels = 2 * (size.width() + size.height()) - 4;

    ImageWidget framed;
    // At opacity 10 a frame blended along with the picture would come out far lighter than the
    // expected colour.
    framed.loadConfig(
        QJsonObject{{u"path"_s, path}, {u"mode"_s, 2}, {u"opacity"_s, 10}, {u"border"_s, true}});
    const QImage withBorder = PixelProbe::render(framed, size);
    QCOMPARE(onRing(withBorder, QColor(30, 30, 30)), ringPixels);
    // The same number over the whole image shows that the frame is one pixel thick and that its
    // colour occurs nowhere else.
    QCOMPARE(PixelProbe::count(withBorder, PixelProbe::isColour(QColor(30, 30, 30), 0)),
             ringPixels);

    ImageWidget plain;
    plain.loadConfig(QJsonObject{{u"path"_s, path}, {u"mode"_s, 2}, {u"border"_s, false}});
    const QImage without = PixelProbe::render(plain, size);
    // The stretched picture starts two pixels in, so without a frame the ring shows plain
    // background.
    QCOMPARE(onRing(without, window), ringPixels);
    QCOMPARE(QColor(without.pixel(50, 40)), QColor(Qt::blue));
}

// The two flags are independent: entering the widget can be accepted and the drop still refused.
// The last two columns say whether the picture and the path stay as they were, which "old" stands
// for, or are replaced.
void TestImageWidget::drops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dragAccepted");
    QTest::addColumn<bool>("dropAccepted");
    QTest::addColumn<QString>("shows"); // "old", "other" (30 x 30) or "data" (24 x 12)
    QTest::addColumn<QString>("path");  // "old", "other" or "" after the drop

    QTest::newRow("file URL") << u"file url"_s << true << true << u"other"_s << u"other"_s;
    QTest::newRow("web URL before a file URL")
        << u"web then file"_s << true << true << u"other"_s << u"other"_s;
    // A list of URLs is accepted as a drop even if none of them gives a picture; compare the row
    // for text with a web URL, where the drop is refused.
    QTest::newRow("web URL only: accepted, nothing new")
        << u"web url"_s << true << true << u"old"_s << u"old"_s;
    QTest::newRow("file URL of no picture: accepted, nothing new")
        << u"bad file url"_s << true << true << u"old"_s << u"old"_s;
    // Image data has no file behind it, so the path of the former picture must be emptied as well.
    QTest::newRow("image data") << u"image data"_s << true << true << u"data"_s << u""_s;
    QTest::newRow("URL before image data")
        << u"url and image data"_s << true << true << u"other"_s << u"other"_s;
    QTest::newRow("text with a file URL")
        << u"file url text"_s << true << true << u"other"_s << u"other"_s;
    QTest::newRow("plain text is refused")
        << u"plain text"_s << false << false << u"old"_s << u"old"_s;
    QTest::newRow("text with a web URL")
        << u"web url text"_s << true << false << u"old"_s << u"old"_s;
    QTest::newRow("nothing usable") << u"other data"_s << false << false << u"old"_s << u"old"_s;
    QTest::newRow("no data at all") << u"no data"_s << false << false << u"old"_s << u"old"_s;
    // The image is 20000 x 2 pixels at one bit each, about 5000 bytes, so the test itself stays
    // cheap while one side is very long.
    QTest::newRow("image data too large")
        << u"huge image data"_s << true << false << u"old"_s << u"old"_s;
}

void TestImageWidget::drops()
{
    QFETCH(QString, kind);
    QFETCH(bool, dragAccepted);
    QFETCH(bool, dropAccepted);
    QFETCH(QString, shows);
    QFETCH(QString, path);

    const QUrl web(u"https://example.com/logo.png"_s);
    const QUrl other = QUrl::fromLocalFile(m_other);
    // Held by a smart pointer so that the "no data" row can reset it and send events whose mime
    // data is null.
    auto mime = std::make_unique<QMimeData>();
    if (kind == u"file url")
        mime->setUrls({other});
    else if (kind == u"web then file")
        mime->setUrls({web, other});
    else if (kind == u"web url")
        mime->setUrls({web});
    else if (kind == u"bad file url")
        mime->setUrls({QUrl::fromLocalFile(m_badFiles.first().path)});
    else if (kind == u"image data")
        mime->setImageData(PictureFiles::twoColourImage(QSize(24, 12)));
    else if (kind == u"url and image data") {
        // Both forms are offered at once; the 30 x 30 file, not the 24 x 12 data, is expected to
        // win.
        mime->setUrls({other});
        mime->setImageData(PictureFiles::twoColourImage(QSize(24, 12)));
    } else if (kind == u"file url text")
        mime->setText(other.toString() + u"\n"_s);
    else if (kind == u"plain text")
        mime->setText(u"hello world"_s);
    else if (kind == u"web url text")
        mime->setText(web.toString());
    else if (kind == u"other data")
        mime->setData(u"application/x-polaxis-test"_s, "bytes");
    else if (kind == u"no data")
        mime.reset();
    else if (kind == u"huge image data")
        mime->setImageData(QImage(20000, 2, QImage::Format_Mono));

    ImageWidget image;
    // The starting picture is 16 x 16, so its size cannot be mistaken for that of the file or of
    // the image data.
    image.loadConfig(QJsonObject{{u"path"_s, m_green}});
    QVERIFY(!image.picture().isNull());
    // The key changes when a pixmap is replaced, even by one with the same content, so an equal
    // key shows that the old picture was never swapped out.
    const qint64 oldKey = image.picture().cacheKey();

    const DropResult result = dragAndDrop(image, mime.get());
    QCOMPARE(result.dragAccepted, dragAccepted);
    QCOMPARE(result.dropAccepted, dropAccepted);
    if (dropAccepted)
        QCOMPARE(result.action, Qt::CopyAction);

    if (shows == u"old")
        QCOMPARE(image.picture().cacheKey(), oldKey);
    else
        QCOMPARE(image.picture().size(), shows == u"other" ? QSize(30, 30) : QSize(24, 12));
    // No project folder is set in this test, so the saved path is the same absolute one that
    // path() returns.
    const QString expectedPath = path == u"old" ? m_green : path == u"other" ? m_other : QString();
    QCOMPARE(image.path(), expectedPath);
    QCOMPARE(image.saveConfig().value(u"path"_s).toString(), expectedPath);
}

// These rows concern path arithmetic only, so the folders they name need not exist.
void TestImageWidget::paths_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("stored");

    const QString p = u"/work/bench"_s;
    QTest::newRow("inside the project") << p << u"/work/bench/pics/logo.png"_s
                                        << u"/work/bench/pics/logo.png"_s << u"pics/logo.png"_s;
    QTest::newRow("in the project's top folder")
        << p << u"/work/bench/logo.png"_s << u"/work/bench/logo.png"_s << u"logo.png"_s;
    QTest::newRow("beside the project")
        << p << u"/work/shared/logo.png"_s << u"/work/shared/logo.png"_s << u"../shared/logo.png"_s;
    // Two steps up from /work/bench reach the root, hence the two leading "..".
    QTest::newRow("far outside") << p << u"/usr/share/pixmaps/a.png"_s
                                 << u"/usr/share/pixmaps/a.png"_s
                                 << u"../../usr/share/pixmaps/a.png"_s;
    QTest::newRow("relative") << p << u"pics/logo.png"_s << u"/work/bench/pics/logo.png"_s
                              << u"pics/logo.png"_s;
    QTest::newRow("relative climbing out")
        << p << u"../shared/logo.png"_s << u"/work/shared/logo.png"_s << u"../shared/logo.png"_s;
    // An empty path must not turn into the project folder itself.
    QTest::newRow("empty stays empty") << p << QString() << QString() << QString();
    QTest::newRow("no project: absolute") << QString() << u"/work/bench/logo.png"_s
                                          << u"/work/bench/logo.png"_s << u"/work/bench/logo.png"_s;
    QTest::newRow("no project: relative")
        << QString() << u"pics/logo.png"_s << u"pics/logo.png"_s << u"pics/logo.png"_s;
}

void TestImageWidget::paths()
{
    QFETCH(QString, project);
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    QFETCH(QString, stored);

    setProjectFolder(project);
    // resolvedPath() may return a path that still contains "..", such as
    // /work/bench/../shared/logo.png, so both sides are cleaned first. The stored form is compared
    // literally, since that text goes into the layout.
    QCOMPARE(QDir::cleanPath(ImageWidget::resolvedPath(path)), QDir::cleanPath(resolved));
    QCOMPARE(ImageWidget::storedPath(path), stored);
}

// Pictures are found through paths relative to the project folder, and every
// path is saved relative to it, so that a project folder can move.
void TestImageWidget::filesInAndOutOfTheProject()
{
    setProjectFolder(m_project);

    ImageWidget loaded;
    loaded.loadConfig(QJsonObject{{u"path"_s, u"pics/logo.png"_s}});
    QCOMPARE(loaded.picture().size(), QSize(40, 20));
    QCOMPARE(loaded.saveConfig().value(u"path"_s).toString(), u"pics/logo.png"_s);

    ImageWidget dropped;
    QMimeData inside;
    inside.setUrls({QUrl::fromLocalFile(m_logo)});
    QVERIFY(dragAndDrop(dropped, &inside).dropAccepted);
    // After a drop path() holds the absolute file name; the relative form appears only when the
    // configuration is saved.
    QCOMPARE(dropped.path(), m_logo);
    QCOMPARE(dropped.saveConfig().value(u"path"_s).toString(), u"pics/logo.png"_s);

    // Dropped on the same widget, so the second file also has to replace the first one's path.
    QMimeData outside;
    outside.setUrls({QUrl::fromLocalFile(m_other)});
    QVERIFY(dragAndDrop(dropped, &outside).dropAccepted);
    const QJsonObject saved = dropped.saveConfig();
    QCOMPARE(saved.value(u"path"_s).toString(), u"../elsewhere/other.png"_s);

    ImageWidget reloaded;
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.picture().size(), QSize(30, 30));
    // A path read from a configuration is kept as written, unlike the absolute one left by a drop.
    QCOMPARE(reloaded.path(), u"../elsewhere/other.png"_s);
    QCOMPARE(reloaded.saveConfig(), saved);
}

// Without a project folder paths are used and saved as they are: relative
// ones against the working folder.
void TestImageWidget::noProjectFolder()
{
    const QString previous = QDir::currentPath();
    // The working folder is changed only around the load, which reads the file at once. It is put
    // back before the comparisons, because a failing one returns from the function early.
    QVERIFY(QDir::setCurrent(m_project));
    ImageWidget relative;
    relative.loadConfig(QJsonObject{{u"path"_s, u"pics/logo.png"_s}});
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(relative.picture().size(), QSize(40, 20));
    QCOMPARE(relative.saveConfig().value(u"path"_s).toString(), u"pics/logo.png"_s);

    ImageWidget absolute;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(m_logo)});
    QVERIFY(dragAndDrop(absolute, &mime).dropAccepted);
    QCOMPARE(absolute.saveConfig().value(u"path"_s).toString(), m_logo);
}

void TestImageWidget::badFilesKeepThePicture_data()
{
    QTest::addColumn<QString>("path");
    for (const PictureFiles::BadFile &file : std::as_const(m_badFiles))
        QTest::newRow(qPrintable(file.name)) << file.path;
}

// A file that cannot be shown leaves the picture as it was, with memory
// bounded: configured, its path is kept for the layout (the file may come
// back); dropped, it changes nothing.
void TestImageWidget::badFilesKeepThePicture()
{
    QFETCH(QString, path);

    // A peak does not fall, so the difference taken at the end includes memory that was used
    // briefly and released while the bad file was being read.
    const qint64 before = PictureFiles::peakResidentBytes();

    ImageWidget configured;
    configured.loadConfig(QJsonObject{{u"path"_s, m_other}});
    const qint64 key = configured.picture().cacheKey();
    const QImage shown = PixelProbe::render(configured, QSize(100, 100));
    // The 30 x 30 picture is enlarged to 96 x 96, so red should cover 48 x 96 pixels; asking for
    // 40 columns' worth leaves room for blended edges.
    QVERIFY(PixelProbe::count(shown, reddish) > 40 * 96);
    // Loaded over a good picture: picture() must stay while path() moves on to the new text and
    // loadError() says something.
    configured.loadConfig(QJsonObject{{u"path"_s, path}});
    QCOMPARE(configured.picture().cacheKey(), key);
    QCOMPARE(configured.path(), path);
    QVERIFY(!configured.loadError().isEmpty());
    QCOMPARE(PixelProbe::render(configured, QSize(100, 100)), shown);

    ImageWidget dropped;
    dropped.loadConfig(QJsonObject{{u"path"_s, m_other}});
    const qint64 droppedKey = dropped.picture().cacheKey();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // The drop counts as accepted although the file gives no picture; unlike the configured case,
    // the path stays too.
    QVERIFY(dragAndDrop(dropped, &mime).dropAccepted);
    QCOMPARE(dropped.picture().cacheKey(), droppedKey);
    QCOMPARE(dropped.path(), m_other);

    // A fresh widget shows its hint.
    ImageWidget fresh;
    fresh.loadConfig(QJsonObject{{u"path"_s, path}});
    QVERIFY(fresh.picture().isNull());
    QVERIFY(PixelProbe::count(PixelProbe::render(fresh, QSize(240, 100)),
                              PixelProbe::isColour(hintGrey, 30))
            > 50);

    const qint64 grown = PictureFiles::peakResidentBytes() - before;
    // The limit is 32 MiB for the three attempts and the renderings together.
    QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(u"%1 bytes"_s.arg(grown)));
}

// "OTHER" is a placeholder that loadConfig() replaces with the real file path. The config column
// is applied on top of the start state, and saved is the complete object expected afterwards.
void TestImageWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");
    QTest::addColumn<bool>("picture");

    // Every row starts from the other picture in cover mode at 60 percent,
    // framed.
    const QJsonObject start{
        {u"path"_s, u"OTHER"_s}, {u"mode"_s, 1}, {u"opacity"_s, 60}, {u"border"_s, true}};
    // Returns the start state with one key replaced, so a row states only what should differ.
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty object keeps everything") << QJsonObject() << start << true;
    // A fraction is rejected as a whole rather than cut to 2, so the mode stays 1.
    QTest::newRow("mode fractional") << QJsonObject{{u"mode"_s, 2.5}} << start << true;
    QTest::newRow("mode as string") << QJsonObject{{u"mode"_s, u"2"_s}} << start << true;
    // An integer outside the known modes survives loading and saving, although nothing is drawn
    // for it.
    QTest::newRow("mode unknown is kept")
        << QJsonObject{{u"mode"_s, 7}} << with(u"mode"_s, 7) << true;
    QTest::newRow("opacity beyond 100 is kept")
        << QJsonObject{{u"opacity"_s, 150}} << with(u"opacity"_s, 150) << true;
    QTest::newRow("opacity as boolean") << QJsonObject{{u"opacity"_s, true}} << start << true;
    // Types are not converted: 1 is not taken as true, nor true as a number in the row above.
    QTest::newRow("border as number") << QJsonObject{{u"border"_s, 1}} << start << true;
    QTest::newRow("border off") << QJsonObject{{u"border"_s, false}} << with(u"border"_s, false)
                                << true;
    QTest::newRow("path not a string") << QJsonObject{{u"path"_s, 5}} << start << true;
    // A present but empty path removes the picture, whereas a missing path key keeps it.
    QTest::newRow("empty path clears the picture")
        << QJsonObject{{u"path"_s, u""_s}} << with(u"path"_s, u""_s) << false;
}

void TestImageWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);
    QFETCH(bool, picture);

    // Swaps the placeholder for the real path; an object with another path, or none, passes
    // through unchanged.
    auto fill = [this](QJsonObject object) {
        if (object.value(u"path"_s) == u"OTHER"_s)
            object.insert(u"path"_s, m_other);
        return object;
    };
    ImageWidget image;
    image.loadConfig(
        fill({{u"path"_s, u"OTHER"_s}, {u"mode"_s, 1}, {u"opacity"_s, 60}, {u"border"_s, true}}));
    // Applied to the same widget without fill(), as no config column holds the placeholder.
    image.loadConfig(config);
    QCOMPARE(image.saveConfig(), fill(saved));
    QCOMPARE(!image.picture().isNull(), picture);

    // What was saved must load into a fresh widget and save identically, out-of-range values
    // included.
    ImageWidget reloaded;
    reloaded.loadConfig(fill(saved));
    QCOMPARE(reloaded.saveConfig(), fill(saved));
}

void TestImageWidget::configForm()
{
    setProjectFolder(m_project);
    ImageWidget image;
    image.loadConfig(
        QJsonObject{{u"path"_s, u"pics/logo.png"_s}, {u"mode"_s, 2}, {u"opacity"_s, 5}});

    // Allocated on the heap because the test deletes it halfway, while the image lives on.
    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    image.buildConfigForm(form, dialog);
    QCOMPARE(form->rowCount(), 3);
    QCOMPARE(rowLabel(form, 0), u"Image:"_s);
    QCOMPARE(rowLabel(form, 1), u"Scale:"_s);
    QCOMPARE(rowLabel(form, 2), u"Opacity:"_s);
    const QList<QWidget *> fields = fieldsOf(form);
    // The fields must belong to the dialog, so that they are destroyed with it and not with the
    // widget.
    for (QWidget *field : fields)
        QCOMPARE(field->parent(), dialog);

    QWidget *pathRow = fields.at(0);
    auto *rowLayout = qobject_cast<QHBoxLayout *>(pathRow->layout());
    QVERIFY(rowLayout);
    QCOMPARE(rowLayout->contentsMargins(), QMargins());
    auto *pathEdit = pathRow->findChild<QLineEdit *>();
    auto *browse = pathRow->findChild<QPushButton *>();
    QVERIFY(pathEdit && browse);
    QCOMPARE(browse->text(), u"Browse\u2026"_s);
    QCOMPARE(pathEdit->text(), u"pics/logo.png"_s);

    auto *mode = qobject_cast<QComboBox *>(fields.at(1));
    auto *opacity = qobject_cast<QSlider *>(fields.at(2));
    QVERIFY(mode && opacity);
    QStringList modes;
    for (int i = 0; i < mode->count(); ++i)
        modes << mode->itemText(i);
    QCOMPARE(modes, (QStringList{u"Contain"_s, u"Cover"_s, u"Stretch"_s, u"Actual size"_s}));
    QCOMPARE(mode->currentIndex(), 2);
    QCOMPARE(opacity->orientation(), Qt::Horizontal);
    QCOMPARE(opacity->minimum(), 10);
    QCOMPARE(opacity->maximum(), 100);
    // The configured opacity 5 lies below the slider's range, so the editor shows its minimum, 10.
    QCOMPARE(opacity->value(), 10);

    // The spaces around the path are deliberate: the saved value below has none, so applying must
    // trim the text.
    pathEdit->setText(u"  ../elsewhere/other.png "_s);
    mode->setCurrentIndex(3);
    opacity->setValue(40);
    image.applyConfigForm();
    QCOMPARE(image.picture().size(), QSize(30, 30));
    // The form has no row for the border, so applying it must leave that value alone.
    QCOMPARE(image.saveConfig(), (QJsonObject{{u"path"_s, u"../elsewhere/other.png"_s},
                                              {u"mode"_s, 3},
                                              {u"opacity"_s, 40},
                                              {u"border"_s, false}}));

    // A path that does not load keeps the picture and takes the text.
    pathEdit->setText(u"pics/gone.png"_s);
    image.applyConfigForm();
    QCOMPARE(image.picture().size(), QSize(30, 30));
    QCOMPARE(image.path(), u"pics/gone.png"_s);

    // Editors that died with their dialog are not read back.
    const QJsonObject before = image.saveConfig();
    delete dialog;
    // Must neither touch the deleted editors nor change a setting, although the form was built and
    // applied before.
    image.applyConfigForm();
    QCOMPARE(image.saveConfig(), before);
}

void TestImageWidget::browseChoosesAFile_data()
{
    QTest::addColumn<bool>("project");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("text");

    QTest::newRow("relative to the project") << true << true << u"../elsewhere/other.png"_s;
    // "OTHER" becomes the absolute path of the other picture in the test function.
    QTest::newRow("absolute without a project") << false << true << u"OTHER"_s;
    QTest::newRow("cancel changes nothing") << true << false << u"typed.png"_s;
}

// The chooser opens on the configuration dialog in the project folder (the
// pictures folder without one) and puts the chosen file into the line edit.
void TestImageWidget::browseChoosesAFile()
{
    QFETCH(bool, project);
    QFETCH(bool, accept);
    QFETCH(QString, text);
    if (text == u"OTHER")
        text = m_other;

    if (project)
        setProjectFolder(m_project);
    ImageWidget image;
    QDialog dialog;
    auto *form = new QFormLayout(&dialog);
    image.buildConfigForm(form, &dialog);
    auto *pathEdit = dialog.findChild<QLineEdit *>();
    auto *browse = dialog.findChild<QPushButton *>();
    QVERIFY(pathEdit && browse);
    // Text typed beforehand shows whether cancelling leaves the line edit alone and whether
    // accepting replaces it.
    pathEdit->setText(u"typed.png"_s);

    QString title;
    QString start;
    QStringList filters;
    QWidget *parent = nullptr;
    ModalDriver driver;
    // Registered before the click, because click() does not return until the modal chooser has
    // closed. The handler only records values; they are compared afterwards, since a failing
    // QCOMPARE inside the lambda would leave just the lambda.
    driver.expect<QFileDialog>([&](QFileDialog *chooser) {
        title = chooser->windowTitle();
        start = chooser->directory().absolutePath();
        filters = chooser->nameFilters();
        parent = chooser->parentWidget();
        if (accept) {
            chooseFile(chooser, m_other);
            // QFileDialog::accept() is protected, while the virtual it overrides is public in
            // QDialog, so the call goes through the base class and still runs the chooser's own
            // version.
            static_cast<QDialog *>(chooser)->accept(); // checks the file as a user's OK does
        } else {
            chooser->reject();
        }
    });
    browse->click();
    QVERIFY(driver.done());

    QCOMPARE(title, u"Choose image"_s);
    QCOMPARE(parent, &dialog);
    QCOMPARE(filters, QStringList{u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"_s});
    // The pictures folder may be missing on the machine running the test, so the start folder is
    // checked only if it exists.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (project)
        QCOMPARE(start, QDir(m_project).absolutePath());
    else if (QFileInfo(pictures).isDir())
        QCOMPARE(start, QDir(pictures).absolutePath());
    QCOMPARE(pathEdit->text(), text);
}

// A picture dropped as image data has no file; accepting the dialog with
// its empty path, to change the opacity, must not throw the picture away.
void TestImageWidget::applyKeepsDroppedImageData()
{
    ImageWidget image;
    QMimeData mime;
    mime.setImageData(PictureFiles::twoColourImage(QSize(24, 12)));
    QVERIFY(dragAndDrop(image, &mime).dropAccepted);

    {
        QWidget dialog;
        auto *form = new QFormLayout(&dialog);
        image.buildConfigForm(form, &dialog);
        // Only the opacity changes; the path editor stays empty, just as the widget's path was
        // when the form was built.
        qobject_cast<QSlider *>(fieldsOf(form).at(2))->setValue(30);
        image.applyConfigForm();
    }
    QCOMPARE(image.picture().size(), QSize(24, 12));
    QCOMPARE(image.opacity(), 30);

    // Emptying a configured path does clear the picture.
    ImageWidget configured;
    configured.loadConfig(QJsonObject{{u"path"_s, m_other}});
    QWidget dialog;
    auto *form = new QFormLayout(&dialog);
    configured.buildConfigForm(form, &dialog);
    // The editor held a path and now does not. That change is what separates this case from the
    // one above, where the text was empty from the start.
    dialog.findChild<QLineEdit *>()->clear();
    configured.applyConfigForm();
    QVERIFY(configured.picture().isNull());
    QCOMPARE(configured.path(), QString());
}

void TestImageWidget::ignoresValues()
{
    ImageWidget image;
    image.loadConfig(QJsonObject{{u"path"_s, m_other}});
    // The signal is bound first, so the values sent below carry a name the widget has been given.
    image.setSignalNames({u"speed"_s});
    const QImage before = PixelProbe::render(image, QSize(100, 80));
    // Tries all three ways of passing a value, with a time, by signal name and bare; none may
    // alter a single pixel or the path.
    image.setValueForSignalAt(u"speed"_s, 42.0, 1.5);
    image.setValueForSignal(u"speed"_s, 3.0);
    image.setValue(7.0);
    QCOMPARE(PixelProbe::render(image, QSize(100, 80)), before);
    QCOMPARE(image.path(), m_other);
}

QTEST_MAIN(TestImageWidget)
#include "tst_imagewidget.moc"
