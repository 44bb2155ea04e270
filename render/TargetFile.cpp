#include "TargetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mvd {

namespace {

// The system's reason for a failed write, as the user can act on it.
std::string WriteFailureText(int error)
{
    switch (error) {
    case ENOSPC:
        return "Auf dem Datentr\xE4ger ist kein Platz mehr.";
    case EFBIG:
        return "Die Datei w\xE4re gr\xF6\xDF"
               "er, als das System f\xFCr eine Datei erlaubt.";
    case EDQUOT:
        return "Der Speicherplatz des Benutzers ist ersch\xF6pft.";
    case EIO:
        return "Fehler beim Schreiben auf den Datentr\xE4ger.";
    default:
        return "Fehler beim Schreiben (Systemfehler " + std::to_string(error) + ").";
    }
}

} // namespace

// Writes straight to the file, so that every failed or short write is
// seen (a QFile reports a short write as success).
class TTargetFile::TDevice : public QIODevice {
public:
    explicit TDevice(int fd)
        : fd_(fd)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~TDevice() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // 0 when all data reached the disk in full, else the errno.
    int Finish()
    {
        if (error_ == 0 && ::fsync(fd_) != 0)
            error_ = errno;
        struct stat info {};
        if (error_ == 0 && ::fstat(fd_, &info) != 0)
            error_ = errno;
        if (error_ == 0 && (written_ == 0 || info.st_size != written_))
            error_ = EIO;
        if (::close(fd_) != 0 && error_ == 0)
            error_ = errno;
        fd_ = -1;
        return error_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (error_ != 0 || fd_ < 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write of nothing without an errno is a full disk.
                error_ = n < 0 ? errno : ENOSPC;
                return -1;
            }
            done += n;
            written_ += n;
        }
        return done;
    }

private:
    int fd_;
    int error_ = 0;
    qint64 written_ = 0;
};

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

QIODevice* TTargetFile::Device()
{
    if (temporary_.isEmpty())
        return nullptr;
    if (!device_) {
        const int fd = ::open(QFile::encodeName(temporary_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        device_ = std::make_unique<TDevice>(fd);
    }
    return device_.get();
}

bool TTargetFile::Commit()
{
    failure_.clear();
    if (temporary_.isEmpty())
        return false;
    const QByteArray temporary = QFile::encodeName(temporary_);
    if (device_) {
        const int error = device_->Finish();
        device_.reset();
        if (error != 0) {
            failure_ = WriteFailureText(error);
            Discard();
            return false;
        }
    } else {
        // The data reach the disk before the name does.
        const int fd = ::open(temporary.constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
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
    device_.reset();
    if (!temporary_.isEmpty())
        QFile::remove(temporary_);
    temporary_.clear();
}

} // namespace mvd
