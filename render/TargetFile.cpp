#include "TargetFile.h"

#include "TemporaryFileName.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mvd {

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
    failure_.clear();
    const QFileInfo info(target_);
    if (target_.isEmpty())
        return false;
    if (info.isDir()) {
        failure_ = WriteFailureText(EISDIR, target_.toStdString());
        return false;
    }
    if (!info.dir().exists()) {
        failure_ = WriteFailureText(ENOENT, target_.toStdString());
        return false;
    }
    const QByteArray encoded = QFile::encodeName(target_);
    const std::filesystem::path target(std::string(encoded.constData(), size_t(encoded.size())));
    // A name the folder does not take is said before anything is written.
    if (!FolderTakesName(target)) {
        failure_ = WriteFailureText(ENAMETOOLONG, target_.toStdString());
        return false;
    }
    // Made here rather than by QTemporaryFile, which keeps no reason when
    // the folder refuses the file.
    std::string name = TemporaryPathBeside(target, ".XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        failure_ = WriteFailureText(errno, target_.toStdString());
        return false;
    }
    ::close(fd);
    temporary_ = QFile::decodeName(QByteArray::fromStdString(name));
    // A temporary file is private; the finished one gets the target's
    // permissions, or those of a new document.
    QFile::setPermissions(temporary_, info.exists() ? info.permissions()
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
            failure_ = WriteFailureText(error, target_.toStdString());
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
        failure_ = WriteFailureText(errno, target_.toStdString());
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
