#include "csvfile.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

bool CsvFile::save(const QString &path, const Writer &write, QString *errorString)
{
    QString error;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = u"Could not open file for writing."_s;
    } else {
        // The last piece may sit in the file's buffer, and commit() does not
        // report a failed flush: flush here so that a short write is seen.
        const bool written = write(file) && file.flush();
        if (written && file.commit())
            return true;
        if (file.error() != QFileDevice::NoError)
            error =
                u"Could not write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
    }
    if (errorString)
        *errorString = error;
    return false;
}
