#include "TargetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mvd {

TTargetFile::TTargetFile(const QString& target)
    : target_(target)
{
}

TTargetFile::~TTargetFile()
{
    Discard();
}

bool TTargetFile::Create()
{
    const QFileInfo info(target_);
    if (target_.isEmpty() || info.isDir() || !info.dir().exists())
        return false;
    QTemporaryFile file(
        info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    temporary_ = file.fileName();
    // A temporary file is private; the finished one gets the target's
    // permissions, or those of a new document.
    file.setPermissions(info.exists() ? info.permissions()
                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

bool TTargetFile::Commit()
{
    if (temporary_.isEmpty())
        return false;
    // The data reach the disk before the name does.
    const QByteArray temporary = QFile::encodeName(temporary_);
    const int fd = ::open(temporary.constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (std::rename(temporary.constData(), QFile::encodeName(target_).constData()) != 0) {
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void TTargetFile::Discard()
{
    if (!temporary_.isEmpty())
        QFile::remove(temporary_);
    temporary_.clear();
}

} // namespace mvd
