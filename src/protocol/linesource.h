#pragma once

#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"
#include "protocol/linesink.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

// Something a device's lines arrive through: a serial port, a TCP stream,
// UDP datagrams or broker messages. Whatever the transport, the bytes go
// through the same bounded framer and classifier, and the events come out
// as the signals below, on the thread the source lives in (the GUI thread),
// in the order each line produced them.
//
// A source is open from a successful open of its own kind until close():
// a network source that loses its peer stays open and tries again on its
// own, while isConnected() tells whether lines can arrive right now.
class LineSource : public QObject, private LineSink
{
    Q_OBJECT

public:
    explicit LineSource(QObject *parent = nullptr);

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isConnected() const { return isOpen(); }
    // What the user typed to reach it: a port name, a path or an address.
    virtual QString address() const = 0;

    // Bytes of over-long lines skipped since the source was last opened.
    qint64 droppedBytes() const { return m_framer.droppedBytes(); }
    // Messages skipped whole for their size since the source was created.
    qint64 droppedMessages() const { return m_droppedMessages; }
    // Complete lines read since the source was created.
    qint64 linesReceived() const { return m_linesReceived; }

    // While held, what arrives is kept unread, so that a caller can wait
    // for the source to connect before it has everything in place to
    // receive lines; release() then hands it on in order.
    void hold() { m_held = true; }
    void release();

signals:
    void errorOccurred(const QString &message);
    void lineParsed(double timestamp, const QMap<QString, double> &values);
    void stateParsed(double timestamp, const QString &groupId, const QString &stateId);
    void errorParsed(double timestamp, const QString &errorId);
    void rawLineReceived(double timestamp, const QString &raw);
    void unrecognizedParsed(double timestamp, const QString &text);
    // The source closed by itself because its device went away.
    void portClosed();
    // A network source reached its peer (again); lines can arrive.
    void connected();
    void droppedBytesChanged(qint64 droppedBytes);
    void droppedMessagesChanged(qint64 droppedMessages);

protected:
    // Lines without a time stamp get 0 until startSession().
    void stopClock();
    // A new time base for lines without a time stamp, and no partial line
    // or dropped-byte count carried over from before.
    void startSession();
    // Frames and classifies a chunk of the byte stream.
    void feed(QByteArrayView bytes);
    // The end of a datagram or message also ends its last line.
    void finishMessage();
    void countDroppedMessage();

private:
    void takeLine(QByteArrayView line);
    void rawLine(double timestamp, const QString &raw) override;
    void state(double timestamp, const QString &groupId, const QString &stateId) override;
    void error(double timestamp, const QString &errorId) override;
    void values(double timestamp, const QMap<QString, double> &values) override;
    void message(double timestamp, const QString &text) override;

    LineFramer m_framer; // holds the pending partial line
    LineClassifier m_classifier;
    QElapsedTimer m_clock; // the classifier reads it only during a session
    qint64 m_linesReceived = 0;
    qint64 m_droppedMessages = 0;
    bool m_held = false;
    // Kept while held: chunks, each with whether a message ended with it.
    std::vector<std::pair<QByteArray, bool>> m_heldChunks;
};
