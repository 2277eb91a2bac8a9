#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

// Cuts a byte stream into lines at line feeds. Feed it chunks of any size
// as they arrive; each complete line is handed on, without its line feed and
// without trailing carriage returns, before feed() returns. A lone carriage
// return does not end a line.
//
// Lines longer than maxLineLength() bytes are dropped whole: a device that
// never sends a line feed (the usual symptom of a wrong baud rate) must not
// grow the pending buffer without limit. The framer then skips everything up
// to the next line feed and carries on from there; droppedBytes() counts
// what was skipped. Whether a line is dropped does not depend on how the
// stream was chunked.
class LineFramer
{
public:
    static constexpr qsizetype DefaultMaxLineLength = 1024 * 1024;

    explicit LineFramer(qsizetype maxLineLength = DefaultMaxLineLength)
        : m_maxLineLength(maxLineLength)
    {}

    // Calls onLine(QByteArrayView line) for every line completed by `chunk`.
    // The view is only valid during the call, and onLine must not feed this
    // framer.
    template<typename OnLine>
    void feed(QByteArrayView chunk, OnLine &&onLine)
    {
        const char *p = chunk.data();
        const char *const end = p + chunk.size();
        while (p < end) {
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
            if (!lf) {
                keepPartial(QByteArrayView(p, end - p));
                return;
            }
            const QByteArrayView piece(p, lf - p);
            p = lf + 1;
            if (m_discarding) {
                m_droppedBytes += piece.size();
                m_discarding = false;
            } else if (m_pending.isEmpty()) {
                if (piece.size() > m_maxLineLength)
                    m_droppedBytes += piece.size();
                else
                    onLine(stripCarriageReturns(piece));
            } else if (m_pending.size() + piece.size() > m_maxLineLength) {
                m_droppedBytes += m_pending.size() + piece.size();
                m_pending.clear();
            } else {
                m_pending.append(piece);
                onLine(stripCarriageReturns(m_pending));
                m_pending.resize(0); // keeps the capacity for the next split line
            }
        }
    }

    // Hands on a pending unterminated line as if a line feed had followed.
    // For input that ends, such as a log file whose last line has no line
    // feed; a live port never ends this way.
    template<typename OnLine>
    void finish(OnLine &&onLine)
    {
        if (!m_pending.isEmpty())
            onLine(stripCarriageReturns(m_pending));
        m_pending.clear();
        m_discarding = false;
    }

    // Forgets a pending partial line (not counted as dropped).
    void clear()
    {
        m_pending.clear();
        m_discarding = false;
    }

    void resetDroppedBytes() { m_droppedBytes = 0; }

    qsizetype maxLineLength() const { return m_maxLineLength; }
    qsizetype pendingBytes() const { return m_pending.size(); }
    // Bytes of over-long lines skipped so far (line feeds not included).
    qint64 droppedBytes() const { return m_droppedBytes; }

private:
    static QByteArrayView stripCarriageReturns(QByteArrayView line)
    {
        qsizetype n = line.size();
        while (n > 0 && line[n - 1] == '\r')
            --n;
        return line.first(n);
    }

    void keepPartial(QByteArrayView tail)
    {
        if (m_discarding) {
            m_droppedBytes += tail.size();
        } else if (m_pending.size() + tail.size() > m_maxLineLength) {
            m_droppedBytes += m_pending.size() + tail.size();
            m_pending.clear();
            m_discarding = true;
        } else {
            m_pending.append(tail);
        }
    }

    QByteArray m_pending; // the unfinished line
    qsizetype m_maxLineLength;
    qint64 m_droppedBytes = 0;
    bool m_discarding = false; // inside an over-long line, until its line feed
};
