/*
 * Turns one framed device line into sink calls, either straight from its bytes or, when a byte has
 * its high bit set, through a decoded QString. The byte path trims the line, takes a leading
 * number as time stamp, reports the raw line, then reports states and errors while it walks the
 * tokens. Numeric entries and free words are collected in that walk and go out after it, values
 * before the message. Those are views into the caller's bytes, usable only until classifyLine()
 * returns. A parsing rule changed in one path has to change in the other.
 */
#include "lineclassifier.h"

#include "serial/linesink.h"

#include <QElapsedTimer>
#include <QLatin1StringView>
#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The white space QRegularExpression's \s matches, and QString::trimmed()
// removes, within 7-bit text.
inline bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return (any & 0x80) == 0;
}

// Plain decimal notation: [sign] digits [. digits] [e [sign] digits], with
// at least one mantissa digit. Everything std::from_chars and
// QString::toDouble agree on.
bool isPlainDecimal(QByteArrayView s)
{
    const char *p = s.data();
    const char *const end = p + s.size();
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    qsizetype mantissaDigits = 0;
    for (; p < end && isDigit(*p); ++p)
        ++mantissaDigits;
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p)
            ++mantissaDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "." and "-" stop
    // here.
    if (mantissaDigits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char *digits = p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == digits)
            return false;
    }
    return p == end;
}

// Characters QString::toDouble can accept in 7-bit text: digits, signs, the
// point, exponents and the letters of "nan" and "inf".
bool mayBeNumber(QByteArrayView s)
{
    for (char c : s) {
        switch (c) {
        case '+': case '-': case '.': case 'e': case 'E': case 'n': case 'N':
        case 'a': case 'A': case 'i': case 'I': case 'f': case 'F':
            break;
        default:
            if (!isDigit(c))
                return false;
        }
    }
    return true;
}

bool keyLess(QByteArrayView a, QByteArrayView b)
{
    // Bytes compare as unsigned over the shared length; on a tie the shorter key sorts first, so
    // "ab" comes before "abc".
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

} // namespace

LineClassifier::LineClassifier(LineSink *sink)
    : m_sink(sink)
{
}

std::optional<double> LineClassifier::toNumber(QByteArrayView ascii)
{
    if (ascii.isEmpty())
        return std::nullopt;
    if (isPlainDecimal(ascii)) {
        // std::from_chars takes a leading minus but no leading plus, so the plus is stepped over:
        // "+1.5" is read as "1.5".
        const char *begin = ascii.data() + (ascii.front() == '+' ? 1 : 0);
        const char *end = ascii.data() + ascii.size();
        double value = 0.0;
        const auto result = std::from_chars(begin, end, value);
        if (result.ec == std::errc() && result.ptr == end)
            return value;
        // Out of range: QString::toDouble decides, see below.
    }
    if (!mayBeNumber(ascii))
        return std::nullopt;
    bool ok = false;
    const double value = QString::fromLatin1(ascii).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

double LineClassifier::defaultTimestamp() const
{
    // QElapsedTimer::elapsed() is undefined on a timer that was never started, so an invalid clock
    // counts as none.
    if (!m_clock || !m_clock->isValid())
        return 0.0;
    return m_clock->elapsed() / 1000.0;
}

void LineClassifier::classifyLine(QByteArrayView line)
{
    if (!isAscii(line)) {
        // Rare on a device link; the decoded path keeps Unicode white space
        // and replacement characters exactly as QString treats them.
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            classifyText(text, defaultTimestamp(), *m_sink);
        return;
    }

    const char *p = line.data();
    const char *end = p + line.size();
    while (p < end && isAsciiSpace(*p))
        ++p;
    while (end > p && isAsciiSpace(end[-1]))
        --end;
    if (p == end)
        return;
    // Taken before p moves past the time stamp, so the raw line still shows it: "12.5 temp=3" is
    // reported whole, with time stamp 12.5.
    const QByteArrayView text(p, end - p);

    const char *firstEnd = p;
    while (firstEnd < end && !isAsciiSpace(*firstEnd))
        ++firstEnd;
    double timestamp;
    if (const auto number = toNumber(QByteArrayView(p, firstEnd - p))) {
        timestamp = *number;
        p = firstEnd;
    } else {
        timestamp = defaultTimestamp();
    }
    m_sink->rawLine(timestamp, QString::fromLatin1(text));

    // Both lists may still hold views from the previous line, whose bytes may be gone by now.
    m_entries.clear();
    m_words.clear();
    while (true) {
        while (p < end && isAsciiSpace(*p))
            ++p;
        if (p == end)
            break;
        const char *tokenBegin = p;
        while (p < end && !isAsciiSpace(*p))
            ++p;
        const QByteArrayView token(tokenBegin, p - tokenBegin);
        const qsizetype eq = token.indexOf('=');
        // Covers both a token without "=" (-1) and one that starts with it (0), so the key below
        // has at least one character.
        if (eq <= 0) {
            m_words.append(token);
            continue;
        }
        const QByteArrayView key = token.first(eq);
        const QByteArrayView value = token.sliced(eq + 1);
        // "ST_pump=on" gives group "pump" and state "on"; an entry with either part empty, such as
        // "ST_=on", is dropped and does not fall through to the values.
        if (key.startsWith("ST_")) {
            const QByteArrayView group = key.sliced(3);
            if (!group.isEmpty() && !value.isEmpty())
                m_sink->state(timestamp, m_names.name(group), m_names.name(value));
        } else if (key == "ERR") {
            if (!value.isEmpty())
                m_sink->error(timestamp, m_names.name(value));
        } else if (const auto number = toNumber(value)) {
            // A repeated name overwrites its entry, so keys stay distinct, which emitValues()
            // relies on: "a=1 b=2 a=3" leaves a=3 and b=2.
            bool replaced = false;
            for (Entry &entry : m_entries) {
                if (entry.key == key) {
                    entry.value = *number;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                m_entries.append(Entry{key, *number});
        }
    }

    if (!m_entries.isEmpty())
        emitValues(timestamp);
    if (!m_words.isEmpty()) {
        QByteArray joined;
        joined.reserve(text.size());
        for (const QByteArrayView word : m_words) {
            if (!joined.isEmpty())
                joined.append(' ');
            joined.append(word);
        }
        m_sink->message(timestamp, QString::fromLatin1(joined));
    }
}

void LineClassifier::emitValues(double timestamp)
{
    // A handful of entries: insertion sort into the frame's key order (byte
    // order equals QString order for 7-bit text).
    for (qsizetype i = 1; i < m_entries.size(); ++i) {
        const Entry entry = m_entries[i];
        qsizetype j = i;
        for (; j > 0 && keyLess(entry.key, m_entries[j - 1].key); --j)
            m_entries[j] = m_entries[j - 1];
        m_entries[j] = entry;
    }

    // A device sends the same names on every line. If no receiver kept the
    // previous frame and its keys are the same, overwrite its values instead
    // of allocating a new map.
    bool reuse = m_frame.isDetached() && m_frame.size() == m_entries.size();
    // Equal sizes were checked first, so the map iterator cannot run past the end while the
    // entries are walked in the same key order.
    if (reuse) {
        auto it = m_frame.cbegin();
        for (const Entry &entry : m_entries) {
            if (it.key() != QLatin1StringView(entry.key)) {
                reuse = false;
                break;
            }
            ++it;
        }
    }
    // Values are written only after every key has matched. The map is unshared here, so the
    // non-const begin() makes no copy and no receiver's frame changes.
    if (reuse) {
        auto it = m_frame.begin();
        for (const Entry &entry : m_entries) {
            it.value() = entry.value;
            ++it;
        }
    } else {
        // Builds a separate map, so a frame some receiver still holds stays as it was. The entries
        // are sorted, so each one belongs at the end and the cend() hint is right.
        QMap<QString, double> frame;
        for (const Entry &entry : m_entries)
            frame.insert(frame.cend(), m_names.name(entry.key), entry.value);
        m_frame = std::move(frame);
    }
    m_sink->values(timestamp, m_frame);
}

void LineClassifier::classifyText(const QString &text, double defaultTimestamp, LineSink &sink)
{
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    if (text.isEmpty())
        return;
    QStringList tokens = text.split(whiteSpace, Qt::SkipEmptyParts);
    // Text of white space alone yields no tokens and so no events, not even a raw line;
    // constFirst() below needs at least one token.
    if (tokens.isEmpty())
        return;
    double timestamp = defaultTimestamp;
    bool isNumber = false;
    const double leading = tokens.constFirst().toDouble(&isNumber);
    if (isNumber) {
        timestamp = leading;
        tokens.removeFirst();
    }
    sink.rawLine(timestamp, text);

    // QMap sorts by key and insert() overwrites, which gives the order and the last-value-wins
    // result that the byte path reaches by its own sort and search.
    QMap<QString, double> values;
    QStringList unrecognised;
    for (const QString &token : std::as_const(tokens)) {
        const qsizetype eq = token.indexOf(u'=');
        if (eq <= 0) {
            unrecognised.append(token);
            continue;
        }
        const QString key = token.left(eq).trimmed();
        const QString value = token.mid(eq + 1).trimmed();
        if (key.startsWith(u"ST_"_s)) {
            const QString group = key.mid(3);
            if (!group.isEmpty() && !value.isEmpty())
                sink.state(timestamp, group, value);
        } else if (key == u"ERR"_s) {
            if (!value.isEmpty())
                sink.error(timestamp, value);
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok)
                values.insert(key, number);
        }
    }
    if (!values.isEmpty())
        sink.values(timestamp, values);
    if (!unrecognised.isEmpty())
        sink.message(timestamp, unrecognised.join(u' '));
}
