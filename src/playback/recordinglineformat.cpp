/*
 * Appends finished lines to the caller's byte buffer. For names, texts and values the buffer is
 * first grown to the longest form they can take, then written through a raw pointer and cut back
 * to the bytes used.
 */
#include "recordinglineformat.h"

#include "protocol/numbertext.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString withoutLineBreaks(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

// The caller must have made room for MaxUtf8PerUnit bytes per code unit at out. A surrogate pair
// needs four bytes and has room for six.
char *RecordingLineFormat::writeText(char *out, QStringView text)
{
    // Names and ids are 7-bit text in practice: narrowed in place.
    char *p = out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // The first unit beyond 7-bit starts the whole text over from out, replacing the bytes
            // narrowed so far, so that surrogate pairs are converted as a whole.
            const QByteArray utf8 = withoutLineBreaks(text.toString()).toUtf8();
            std::memcpy(out, utf8.constData(), size_t(utf8.size()));
            return out + utf8.size();
        }
        *p++ = u == '\r' || u == '\n' ? ' ' : char(u);
    }
    return p;
}

void RecordingLineFormat::appendText(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    // Appending "abc" to 10 bytes grows the buffer to 19, and the next line cuts it to 13.
    out.resize(start + MaxUtf8PerUnit * text.size());
    out.resize(writeText(out.data() + start, text) - out.constData());
}

void RecordingLineFormat::appendValues(QByteArray &out, double time,
                                       const QMap<QString, double> &values)
{
    NumberText::appendTime(out, time);
    // Each entry is written straight into room made for its longest form;
    // resizing within the capacity costs next to nothing.
    qsizetype size = out.size();
    // An empty map leaves a line with just its time field.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &name = it.key();
        // The 3 covers the blank, the equals sign and the closing line feed. The data pointer is
        // fetched anew below because growing may move the buffer.
        out.resize(size + MaxUtf8PerUnit * name.size() + NumberText::MaxValueLength + 3);
        char *p = out.data() + size;
        *p++ = ' ';
        p = writeText(p, name);
        *p++ = '=';
        p = NumberText::writeValue(p, it.value());
        // The true end of the entry, where the next one starts and overwrites the unused room.
        size = p - out.constData();
    }
    out.resize(size + 1);
    out[size] = '\n';
}

void RecordingLineFormat::appendState(QByteArray &out, double time, const QString &groupId,
                                      const QString &stateId)
{
    NumberText::appendTime(out, time);
    out.append(" ST_");
    appendText(out, groupId);
    out.append('=');
    appendText(out, stateId);
    out.append('\n');
}

void RecordingLineFormat::appendError(QByteArray &out, double time, const QString &errorId)
{
    NumberText::appendTime(out, time);
    out.append(" ERR=");
    appendText(out, errorId);
    out.append('\n');
}

void RecordingLineFormat::appendMessage(QByteArray &out, double time, const QString &text)
{
    NumberText::appendTime(out, time);
    out.append(" RAW ");
    appendText(out, text);
    out.append('\n');
}
