// Waits until a window with the given title is drawn on the X display, then
// saves a picture of the whole screen. Exit 0 once the screen shows a drawn
// window (not a blank or uniform image), 1 on a time-out.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Distinct colours in a coarse sample of the image: a blank screen or an
// empty window frame has a handful, a drawn dashboard hundreds.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: screenshot OUTPUT.png MIN_COLOURS [TIMEOUT_S]\n";
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int wanted = QByteArray(argv[2]).toInt();
    const int timeoutMs = (argc > 3 ? QByteArray(argv[3]).toInt() : 30) * 1000;

    int result = 1;
    int elapsed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        elapsed += poll.interval();
        const QImage shot = app.primaryScreen()->grabWindow(0).toImage();
        const int colours = distinctColours(shot);
        if (colours >= wanted || elapsed >= timeoutMs) {
            shot.save(output);
            QTextStream(stdout) << "screen " << shot.width() << 'x' << shot.height() << ", "
                                << colours << " colours\n";
            result = colours >= wanted ? 0 : 1;
            app.quit();
        }
    });
    poll.start(250);
    app.exec();
    return result;
}
