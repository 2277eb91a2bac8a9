#include "lineclassifier.h"

#include "protocol/asciitext.h"
#include "protocol/linesink.h"

#include <QElapsedTimer>
#include <QLatin1StringView>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal numbers short enough to convert exactly with one floating-point
// operation: the mantissa digits as an integer below 2^53 and a power of ten
// up to 1e22 are both exact doubles, so their correctly rounded product or
// quotient is the correctly rounded value of the text, the same double
// std::from_chars and QString::toDouble produce. Takes the grammar of
// isPlainDecimal; returns false for anything else or anything longer, which
// the general conversion then handles.
bool toShortDecimal(QByteArrayView s, double &out)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int MaxDigits = 19; // fits a quint64
    const char *p = s.data();
    const char *const end = p + s.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    quint64 mantissa = 0;
    int digits = 0;
    int exponent = 0;
    for (; p < end && isDigit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + quint64(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p, ++digits, --exponent)
            mantissa = mantissa * 10 + quint64(*p - '0');
    }
    if (digits == 0 || digits > MaxDigits)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        int explicitExponent = 0;
        const char *exponentDigits = p;
        for (; p < end && isDigit(*p) && p - exponentDigits < 4; ++p)
            explicitExponent = explicitExponent * 10 + (*p - '0');
        if (p == exponentDigits)
            return false;
        exponent += negativeExponent ? -explicitExponent : explicitExponent;
    }
    if (p != end || mantissa > (quint64(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    double value = double(mantissa);
    if (exponent < 0)
        value /= powersOfTen[-exponent];
    else
        value *= powersOfTen[exponent];
    out = negative ? -value : value;
    return true;
}

// An ASCII text as a QString, written into `target` in place when nobody
// else holds it and it is short (as device lines are), so that the string
// of every line does not cost an allocation. Zero-extending 7-bit bytes is
// exactly what fromLatin1 and fromUtf8 give for them.
void assignAscii(QString &target, QByteArrayView ascii)
{
    constexpr qsizetype MaxReused = 1024;
    if (ascii.size() > MaxReused || !target.isDetached() || target.capacity() > MaxReused) {
        target = QString::fromLatin1(ascii);
        return;
    }
    target.resize(ascii.size());
    char16_t *out = reinterpret_cast<char16_t *>(target.data());
    const char *in = ascii.data();
    const char *const end = in + ascii.size();
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; end - in >= 16; in += 16, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; in < end; ++in)
        *out++ = char16_t(static_cast<unsigned char>(*in));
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
        case '+':
        case '-':
        case '.':
        case 'e':
        case 'E':
        case 'n':
        case 'N':
        case 'a':
        case 'A':
        case 'i':
        case 'I':
        case 'f':
        case 'F':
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
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

} // namespace

LineClassifier::LineClassifier(LineSink *sink)
    : m_sink(sink)
{}

std::optional<double> LineClassifier::toNumber(QByteArrayView ascii)
{
    if (ascii.isEmpty())
        return std::nullopt;
    if (double value; toShortDecimal(ascii, value))
        return value;
    if (isPlainDecimal(ascii)) {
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

    const QByteArrayView text = asciiTrimmed(line);
    if (text.isEmpty())
        return;
    const char *p = text.data();
    const char *const end = p + text.size();

    const char *firstEnd = p;
    while (firstEnd < end && !isAsciiSpace(*firstEnd))
        ++firstEnd;
    double timestamp;
    if (const auto number = toNumber(QByteArrayView(p, firstEnd - p));
        number && std::isfinite(*number)) {
        timestamp = *number;
        p = firstEnd;
    } else {
        timestamp = defaultTimestamp();
    }
    assignAscii(m_raw, text);
    m_sink->rawLine(timestamp, m_raw);

    m_entries.clear();
    m_words.clear();
    qsizetype wordBytes = 0;
    while (true) {
        while (p < end && isAsciiSpace(*p))
            ++p;
        if (p == end)
            break;
        const char *tokenBegin = p;
        const char *eq = nullptr;
        for (; p < end && !isAsciiSpace(*p); ++p) {
            if (*p == '=' && !eq)
                eq = p;
        }
        if (!eq || eq == tokenBegin) {
            m_words.append(QByteArrayView(tokenBegin, p));
            wordBytes += p - tokenBegin;
            continue;
        }
        const QByteArrayView key(tokenBegin, eq);
        const QByteArrayView value(eq + 1, p);
        if (key.size() >= 3 && key[0] == 'S' && key[1] == 'T' && key[2] == '_') {
            const QByteArrayView group = key.sliced(3);
            if (!group.isEmpty() && !value.isEmpty())
                m_sink->state(timestamp, m_names.name(group), m_names.name(value));
        } else if (key.size() == 3 && key[0] == 'E' && key[1] == 'R' && key[2] == 'R') {
            if (!value.isEmpty())
                m_sink->error(timestamp, m_names.name(value));
        } else if (const auto number = toNumber(value)) {
            m_entries.append(Entry{key, *number});
        }
    }

    if (!m_entries.isEmpty())
        emitValues(timestamp);
    if (!m_words.isEmpty()) {
        m_joinedWords.resize(0);
        m_joinedWords.reserve(wordBytes + m_words.size());
        for (const QByteArrayView word : m_words) {
            if (!m_joinedWords.isEmpty())
                m_joinedWords.append(' ');
            m_joinedWords.append(word);
        }
        assignAscii(m_message, m_joinedWords);
        m_sink->message(timestamp, m_message);
    }
}

namespace {

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

void LineClassifier::emitValues(double timestamp)
{
    // A device sends the same names in the same order on every line. If it
    // did so again and no receiver kept the previous frame, write the new
    // values straight into the frame's nodes instead of building a map.
    bool reuse = m_frame.isDetached() && m_slots.size() == m_entries.size();
    for (qsizetype i = 0; reuse && i < m_entries.size(); ++i) {
        const qsizetype begin = i == 0 ? 0 : m_slotKeyEnds[i - 1];
        reuse = sameBytes(m_entries[i].key,
                          QByteArrayView(m_slotKeys).sliced(begin, m_slotKeyEnds[i] - begin));
    }
    if (reuse) {
        // In token order, so that a repeated name keeps its last value.
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            *m_slots[i] = m_entries[i].value;
        m_sink->values(timestamp, m_frame);
        return;
    }

    // A repeated name keeps its last value, then a handful of entries are
    // insertion-sorted into the frame's key order (byte order equals QString
    // order for 7-bit text).
    QVarLengthArray<Entry, 32> sorted;
    for (const Entry &entry : std::as_const(m_entries)) {
        auto it = std::find_if(sorted.begin(), sorted.end(),
                               [&](const Entry &e) { return sameBytes(e.key, entry.key); });
        if (it != sorted.end())
            it->value = entry.value;
        else
            sorted.append(entry);
    }
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const Entry entry = sorted[i];
        qsizetype j = i;
        for (; j > 0 && keyLess(entry.key, sorted[j - 1].key); --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = entry;
    }
    QMap<QString, double> frame;
    for (const Entry &entry : std::as_const(sorted))
        frame.insert(frame.cend(), m_names.name(entry.key), entry.value);
    m_frame = std::move(frame);

    // Remember where each token's value lives, for the next line.
    m_slotKeys.resize(0);
    m_slotKeyEnds.clear();
    m_slots.clear();
    for (const Entry &entry : std::as_const(m_entries)) {
        m_slotKeys.append(entry.key);
        m_slotKeyEnds.append(m_slotKeys.size());
        m_slots.append(&m_frame.find(m_names.name(entry.key)).value());
    }
    m_sink->values(timestamp, m_frame);
}

void LineClassifier::classifyText(const QString &text, double defaultTimestamp, LineSink &sink)
{
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    if (text.isEmpty())
        return;
    QStringList tokens = text.split(whiteSpace, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return;
    double timestamp = defaultTimestamp;
    bool isNumber = false;
    const double leading = tokens.constFirst().toDouble(&isNumber);
    // A device time stamp is a finite number: "inf loop detected" is text.
    if (isNumber && std::isfinite(leading)) {
        timestamp = leading;
        tokens.removeFirst();
    }
    sink.rawLine(timestamp, text);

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
