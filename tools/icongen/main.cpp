// Paints the dashboard's icons as 64 x 64 PNG files. One hand, one palette:
// a rounded slate stroke on a transparent ground, one accent colour per icon.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The painters share these colours. ink draws outlines, paper is the light fill, and the others
// serve as accents; a few painters add a shade of their own inline.
const QColor ink(0x37, 0x47, 0x4f);
const QColor blue(0x1e, 0x88, 0xe5);
const QColor red(0xe5, 0x39, 0x35);
const QColor green(0x43, 0xa0, 0x47);
const QColor amber(0xfb, 0x8c, 0x00);
const QColor paper(0xfa, 0xfa, 0xfa);

// Round caps and joins reach half the pen width past each end point, so coordinates need that
// margin inside the 64-unit square. With the default 4.5, a line ending at 58 reaches 60.25.
QPen stroke(const QColor &c, double w = 4.5)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The outline is centred on the edge of r, so it extends 2.25 units beyond it: a left edge at 4
// paints from 1.75. The ink pen and the fill stay set on return, so callers choose their own
// before drawing on.
void panel(QPainter &p, const QRectF &r, const QColor &fill = paper)
{
    p.setPen(stroke(ink));
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
}

void gauge(QPainter &p)
{
    p.setPen(stroke(ink));
    p.setBrush(paper);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.setPen(stroke(ink, 3));
    for (int i = 0; i <= 6; ++i) {
        // The ticks run clockwise from 225 degrees at lower left, through 90 at the top (i = 3),
        // to -45 at lower right (i = 6). Sine is subtracted below because y grows downwards in the
        // image.
        const double a = (225.0 - i * 45.0) * M_PI / 180.0;
        p.drawLine(QPointF(32 + 20 * std::cos(a), 32 - 20 * std::sin(a)),
                   QPointF(32 + 24 * std::cos(a), 32 - 24 * std::sin(a)));
    }
    p.setPen(stroke(red, 4));
    // The needle points at 45 degrees, towards the tick for i = 4. Its length is about 19.8, so it
    // ends where the ticks begin, at radius 20.
    p.drawLine(QPointF(32, 32), QPointF(46, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Drawn last so that the hub covers the needle's inner end.
    p.drawEllipse(QPointF(32, 32), 5, 5);
}

// x and y give the top left corner, w and h the distance between stroke centres; the 4-unit pen
// adds 2 on every side. digit indexes a ten-entry table unchecked, so it must be 0 to 9.
void sevenSegmentDigit(QPainter &p, double x, double y, double w, double h, int digit)
{
    static const int segments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const int bits = segments[digit];
    // Bit s of the table entry switches on lines[s], so the order of these lines is tied to the
    // table and neither can be reordered alone.
    const QLineF lines[7] = {
        {x, y, x + w, y},
        {x + w, y, x + w, y + h / 2},
        {x + w, y + h / 2, x + w, y + h},
        {x, y + h, x + w, y + h},
        {x, y + h / 2, x, y + h},
        {x, y, x, y + h / 2},
        {x, y + h / 2, x + w, y + h / 2},
    };
    p.setPen(stroke(green, 4));
    for (int s = 0; s < 7; ++s)
        if (bits & (1 << s))
            p.drawLine(lines[s]);
}

void display(QPainter &p)
{
    panel(p, QRectF(4, 12, 56, 40), QColor(0x26, 0x32, 0x38));
    sevenSegmentDigit(p, 13, 21, 13, 22, 4);
    sevenSegmentDigit(p, 36, 21, 13, 22, 2);
}

void barChart(QPainter &p)
{
    p.setPen(stroke(ink));
    p.drawLine(QPointF(8, 8), QPointF(8, 56));
    p.drawLine(QPointF(8, 56), QPointF(58, 56));
    const double heights[3] = {22, 38, 30};
    const QColor colours[3] = {blue, amber, green};
    for (int i = 0; i < 3; ++i) {
        p.setPen(stroke(ink, 3));
        p.setBrush(colours[i]);
        // A rectangle is placed by its top edge, hence the subtraction that puts every bar's foot
        // at y = 54. The second bar gets x = 29, y = 16 and height 38. A pitch of 14 leaves 4
        // between bars, of which the 3-unit outlines take 3.
        p.drawRect(QRectF(15 + i * 14, 54 - heights[i], 10, heights[i]));
    }
}

void line(QPainter &p)
{
    p.setPen(stroke(ink, 6));
    p.drawLine(QPointF(10, 54), QPointF(54, 10));
    // Without a pen the dots keep a radius of exactly 6, enough to cover the line's round ends,
    // which have a radius of 3.
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(QPointF(10, 54), 6, 6);
    p.drawEllipse(QPointF(54, 10), 6, 6);
}

void text(QPainter &p)
{
    p.setPen(stroke(ink, 7));
    p.drawLine(QPointF(12, 12), QPointF(52, 12));
    p.drawLine(QPointF(32, 12), QPointF(32, 54));
    p.setPen(stroke(blue, 4));
    p.drawLine(QPointF(22, 54), QPointF(42, 54));
}

void lineChart(QPainter &p)
{
    p.setPen(stroke(ink));
    p.drawLine(QPointF(8, 8), QPointF(8, 56));
    p.drawLine(QPointF(8, 56), QPointF(58, 56));
    QPainterPath path(QPointF(12, 44));
    path.cubicTo(QPointF(20, 10), QPointF(28, 12), QPointF(34, 32));
    // The control points on either side of the joint at (34, 32) lie almost in line with it, which
    // keeps the curve from showing a kink there.
    path.cubicTo(QPointF(40, 50), QPointF(48, 40), QPointF(56, 16));
    // drawPath fills an open path as if it were closed, so a brush here would colour the area
    // under the curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(stroke(blue, 4));
    p.drawPath(path);
}

void state(QPainter &p)
{
    panel(p, QRectF(6, 16, 52, 32), green);
    p.setPen(stroke(paper, 5));
    p.drawLine(QPointF(20, 32), QPointF(28, 40));
    p.drawLine(QPointF(28, 40), QPointF(44, 24));
}

void consoleLines(QPainter &p, const QColor &accent)
{
    p.setPen(stroke(accent, 4));
    // Rows lie at y = 26, 35 and 44. The last stops at x = 34, which keeps it clear of the badge
    // errorConsole() paints from x = 42 onwards.
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(15, 26 + i * 9), QPointF(i == 2 ? 34 : 49, 26 + i * 9));
}

void errorConsole(QPainter &p)
{
    panel(p, QRectF(4, 8, 56, 48));
    p.setPen(stroke(ink, 3));
    p.drawLine(QPointF(4, 18), QPointF(60, 18));
    consoleLines(p, red);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // The badge has to follow consoleLines(), because its top at y = 36 overlaps the lower edge of
    // the middle row.
    p.drawEllipse(QPointF(50, 44), 8, 8);
    p.setPen(stroke(paper, 3));
    p.drawLine(QPointF(50, 39), QPointF(50, 45));
    // With a round cap a point becomes a dot as wide as the pen. The stem's cap ends at 46.5 and
    // the dot starts at 47.5, so a gap of 1 separates them.
    p.drawPoint(QPointF(50, 49));
}

void messageConsole(QPainter &p)
{
    panel(p, QRectF(4, 8, 56, 48));
    p.setPen(stroke(ink, 3));
    p.drawLine(QPointF(4, 18), QPointF(60, 18));
    consoleLines(p, blue);
}

void image(QPainter &p)
{
    panel(p, QRectF(4, 10, 56, 44));
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    p.drawEllipse(QPointF(44, 22), 5, 5);
    // The base at y = 50 stays above the panel's lower outline, which starts at 51.75. The pen is
    // still off from the sun, so the hills get no outline.
    QPainterPath hills(QPointF(8, 50));
    hills.lineTo(24, 30);
    hills.lineTo(36, 42);
    hills.lineTo(44, 34);
    hills.lineTo(56, 50);
    hills.closeSubpath();
    p.setBrush(green);
    p.drawPath(hills);
}

void xyPlot(QPainter &p)
{
    p.setPen(stroke(ink));
    p.drawLine(QPointF(8, 8), QPointF(8, 56));
    p.drawLine(QPointF(8, 56), QPointF(58, 56));
    const QPointF points[] = {{16, 46}, {22, 36}, {30, 40}, {34, 26}, {42, 30}, {48, 16}, {54, 20}};
    int i = 0;
    for (const QPointF &pt : points) {
        QColor c = blue;
        // Opacity climbs from 0.35 for the first point to 1.0 for the seventh; the fourth gets
        // 0.675. The divisor is the number of points less one and must change with the list, or
        // the alpha leaves the range 0 to 1.
        c.setAlphaF(0.35 + 0.65 * i++ / 6.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(pt, 4, 4);
    }
}

void defaultIcon(QPainter &p)
{
    // The pen is built by hand because stroke() gives solid lines only. Qt measures dashes in pen
    // widths, so a wider pen also lengthens them.
    p.setPen(QPen(ink, 4, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 8, 48, 48), 6, 6);
    p.setPen(stroke(ink, 5));
    p.drawLine(QPointF(32, 22), QPointF(32, 42));
    p.drawLine(QPointF(22, 32), QPointF(42, 32));
}

void design(QPainter &p)
{
    // A set square over a grid: laying out the dashboard.
    p.setPen(stroke(QColor(0xb0, 0xbe, 0xc5), 2));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(8 + i * 16, 6), QPointF(8 + i * 16, 58));
        p.drawLine(QPointF(6, 8 + i * 16), QPointF(58, 8 + i * 16));
    }
    QPainterPath square(QPointF(10, 54));
    square.lineTo(10, 12);
    square.lineTo(52, 54);
    square.closeSubpath();
    p.setPen(stroke(ink));
    p.setBrush(amber);
    // The opaque fill hides the grid beneath it, so the set square must come after the grid lines.
    p.drawPath(square);
}

void floppy(QPainter &p)
{
    panel(p, QRectF(8, 8, 48, 48), blue);
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawRect(QRectF(18, 12, 24, 14));
    p.drawRoundedRect(QRectF(16, 36, 32, 16), 2, 2);
    p.setBrush(ink);
    p.drawRect(QRectF(34, 14, 5, 10));
}

void folder(QPainter &p)
{
    QPainterPath path(QPointF(6, 50));
    path.lineTo(6, 14);
    path.lineTo(24, 14);
    path.lineTo(30, 20);
    path.lineTo(58, 20);
    path.lineTo(58, 50);
    path.closeSubpath();
    p.setPen(stroke(ink));
    p.setBrush(amber);
    p.drawPath(path);
    p.setPen(stroke(ink, 4));
    p.drawLine(QPointF(32, 28), QPointF(32, 44));
    p.drawLine(QPointF(26, 36), QPointF(32, 44));
    p.drawLine(QPointF(38, 36), QPointF(32, 44));
}

void connectIcon(QPainter &p)
{
    // A serial plug with its pins and cable.
    QPainterPath plug(QPointF(10, 16));
    plug.lineTo(54, 16);
    plug.lineTo(48, 38);
    plug.lineTo(16, 38);
    plug.closeSubpath();
    p.setPen(stroke(ink));
    p.setBrush(blue);
    p.drawPath(plug);
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(20 + i * 8, 23), 2.2, 2.2);
    // These three pins sit at x = 24, 32 and 40, midway between the four above at 20, 28, 36 and
    // 44.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(24 + i * 8, 31), 2.2, 2.2);
    p.setPen(stroke(ink));
    p.drawLine(QPointF(32, 38), QPointF(32, 58));
}

void record(QPainter &p)
{
    p.setPen(stroke(ink));
    p.setBrush(red);
    p.drawEllipse(QPointF(32, 32), 22, 22);
}

void stop(QPainter &p)
{
    p.setPen(stroke(ink));
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(14, 14, 36, 36), 4, 4);
}

void pause(QPainter &p)
{
    p.setPen(stroke(ink));
    p.setBrush(ink);
    // The two bars mirror each other about x = 32 and span 14 to 50, the same width as the square
    // in stop().
    p.drawRoundedRect(QRectF(14, 12, 12, 40), 3, 3);
    p.drawRoundedRect(QRectF(38, 12, 12, 40), 3, 3);
}

void play(QPainter &p)
{
    QPainterPath triangle(QPointF(18, 10));
    triangle.lineTo(54, 32);
    triangle.lineTo(18, 54);
    triangle.closeSubpath();
    p.setPen(stroke(ink));
    p.setBrush(green);
    p.drawPath(triangle);
}

void exportIcon(QPainter &p)
{
    // A sheet of rows with an arrow leaving it.
    panel(p, QRectF(6, 6, 38, 50));
    p.setPen(stroke(ink, 3));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(12, 16 + i * 9), QPointF(36, 16 + i * 9));
    p.setPen(stroke(green, 5));
    // Painted after the rows so that the arrow's shaft covers the right end of the lowest one, at
    // y = 43.
    p.drawLine(QPointF(30, 42), QPointF(58, 42));
    p.drawLine(QPointF(50, 34), QPointF(58, 42));
    p.drawLine(QPointF(50, 50), QPointF(58, 42));
}

void appIcon(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x32, 0x38));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath trace(QPointF(8, 40));
    for (int x = 8; x <= 56; x += 2)
        trace.lineTo(x, 36 - 14 * std::sin((x - 8) / 48.0 * 2 * M_PI) * std::exp(-(x - 8) / 60.0));
    p.setBrush(Qt::NoBrush);
    p.setPen(stroke(QColor(0x66, 0xbb, 0x6a), 4));
    p.drawPath(trace);
    p.setPen(stroke(amber, 3));
    p.drawLine(QPointF(8, 52), QPointF(56, 52));
}

// The demo project's logo, 160 x 64: a cog for the engine on the bench and
// the bench's name beside it.
QImage demoLogo()
{
    QImage img(160, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x32, 0x38));
    p.drawRoundedRect(QRectF(1, 1, 158, 62), 10, 10);

    QPainterPath cog;
    const QPointF centre(32, 32);
    for (int i = 0; i < 16; ++i) {
        // Eight teeth: alternate outer and inner radii, two corners each.
        const double r = (i % 2 == 0) ? 22 : 16;
        for (int corner = 0; corner < 2; ++corner) {
            // Each step covers 22.5 degrees, centred on i * 22.5: step 0 runs from -11.25 to 11.25
            // at radius 22, step 1 from 11.25 to 33.75 at radius 16. A step starts at the angle
            // where the previous one ended, which makes the tooth flanks radial.
            const double a = (i + corner) * 2 * M_PI / 16 - M_PI / 16;
            const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
            if (i == 0 && corner == 0)
                cog.moveTo(pt);
            else
                cog.lineTo(pt);
        }
    }
    cog.closeSubpath();
    // QPainterPath fills by the odd-even rule unless told otherwise, so the inner circle becomes a
    // hole showing the dark ground.
    cog.addEllipse(centre, 7, 7);
    p.setBrush(amber);
    p.drawPath(cog);

    p.setPen(stroke(QColor(0x66, 0xbb, 0x6a), 4));
    p.drawLine(QPointF(64, 46), QPointF(148, 46));

    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    // A pixel size keeps the lettering independent of the screen's resolution, as a point size
    // would not.
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(paper);
    p.drawText(QRectF(62, 8, 90, 34), Qt::AlignCenter, u"TB-4"_s);
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before demoLogo() works with fonts. It also removes the Qt options it recognises
    // from argc and argv, so the arguments are counted afterwards.
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--demo-logo") {
        const QString path = QString::fromLocal8Bit(argv[2]);
        // save() picks the image format from the file name's suffix.
        if (!demoLogo().save(path)) {
            QTextStream(stderr) << "cannot write " << path << '\n';
            return 1;
        }
        return 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--app-icons") {
        // The application icon at every size the icon theme looks for,
        // drawn at that size rather than scaled from one picture.
        const QDir theme(QString::fromLocal8Bit(argv[2]));
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // appIcon() keeps its 64-unit coordinates, and pen widths scale along: at size 16 the
            // factor is 0.25 and the 4-unit trace becomes 1 pixel wide.
            p.scale(size / 64.0, size / 64.0);
            appIcon(p);
            p.end();
            // arg() replaces both %1 markers, so 48 gives hicolor/48x48/apps.
            const QString folder = u"hicolor/%1x%1/apps"_s.arg(size);
            const QString path = theme.filePath(folder + u"/polaxis.png"_s);
            // save() does not create directories, so mkpath() goes first, and its failure skips
            // the save. Sizes already written stay on disk.
            if (!theme.mkpath(folder) || !img.save(path)) {
                QTextStream(stderr) << "cannot write " << path << '\n';
                return 1;
            }
        }
        return 0;
    }
    if (argc < 2) {
        QTextStream(stderr)
            << "usage: polaxis-icongen OUTPUT_DIR | --demo-logo FILE | --app-icons THEME_DIR\n";
        return 1;
    }
    // Nothing below creates this directory, so it must already exist.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Each name becomes the file name before ".png" unchanged, including its mix of hyphens and
    // underscores. A new icon needs a painter with this signature and an entry here.
    const std::pair<const char16_t *, std::function<void(QPainter &)>> icons[] = {
        {u"gauge", gauge},
        {u"display", display},
        {u"bar_chart", barChart},
        {u"line", line},
        {u"text", text},
        {u"line_chart", lineChart},
        {u"state", state},
        {u"error_console", errorConsole},
        {u"message-console", messageConsole},
        {u"image-icon", image},
        {u"xy_plot", xyPlot},
        {u"default", defaultIcon},
        {u"design", design},
        {u"save", floppy},
        {u"load", folder},
        {u"connect", connectIcon},
        {u"record", record},
        {u"stop", stop},
        {u"pause", pause},
        {u"play", play},
        {u"export", exportIcon},
        {u"polaxis", appIcon},
    };
    for (const auto &[name, paint] : icons) {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // A fresh image and painter for each icon keep the pen and brush left by one from leaking
        // into the next.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        // Painting has to be finished before the image is saved.
        p.end();
        const QString path = out.filePath(QString::fromUtf16(name) + u".png"_s);
        if (!img.save(path)) {
            QTextStream(stderr) << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
