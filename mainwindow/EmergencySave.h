// Keeping the work through crashes, kill signals and logouts. The main
// thread keeps a rescue image: the complete work-file bytes of the current
// work, taken between commands. A crash signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) writes that image beside the autosave copy from a handler
// on an alternate stack with async-signal-safe calls only, then lets the
// signal take its previous course. SIGTERM, SIGINT and SIGHUP reach the main
// loop through a self-pipe, where the main window saves from the live work.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mvd {

// Installs the handlers; onTermination runs on the main thread, once per
// arriving termination signal. Needs the application object.
void InstallEmergencyHandlers(std::function<void()> onTermination);

// The autosave copy the image goes to; empty: no rescue (another instance
// owns the copy).
void SetEmergencyTarget(const std::string& autosavePath);
const std::string& EmergencyTarget();

// Replaces the image; the previous one stays valid until this returns, so a
// crash during the update still finds a whole image.
void UpdateRescueImage(std::vector<uint8_t> bytes, uint64_t digest);
void ClearRescueImage();
bool HasRescueImage();
uint64_t RescueImageDigest();
const std::vector<uint8_t>* RescueImage();

// Writes the image to path as WriteRescueImage does, on a thread of its own
// and from where it lies (StartSaveInBackground); the image stays untouched
// until it is written: the next but one image waits for that. false, nothing
// started, without an image or while another save runs in the background.
bool SaveRescueImageInBackground(const std::string& path, std::function<void(bool saved)> finished);

// Writes the image to the target through a temporary file and a rename;
// false when there is no image or no target or writing failed.
bool WriteRescueImage();

} // namespace mvd
