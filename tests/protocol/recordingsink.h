/*
 * Turns the calls of a LineSink into strings, appended to one list in call order, so that a test
 * can check a whole sequence with a single comparison. A map of values becomes one event, with its
 * names in the key order of QMap and not in the order of the line.
 */
#pragma once

#include "protocol/linesink.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

// Writes every event as one line of text, e.g. "values 3 y=25", numbers in
// their shortest exact form, so that event sequences compare as string lists.
using namespace Qt::StringLiterals;

class RecordingSink : public LineSink
{
public:
    static QString number(double v)
    {
        if (std::isnan(v))
            return u"nan"_s;
        // -0 equals 0, so the sign bit is needed to tell them apart.
        if (v == 0 && std::signbit(v))
            return u"-0"_s;
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    }

    void rawLine(double t, const QString &raw) override
    {
        // The bars make blanks at either end of the text visible in a comparison.
        events << u"raw "_s + number(t) + u" |"_s + raw + u'|';
    }
    void state(double t, const QString &g, const QString &s) override
    {
        events << u"state "_s + number(t) + u' ' + g + u' ' + s;
    }
    void error(double t, const QString &e) override
    {
        events << u"error "_s + number(t) + u' ' + e;
    }
    void values(double t, const QMap<QString, double> &values) override
    {
        QString text = u"values "_s + number(t);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            text += u' ' + it.key() + u'=' + number(it.value());
        events << text;
    }
    void message(double t, const QString &text) override
    {
        events << u"message "_s + number(t) + u" |"_s + text + u'|';
    }

    QStringList events;
};
