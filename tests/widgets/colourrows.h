#pragma once

// The colour names layout files use, with the colour each one stands for in
// every widget that offers it: one table for the line's and the text label's
// colour tests.

#include <QColor>
#include <QStringList>
#include <QTest>

#include <utility>

namespace ColourRows {

// Adds the columns name, colour and savedAs, and a row for every name of the
// table: a name the widget offers reads as its colour and saves as itself,
// any other reads as the fallback's colour and saves as the fallback.
inline void addRows(const QStringList &offered, const QString &fallback)
{
    static const std::pair<QString, QColor> table[] = {
        {QStringLiteral("Black"), QColor(0, 0, 0)},
        {QStringLiteral("Gray"), QColor(120, 120, 120)},
        {QStringLiteral("Light Gray"), QColor(180, 180, 180)},
        {QStringLiteral("White"), QColor(255, 255, 255)},
        {QStringLiteral("Red"), QColor(255, 0, 0)},
        {QStringLiteral("Blue"), QColor(0, 0, 255)},
        {QStringLiteral("Green"), QColor(0, 128, 0)},
    };
    QColor fallbackColour;
    for (const auto &[name, colour] : table) {
        if (name == fallback)
            fallbackColour = colour;
    }
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("savedAs");
    for (const auto &[name, colour] : table) {
        if (offered.contains(name))
            QTest::newRow(qPrintable(name)) << name << colour << name;
        else
            QTest::newRow(qPrintable(name + QStringLiteral(" (not offered)")))
                << name << fallbackColour << fallback;
    }
}

} // namespace ColourRows
