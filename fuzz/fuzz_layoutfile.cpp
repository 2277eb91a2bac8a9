// Reads arbitrary bytes as a layout file, from a real file, and writes the
// records back: what was read must survive a save and a second read
// unchanged, and saving again must give the same bytes.
#include "fuzzsupport.h"

#include "layout/layoutfile.h"

#include <cmath>
#include <cstring>

namespace {

// Stricter than ==: 0.0 and -0.0 count as different, so a lost sign on a coordinate fails the
// round trip.
bool sameNumber(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameItem(const LayoutItemRecord &a, const LayoutItemRecord &b)
{
    return a.type == b.type && a.signalEntries == b.signalEntries && sameNumber(a.x, b.x)
           && sameNumber(a.y, b.y) && sameNumber(a.width, b.width) && sameNumber(a.height, b.height)
           && sameNumber(a.z, b.z) && a.config == b.config;
}

bool sameDocument(const LayoutDocument &a, const LayoutDocument &b)
{
    if (a.items.size() != b.items.size() || a.windowGeometry != b.windowGeometry
        || a.windowState != b.windowState || a.isMaximized != b.isMaximized
        || a.isFullScreen != b.isFullScreen)
        return false;
    // The sizes are equal by now, so one index serves both lists; items must also keep their
    // order.
    for (qsizetype i = 0; i < a.items.size(); ++i) {
        if (!sameItem(a.items.at(i), b.items.at(i)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeInputFile(data, size, ".json");

    LayoutDocument document;
    const LayoutFile::ReadStatus status = LayoutFile::read(path, &document);
    // The file was just written, so failing to open it is a fault of the run; other failures are
    // ordinary answers to bad input and end it quietly.
    check(status != LayoutFile::ReadStatus::CannotOpen);
    if (status != LayoutFile::ReadStatus::Ok)
        return 0;
    for (const LayoutItemRecord &item : document.items) {
        check(std::isfinite(item.x) && std::isfinite(item.y) && std::isfinite(item.width)
              && std::isfinite(item.height) && std::isfinite(item.z));
        // One key for each of the eight fields that sameItem() compares.
        check(LayoutFile::itemToJson(item).keys().size() == 8);
        check(sameItem(LayoutFile::itemFromJson(LayoutFile::itemToJson(item)), item));
    }

    const QByteArray saved = LayoutFile::toJson(document);
    LayoutDocument reread;
    check(LayoutFile::fromJson(saved, &reread));
    check(sameDocument(reread, document));
    // Compared with the first save, not with the input, whose spacing or key order may differ from
    // what toJson() writes.
    check(LayoutFile::toJson(reread) == saved);
    return 0;
}
