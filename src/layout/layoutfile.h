#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One dashboard item as a layout file stores it.
struct LayoutItemRecord
{
    QString type; // empty when missing: no widget type has that name
    QStringList signalEntries;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QJsonObject config;
    double z = 0;
};

// A whole layout file: the items and the main window's saved state.
struct LayoutDocument
{
    QList<LayoutItemRecord> items;
    QByteArray windowGeometry; // empty: the window's geometry stays as it is
    QByteArray windowState;    // empty: tool bars and docks stay as they are
    bool isMaximized = false;
    bool isFullScreen = false;
};

// Reads and writes layout files: one indented UTF-8 JSON object with the
// "items" array and the window state Base64-encoded. Keys missing from a
// file take their defaults; nothing here needs a widget.
class LayoutFile
{
public:
    enum class ReadStatus { Ok, CannotOpen, InvalidFormat };

    // Far beyond any dashboard (an item takes a few hundred bytes), and small
    // enough to hold in memory whole.
    static constexpr qint64 maximumBytes = qint64(64) * 1024 * 1024;

    static QJsonObject itemToJson(const LayoutItemRecord &item);
    static LayoutItemRecord itemFromJson(const QJsonObject &object);

    static QByteArray toJson(const LayoutDocument &document);
    // False when the text is not a JSON object (unparsable text included);
    // then *problem, if given, says where the text broke ("line 3, column
    // 7: unterminated object") or what it holds instead of an object.
    static bool fromJson(const QByteArray &json, LayoutDocument *document,
                         QString *problem = nullptr);

    // Writes through a temporary file that replaces path only once all of
    // it is on disk, so a failed save leaves an existing layout untouched.
    // In a folder that takes no new file, an existing layout is written in
    // place instead, and put back as it was if that write fails.
    static bool write(const QString &path, const LayoutDocument &document);
    // CannotOpen also for anything but a regular file of at most
    // maximumBytes: a named pipe would block the window until something
    // writes to it, and a device such as /dev/zero never ends.
    // InvalidFormat fills *problem as fromJson does.
    static ReadStatus read(const QString &path, LayoutDocument *document,
                           QString *problem = nullptr);
};
