// A file written under a temporary name in its target folder and renamed
// over the target only when complete, so that a failed output leaves neither
// a partial file nor a changed target.
#pragma once

#include <QString>

#include <memory>
#include <string>

class QIODevice;

namespace mvd {

class TTargetFile {
public:
    explicit TTargetFile(const QString& target);
    // Removes the temporary file unless it was committed.
    ~TTargetFile();
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    // Creates the temporary file; false when the folder cannot take it or
    // the target is a folder (Failure then says which).
    bool Create();
    const QString& TemporaryPath() const { return temporary_; }
    const QString& Target() const { return target_; }
    // A device writing the temporary file that keeps the first failed or
    // short write; Commit then refuses the file. Null before Create.
    QIODevice* Device();
    // Moves the finished file over the target; false leaves the target as it
    // was and removes the temporary file. When the data went through
    // Device(), they are first checked to be on the disk in full.
    bool Commit();
    // Why the last Create or Commit failed (Windows-1252), or empty when
    // the system gave no reason.
    const std::string& Failure() const { return failure_; }
    // Removes the temporary file.
    void Discard();

private:
    class TDevice;
    QString target_;
    QString temporary_;
    std::unique_ptr<TDevice> device_;
    std::string failure_;
};

} // namespace mvd
