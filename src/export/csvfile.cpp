#include "csvfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QString writeError(const QString &path, const QFileDevice &file)
{
    return u"Could not write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
}

// A pipe or a device: opened as it is (a pipe waits for its reader) and
// written straight through.
bool stream(const QString &path, const CsvFile::Writer &write, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = u"Could not open file for writing."_s;
        return false;
    }
    if (write(file) && file.flush())
        return true;
    if (file.error() != QFileDevice::NoError)
        *error = writeError(path, file);
    return false;
}

} // namespace

bool CsvFile::save(const QString &path, const Writer &write, QString *errorString)
{
    QString error;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        const bool written = stream(path, write, &error);
        if (!written && errorString)
            *errorString = error;
        return written;
    }

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = u"Could not open file for writing."_s;
    } else {
        // The last piece may sit in the file's buffer, and commit() does not
        // report a failed flush: flush here so that a short write is seen.
        const bool written = write(file) && file.flush();
        if (written && file.commit())
            return true;
        if (file.error() != QFileDevice::NoError)
            error = writeError(path, file);
        file.cancelWriting();
    }
    if (errorString)
        *errorString = error;
    return false;
}
