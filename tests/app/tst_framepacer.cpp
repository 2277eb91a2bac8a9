#include "app/framepacer.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {
// Paints its current number and remembers which one it painted last.
class NumberWidget : public QWidget
{
public:
    int number = 0;
    int painted = -1;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawText(rect(), Qt::AlignCenter, QString::number(number));
        painted = number;
        ++paints;
    }
};
} // namespace

class TestFramePacer : public QObject
{
    Q_OBJECT

private slots:
    // Changes made faster than the frame interval are drawn together, at most
    // once per interval, and the last change is always drawn.
    void coalescesToOneRepaintPerFrame()
    {
        NumberWidget widget;
        widget.resize(120, 60);
        const FramePacer pacer(&widget, 50);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(widget.paints > 0);

        const int before = widget.paints;
        QElapsedTimer clock;
        clock.start();
        QTimer changer;
        QObject::connect(&changer, &QTimer::timeout, &widget, [&] {
            ++widget.number;
            widget.update();
        });
        changer.start(1);
        QTRY_VERIFY(clock.elapsed() >= 400);
        changer.stop();
        const qint64 elapsed = clock.elapsed();
        const int repaints = widget.paints - before;
        QVERIFY2(widget.number > 2 * repaints, qPrintable(QString::number(widget.number)));
        QVERIFY(repaints >= 2);
        QVERIFY2(repaints <= elapsed / pacer.intervalMs() + 2,
                 qPrintable(QString::number(repaints)));
        QTRY_COMPARE(widget.painted, widget.number);
    }

    // A change right after a repaint is held back, not lost.
    void heldBackChangeFollows()
    {
        NumberWidget widget;
        widget.resize(120, 60);
        FramePacer pacer(&widget, 200);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY(widget.paints > 0);
        widget.number = 1;
        widget.update();
        QTRY_COMPARE(widget.painted, 1);
        widget.number = 2;
        widget.update();
        QTRY_COMPARE(widget.painted, 2);
    }
};

QTEST_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
