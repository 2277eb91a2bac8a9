#include "layoutfile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The whole content of a regular file of at most LayoutFile::maximumBytes;
// nothing for anything else.
std::optional<QByteArray> readWhole(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > LayoutFile::maximumBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // In pieces rather than into one buffer of the largest size, which
    // would cost 64 MB for every small layout; the bound still holds if the
    // file has grown since it was looked at.
    QByteArray content;
    while (content.size() <= LayoutFile::maximumBytes) {
        const QByteArray piece = file.read(1 << 16);
        if (piece.isEmpty())
            break;
        content += piece;
    }
    if (content.size() > LayoutFile::maximumBytes)
        return std::nullopt;
    return content;
}

// Replaces path with content through a temporary file beside it; where none
// can be made (a layout the user may write in a folder the user may not),
// the file is written in place.
bool replace(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write may only surface when the buffer is flushed, and commit
    // does not check that flush: a file cut off by a full disk would replace
    // the old layout. Flush here and give up on any error.
    if (file.write(content) != content.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// "line 3, column 7" of a byte offset into UTF-8 text, both counted from 1;
// columns count characters, not bytes.
QString textPosition(const QByteArray &text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const QByteArrayView before(text.constData(), offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return u"line %1, column %2"_s.arg(line).arg(column);
}

} // namespace

QJsonObject LayoutFile::itemToJson(const LayoutItemRecord &item)
{
    return QJsonObject{
        {u"type"_s, item.type},     {u"signals"_s, QJsonArray::fromStringList(item.signalEntries)},
        {u"x"_s, item.x},           {u"y"_s, item.y},
        {u"width"_s, item.width},   {u"height"_s, item.height},
        {u"config"_s, item.config}, {u"z"_s, item.z},
    };
}

LayoutItemRecord LayoutFile::itemFromJson(const QJsonObject &object)
{
    LayoutItemRecord item;
    item.type = object.value(u"type").toString();
    const QJsonArray entries = object.value(u"signals").toArray();
    for (const QJsonValue &entry : entries)
        item.signalEntries.append(entry.toVariant().toString());
    item.x = object.value(u"x").toDouble();
    item.y = object.value(u"y").toDouble();
    item.width = object.value(u"width").toDouble();
    item.height = object.value(u"height").toDouble();
    item.config = object.value(u"config").toObject();
    item.z = object.value(u"z").toDouble();
    return item;
}

QByteArray LayoutFile::toJson(const LayoutDocument &document)
{
    QJsonArray items;
    for (const LayoutItemRecord &item : document.items)
        items.append(itemToJson(item));
    const QJsonObject root{
        {u"items"_s, items},
        {u"windowGeometry"_s, QString::fromLatin1(document.windowGeometry.toBase64())},
        {u"windowState"_s, QString::fromLatin1(document.windowState.toBase64())},
        {u"isMaximized"_s, document.isMaximized},
        {u"isFullScreen"_s, document.isFullScreen},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool LayoutFile::fromJson(const QByteArray &json, LayoutDocument *document, QString *problem)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    if (!parsed.isObject()) {
        if (problem)
            *problem = error.error != QJsonParseError::NoError
                           ? u"%1: %2"_s.arg(textPosition(json, error.offset), error.errorString())
                           : u"the top level is %1, not an object"_s.arg(
                               parsed.isArray() ? u"an array"_s : u"not JSON"_s);
        return false;
    }
    const QJsonObject root = parsed.object();
    *document = LayoutDocument();
    const QJsonArray items = root.value(u"items").toArray();
    for (const QJsonValue &item : items)
        document->items.append(itemFromJson(item.toObject()));
    document->windowGeometry =
        QByteArray::fromBase64(root.value(u"windowGeometry").toString().toLatin1());
    document->windowState =
        QByteArray::fromBase64(root.value(u"windowState").toString().toLatin1());
    document->isMaximized = root.value(u"isMaximized").toBool();
    document->isFullScreen = root.value(u"isFullScreen").toBool();
    return true;
}

bool LayoutFile::write(const QString &path, const LayoutDocument &document)
{
    const std::optional<QByteArray> old = readWhole(path);
    if (replace(path, toJson(document)))
        return true;
    // Written in place, a failed save has cut the old layout short: put it
    // back, which fits where it fitted before.
    if (old && readWhole(path) != old) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(*old);
    }
    return false;
}

LayoutFile::ReadStatus LayoutFile::read(const QString &path, LayoutDocument *document,
                                        QString *problem)
{
    const std::optional<QByteArray> json = readWhole(path);
    if (!json)
        return ReadStatus::CannotOpen;
    return fromJson(*json, document, problem) ? ReadStatus::Ok : ReadStatus::InvalidFormat;
}
