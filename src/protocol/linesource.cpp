/*
 * Turns transport bytes into signals: feed() cuts them into lines, takeLine() passes each to the
 * classifier, and the classifier calls back into the LineSink overrides, which emit. While held,
 * chunks queue up and release() replays them along the same path.
 */
#include "linesource.h"

LineSource::LineSource(QObject *parent)
    : QObject(parent)
    , m_classifier(this)
{}

void LineSource::stopClock()
{
    m_classifier.setClock(nullptr);
}

void LineSource::startSession()
{
    m_framer.clear();
    m_framer.resetDroppedBytes();
    m_clock.restart();
    m_classifier.setClock(&m_clock);
}

void LineSource::release()
{
    // Cleared first, or feed() would queue the chunks again instead of framing them.
    m_held = false;
    const auto chunks = std::exchange(m_heldChunks, {});
    for (const auto &[bytes, endsMessage] : chunks) {
        feed(bytes);
        if (endsMessage)
            finishMessage();
    }
}

void LineSource::feed(QByteArrayView bytes)
{
    if (m_held) {
        // Copied, since the view may point into a buffer the caller refills, as SerialManager
        // does.
        m_heldChunks.emplace_back(bytes.toByteArray(), false);
        return;
    }
    const qint64 droppedBefore = m_framer.droppedBytes();
    m_framer.feed(bytes, [this](QByteArrayView line) { takeLine(line); });
    // Compared once per chunk, so two over-long lines in it give one signal.
    if (m_framer.droppedBytes() != droppedBefore)
        emit droppedBytesChanged(m_framer.droppedBytes());
}

void LineSource::finishMessage()
{
    if (m_held) {
        if (!m_heldChunks.empty())
            m_heldChunks.back().second = true;
        return;
    }
    m_framer.finish([this](QByteArrayView line) { takeLine(line); });
}

void LineSource::takeLine(QByteArrayView line)
{
    // Counted before classification, so receivers of the line's signals already find it in
    // linesReceived().
    ++m_linesReceived;
    m_classifier.classifyLine(line);
}

void LineSource::countDroppedMessage()
{
    emit droppedMessagesChanged(++m_droppedMessages);
}

void LineSource::rawLine(double timestamp, const QString &raw)
{
    emit rawLineReceived(timestamp, raw);
}

void LineSource::state(double timestamp, const QString &groupId, const QString &stateId)
{
    emit stateParsed(timestamp, groupId, stateId);
}

void LineSource::error(double timestamp, const QString &errorId)
{
    emit errorParsed(timestamp, errorId);
}

void LineSource::values(double timestamp, const QMap<QString, double> &values)
{
    emit lineParsed(timestamp, values);
}

void LineSource::message(double timestamp, const QString &text)
{
    emit unrecognizedParsed(timestamp, text);
}
