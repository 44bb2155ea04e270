/*
 * Keeps an image of the work in one of two buffers so a crash handler can write it to the autosave
 * path without allocating, and turns termination signals into a call on the Qt event loop. Callers
 * fill the spare buffer from SpareRescueBuffer, or pass bytes to UpdateRescueImage, and then call
 * PublishRescueImage, which flips g_last and marks that buffer active. The crash handler reads
 * only g_active, the two buffers and the fixed path arrays, and SetEmergencyTarget must have set a
 * path for it to write anything. A background save holds its buffer in g_saving, and
 * SpareRescueBuffer waits for it before handing that buffer out again.
 */
#include "EmergencySave.h"
#include "RescueBuffers.h"

#include "MemoryStream.h"
#include "WorkSaving.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace mvd {

namespace {

// Self-pipe: the termination handler writes a byte to it, and the notifier on the read end runs
// the callback in the event loop.
int g_pipe[2] = { -1, -1 };
std::vector<uint8_t> g_images[2];
uint64_t g_digests[2] = { 0, 0 };
// Index of the buffer the crash handler may write, -1 for none; atomic because a signal handler
// reads it.
std::atomic<int> g_active { -1 };
// The buffer written last, also while no image is active: the next image
// goes into the other one, whose room stays from image to image.
int g_last = -1;
// The buffer a save in the background may still be reading, -1 for none.
int g_saving = -1;
std::string g_target;
// Fixed buffers: the crash handler may not allocate.
char g_temporaryPath[4096];
char g_finalPath[4096];

constexpr int CrashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr int TerminationSignals[] = { SIGTERM, SIGINT, SIGHUP };
// Dispositions replaced at install time, restored by CrashHandler before it raises the signal
// again.
struct sigaction g_previous[NSIG];

// Does nothing but write one byte and restore errno. A write failing on a full non-blocking pipe
// loses nothing, since bytes are already pending.
void TerminationHandler(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Writes the active image to the temporary path and renames it over the final path only if every
// byte and the fsync succeeded; otherwise the temporary file is removed. It then restores the
// previous disposition and raises the signal again, so the default outcome still follows.
void CrashHandler(int signal)
{
    const int index = g_active.load();
    if (index >= 0 && g_finalPath[0] != '\0') {
        const int fd = ::open(g_temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const uint8_t* data = g_images[index].data();
            size_t left = g_images[index].size();
            bool ok = true;
            // Retries on EINTR and stops on zero or any other error.
            while (left > 0) {
                const ssize_t n = ::write(fd, data, left);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    ok = false;
                    break;
                }
                data += n;
                left -= static_cast<size_t>(n);
            }
            ok = ::fsync(fd) == 0 && ok;
            ::close(fd);
            if (ok)
                ::rename(g_temporaryPath, g_finalPath);
            else
                ::unlink(g_temporaryPath);
        }
    }
    ::sigaction(signal, &g_previous[signal], nullptr);
    ::raise(signal);
}

// A path that does not fit with its terminator leaves an empty string, which stops the crash
// handler from writing.
void CopyPath(char* target, const std::string& path)
{
    if (path.size() + 1 > sizeof g_finalPath) {
        target[0] = '\0';
        return;
    }
    std::memcpy(target, path.c_str(), path.size() + 1);
}

} // namespace

void InstallEmergencyHandlers(std::function<void()> onTermination)
{
    // A write beyond the file-size limit then fails with EFBIG, which the
    // save reports, instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);

    // The pipe is created once; if that fails, no handlers are installed.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onTermination] {
        char buffer[64];
        // Drains every pending byte, so several signals delivered before the slot runs give one
        // callback.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) { }
        onTermination();
    });

    struct sigaction action { };
    action.sa_handler = TerminationHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : TerminationSignals)
        ::sigaction(signal, &action, &g_previous[signal]);

    // Static so it outlives this call. Crash handlers run on it (SA_ONSTACK), so a SIGSEGV from
    // stack exhaustion can still save.
    static std::vector<char> alternateStack(std::max<size_t>(SIGSTKSZ, 65536));
    stack_t stack {};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction crash { };
    crash.sa_handler = CrashHandler;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_ONSTACK;
    for (int signal : CrashSignals)
        ::sigaction(signal, &crash, &g_previous[signal]);
}

// An empty path, or a temporary path too long for its buffer, leaves the final path empty and
// disables the crash write.
void SetEmergencyTarget(const std::string& autosavePath)
{
    g_target = autosavePath;
    g_finalPath[0] = '\0';
    if (autosavePath.empty())
        return;
    CopyPath(g_temporaryPath, autosavePath + ".rescue.tmp");
    CopyPath(g_finalPath, autosavePath);
    if (g_temporaryPath[0] == '\0')
        g_finalPath[0] = '\0';
}

const std::string& EmergencyTarget()
{
    return g_target;
}

void UpdateRescueImage(std::vector<uint8_t> bytes, uint64_t digest)
{
    SpareRescueBuffer() = std::move(bytes);
    PublishRescueImage(digest);
}

// Returns the buffer not written last: g_last -1 or 1 gives buffer 0, and g_last 0 gives buffer 1.
std::vector<uint8_t>& SpareRescueBuffer()
{
    const int spare = g_last == 0 ? 1 : 0;
    // An image being saved stays untouched until it is written.
    if (spare == g_saving) {
        WaitForSaveInBackground();
        g_saving = -1;
    }
    return g_images[spare];
}

// Computes the same index as SpareRescueBuffer, so it must follow the fill without a publish in
// between. The digest is stored before the buffer becomes active.
void PublishRescueImage(uint64_t digest)
{
    const int next = g_last == 0 ? 1 : 0;
    g_digests[next] = digest;
    g_last = next;
    g_active.store(next);
}

// After this, LastRescueBuffer returns the other buffer, with digest 0.
void KeepRescueBase()
{
    // Withdrawn first: the buffer offered so far becomes the spare one.
    g_active.store(-1);
    const int next = g_last == 0 ? 1 : 0;
    g_digests[next] = 0;
    g_last = next;
}

const std::vector<uint8_t>* LastRescueBuffer()
{
    return g_last >= 0 ? &g_images[g_last] : nullptr;
}

void ClearRescueImage()
{
    g_active.store(-1);
}

bool HasRescueImage()
{
    return g_active.load() >= 0;
}

uint64_t RescueImageDigest()
{
    const int index = g_active.load();
    return index >= 0 ? g_digests[index] : 0;
}

const std::vector<uint8_t>* RescueImage()
{
    const int index = g_active.load();
    return index >= 0 ? &g_images[index] : nullptr;
}

bool SaveRescueImageInBackground(const std::string& path, std::function<void(bool saved)> finished)
{
    const int index = g_active.load();
    if (index < 0
        || !StartSaveInBackground(g_images[index].data(), g_images[index].size(), path, std::move(finished)))
        return false;
    // Set only once the background save has started.
    g_saving = index;
    return true;
}

// Saves the active image to the autosave target synchronously; returns false when there is no
// image or no target.
bool WriteRescueImage()
{
    const std::vector<uint8_t>* image = RescueImage();
    if (!image || g_target.empty())
        return false;
    TMemoryStream stream;
    stream.Data = *image;
    return SaveStreamToFile(stream, g_target);
}

} // namespace mvd
