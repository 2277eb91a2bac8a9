/*
 * Turns one line of a recording into calls on a sink: first a frame with its time, then the line's
 * values, states, errors or message. parseLine() scans the bytes in place and hands a line with
 * non-ASCII bytes to parseText(), which applies the same rules to a QString. Names on the byte
 * path come from m_names, signal names by way of the per-position cache in keyName(), so names
 * learned on one line serve the next; parseText() works without these members.
 */
#include "recordinglineparser.h"

#include "playback/recordinglinesink.h"
#include "protocol/asciitext.h"
#include "protocol/lineclassifier.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A nan or infinite time still counts as a time field: its value becomes 0, and the payload begins
// at the second token.
double finiteOrZero(double time)
{
    return std::isfinite(time) ? time : 0.0;
}

} // namespace

RecordingLineParser::RecordingLineParser(RecordingLineSink &sink)
    : m_sink(sink)
{}

void RecordingLineParser::parseLine(QByteArrayView line)
{
    if (!isAscii(line)) {
        parseText(QString::fromUtf8(line), m_sink);
        return;
    }

    const QByteArrayView text = asciiTrimmed(line);
    if (text.isEmpty() || text.front() == '#')
        return;
    const char *p = text.data();
    const char *const end = p + text.size();

    // The next token: [tokenBegin, p), or false at the end of the line.
    const char *tokenBegin = p;
    const auto nextToken = [&] {
        while (p < end && isAsciiSpace(*p))
            ++p;
        tokenBegin = p;
        while (p < end && !isAsciiSpace(*p))
            ++p;
        return tokenBegin < p;
    };

    nextToken();
    const std::optional<double> time = LineClassifier::toNumber(QByteArrayView(tokenBegin, p));
    // The && calls nextToken() only after a time field; without one the first token stays current
    // and is itself the payload. A line holding just "12.5" still gives a frame, at 12.5 and
    // without values.
    if (time && !nextToken()) {
        m_sink.addFrame(finiteOrZero(*time), true);
        return;
    }
    // [tokenBegin, p) is now the first payload token.

    if (p - tokenBegin == 3 && std::memcmp(tokenBegin, "RAW", 3) == 0) {
        m_sink.addFrame(time ? finiteOrZero(*time) : 0.0, time.has_value());
        m_message.resize(0);
        // Runs of blanks shrink to one: "1.5 RAW a   b" gives a frame at 1.5 and the message "a
        // b".
        while (nextToken()) {
            if (!m_message.isEmpty())
                m_message.append(' ');
            m_message.append(tokenBegin, p - tokenBegin);
        }
        if (!m_message.isEmpty())
            m_sink.addMessage(QString::fromLatin1(m_message));
        return;
    }

    m_sink.addFrame(time ? finiteOrZero(*time) : 0.0, true);
    qsizetype position = 0;
    // A continue in this loop jumps to its condition, so a skipped token still moves on to the
    // next one. The first round uses the token already read above.
    do {
        const char *eq = static_cast<const char *>(std::memchr(tokenBegin, '=', p - tokenBegin));
        if (!eq || eq == tokenBegin)
            continue;
        const QByteArrayView key(tokenBegin, eq);
        const QByteArrayView value(eq + 1, p);
        if (key.size() >= 3 && std::memcmp(key.data(), "ST_", 3) == 0) {
            if (key.size() > 3 && !value.isEmpty())
                m_sink.addState(m_names.name(key.sliced(3)), m_names.name(value));
        } else if (key.size() == 3 && std::memcmp(key.data(), "ERR", 3) == 0) {
            if (!value.isEmpty())
                m_sink.addError(m_names.name(value));
        } else if (const std::optional<double> number = LineClassifier::toNumber(value)) {
            // The position counts signals with a numeric value, not tokens: in "ST_a=on x=1 y=2",
            // x has position 0 and y has 1. A state between signals therefore does not shift the
            // cache.
            m_sink.setValue(keyName(position++, key), *number);
        }
    } while (nextToken());
}

// The result refers to an entry of m_keys or to m_uncached, which the next call may move or
// overwrite, so it must be used up before then. Positions count up from 0 on each line, so m_keys
// fills without gaps until it holds 64 entries.
const QString &RecordingLineParser::keyName(qsizetype position, QByteArrayView key)
{
    constexpr qsizetype MaxPositions = 64;
    if (position < m_keys.size()) {
        Key &cached = m_keys[position];
        if (cached.bytes != key) {
            cached.bytes = key.toByteArray();
            cached.name = m_names.name(key);
        }
        return cached.name;
    }
    if (position == m_keys.size() && position < MaxPositions) {
        m_keys.append({key.toByteArray(), m_names.name(key)});
        return m_keys.constLast().name;
    }
    m_uncached = m_names.name(key);
    return m_uncached;
}

void RecordingLineParser::parseText(const QString &line, RecordingLineSink &sink)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u'#'))
        return;
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    const QStringList tokens = text.split(whiteSpace, Qt::SkipEmptyParts);

    bool hasTime = false;
    const double time = tokens.constFirst().toDouble(&hasTime);
    const qsizetype payload = hasTime ? 1 : 0;
    const double frameTime = hasTime ? finiteOrZero(time) : 0.0;

    if (payload < tokens.size() && tokens[payload] == u"RAW"_s) {
        sink.addFrame(frameTime, hasTime);
        const QString message = tokens.sliced(payload + 1).join(u' ');
        if (!message.isEmpty())
            sink.addMessage(message);
        return;
    }

    sink.addFrame(frameTime, true);
    for (qsizetype i = payload; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        const qsizetype eq = token.indexOf(u'=');
        // Covers both a missing "=" (-1) and an empty key (0).
        if (eq <= 0)
            continue;
        const QString key = token.first(eq).trimmed();
        const QString value = token.sliced(eq + 1).trimmed();
        // Non-ASCII white space ("\u2028=5") trims to no key: a signal of
        // no name, which no line could write back.
        if (key.isEmpty())
            continue;
        if (key.startsWith(u"ST_"_s)) {
            const QString group = key.sliced(3);
            if (!group.isEmpty() && !value.isEmpty())
                sink.addState(group, value);
        } else if (key == u"ERR"_s) {
            if (!value.isEmpty())
                sink.addError(value);
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok)
                sink.setValue(key, number);
        }
    }
}
