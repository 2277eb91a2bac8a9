#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Builds the rows of a CSV file in memory and hands them to the device in
// large pieces, so that a million-row export makes a few hundred writes
// instead of one per cell. Rows end with '\n'; text is UTF-8.
//
// After the first failed write nothing more is written and finish()
// returns false: a table with a hole is never reported as complete.
class CsvWriter
{
public:
    explicit CsvWriter(QIODevice &device);

    // A time cell: fixed notation with 6 decimals ("0.250000").
    void appendTime(double seconds);
    // A value cell as QString::number(value, 'g', 12) writes it ("1500",
    // "1e-05", "nan"), the form recording files use too.
    void appendNumber(double value);
    // The text between double quotes, every double quote doubled, quoted
    // even when empty.
    void appendQuoted(const QString &text);
    // The text as it is, unless it holds a comma, a double quote or a line
    // break; then quoted as by appendQuoted, so it stays one cell.
    void appendCell(const QString &text);
    void append(char c) { m_buffer.append(c); }
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }

    // Ends the row with '\n' and passes the buffer on once it is large.
    void endRow();
    // Writes what is left. False when any write failed.
    bool finish();
    bool hasFailed() const { return m_failed; }
    // True once about every 64 KiB of text since it last said so: when a
    // long export looks at hasFailed() and at its cancel. Counted in bytes,
    // not rows, so that a full disk or a Cancel is noticed within a moment
    // however wide the rows are.
    bool checkpointDue();

private:
    void flush();

    QIODevice &m_device;
    QByteArray m_buffer;
    qint64 m_passedOn = 0;       // bytes handed to the device so far
    qint64 m_lastCheckpoint = 0; // bytes appended when checkpointDue() last said so
    bool m_failed = false;
};
