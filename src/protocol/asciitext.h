#pragma once

#include <QByteArrayView>

#include <cstring>

// 7-bit text as devices send it and recordings hold it: the byte paths of
// the line protocol and of the recording reader handle such text directly
// and leave everything else to QString.

// The white space QRegularExpression's \s matches, and QString::trimmed()
// removes, within 7-bit text.
inline bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    quint64 any = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        any |= word;
    }
    for (; p < end; ++p)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ull) == 0;
}

// The text without leading and trailing white space.
inline QByteArrayView asciiTrimmed(QByteArrayView text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && isAsciiSpace(*p))
        ++p;
    while (end > p && isAsciiSpace(end[-1]))
        --end;
    return QByteArrayView(p, end - p);
}
