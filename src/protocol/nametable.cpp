#include "nametable.h"

#include <cstring>

namespace {

size_t hashBytes(QByteArrayView bytes)
{
    // FNV-1a: names are short, and this is cheaper than a keyed hash.
    size_t h = 1469598103934665603ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

size_t tableSizeFor(int capacity)
{
    size_t size = 16;
    while (size < static_cast<size_t>(capacity) * 2)
        size *= 2;
    return size;
}

} // namespace

NameTable::NameTable(int capacity)
    : m_slots(tableSizeFor(capacity))
    , m_capacity(capacity)
{}

QString NameTable::name(QByteArrayView ascii)
{
    const size_t hash = hashBytes(ascii);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.key.isNull()) {
            QString value = QString::fromLatin1(ascii);
            if (m_size >= m_capacity)
                return value;
            slot.hash = hash;
            // A null key marks a free slot, so an empty name needs a non-null key.
            slot.key = ascii.isEmpty() ? QByteArray("", 0) : ascii.toByteArray();
            slot.value = value;
            ++m_size;
            return value;
        }
        if (slot.hash == hash && slot.key.size() == ascii.size()
            && std::memcmp(slot.key.constData(), ascii.data(), ascii.size()) == 0)
            return slot.value;
    }
}

void NameTable::clear()
{
    for (Slot &slot : m_slots)
        slot = Slot();
    m_size = 0;
}
