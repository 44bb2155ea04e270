// A file written under a temporary name in its target folder and renamed
// over the target only when complete, so that a failed output leaves neither
// a partial file nor a changed target.
#pragma once

#include <QString>

namespace mvd {

class TTargetFile {
public:
    explicit TTargetFile(const QString& target);
    // Removes the temporary file unless it was committed.
    ~TTargetFile();
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    // Creates the temporary file; false when the folder cannot take it or
    // the target is a folder.
    bool Create();
    const QString& TemporaryPath() const { return temporary_; }
    const QString& Target() const { return target_; }
    // Moves the finished file over the target; false leaves the target as it
    // was and removes the temporary file.
    bool Commit();
    // Removes the temporary file.
    void Discard();

private:
    QString target_;
    QString temporary_;
};

} // namespace mvd
