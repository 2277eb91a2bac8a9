#pragma once

// The caption the single-signal readouts write under their value: the label
// line above the name line, taken from the first signal entry.

#include "pixelprobe.h"

#include <QStringList>
#include <QTest>

namespace CaptionChecks {

inline void addRows()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("labelLine");
    QTest::addColumn<bool>("nameLine");

    QTest::newRow("no signal") << QStringList() << false << false;
    QTest::newRow("name and label")
        << QStringList{QStringLiteral("speed : Vehicle speed")} << true << true;
    QTest::newRow("bare name") << QStringList{QStringLiteral("speed")} << false << true;
    QTest::newRow("label only") << QStringList{QStringLiteral(" : Vehicle speed")} << true << false;
}

// Each band holds the ink of one caption line and nothing else; a line that is
// drawn is centred across the widget.
inline void verifyLines(const QImage &image, const QRect &labelBand, const QRect &nameBand,
                        bool labelLine, bool nameLine)
{
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, labelBand) > 20, labelLine);
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, nameBand) > 20, nameLine);
    for (const QRect &band : {labelBand, nameBand}) {
        const QRect ink = PixelProbe::bounds(image, PixelProbe::isDark, band);
        if (!ink.isEmpty())
            QVERIFY(qAbs(ink.left() - (image.width() - 1 - ink.right())) <= 8);
    }
}

} // namespace CaptionChecks
