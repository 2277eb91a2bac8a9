#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Saves an export so that a regular file at the chosen path is either the
// whole table or what was there before: never a table cut short by a full
// disk, a vanished drive or a cancelled export.
class CsvFile
{
public:
    // Writes the whole file to the device; false to give up.
    using Writer = std::function<bool(QIODevice &device)>;

    // Runs write on a temporary file beside path and puts it in place of
    // path only once write returned true and every byte is on disk. On
    // failure the temporary file is removed, a file already at path stays
    // untouched, and errorString says why: "Could not open file for
    // writing." or "Could not write <path>: <reason>". It is left empty
    // when write gave up without a failed write (the export was cancelled).
    //
    // Two targets are written in place instead: an existing file in a
    // folder that takes no new files (no temporary file can be made beside
    // it), and anything that is not a regular file (a named pipe, a
    // terminal, /dev/stdout), which is streamed into and never replaced, so
    // that the table reaches whoever reads it.
    static bool save(const QString &path, const Writer &write, QString *errorString = nullptr);
};
