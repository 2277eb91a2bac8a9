#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// Hands out one shared QString per distinct ASCII name, so that the signal
// names, group ids and error ids a device repeats on every line are
// converted once and then only reference-counted.
//
// The table has a fixed capacity: a device sending ever new names (garbage
// on a wrong baud rate) must not grow it without bound. Once full, names
// not yet known are converted afresh on every call.
class NameTable
{
public:
    explicit NameTable(int capacity = 1024);

    // The name as a QString. `ascii` must hold only 7-bit characters.
    QString name(QByteArrayView ascii);

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    void clear();

private:
    struct Slot
    {
        size_t hash = 0;
        QByteArray key;
        QString value;
    };

    std::vector<Slot> m_slots; // open addressing, at most half full
    int m_capacity;
    int m_size = 0;
};
