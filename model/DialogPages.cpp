/*
 * Keeps one process-wide list of remembered dialog places, one entry per dialog name and kind.
 * StoreDialogPage records a dialog's page control and, for kind 0, its active page.
 * RestoreDialogPage later passes them to the form through ShowPage. Names are cut to their fixed
 * capacities when stored, and the name being looked up is cut the same way, so a long dialog name
 * still finds its entry.
 */
#include "DialogPages.h"

#include "ProcessState.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr size_t MaxDialogNameLength = 120;
constexpr size_t MaxComponentNameLength = 40;

std::vector<TDialogPageEntry>& Entries()
{
    // Created on first use; entries stay until ClearDialogPageMemory.
    static std::vector<TDialogPageEntry> entries;
    return entries;
}

// The names are kept in short strings of fixed capacity.
std::string Capped(const std::string& text, size_t capacity)
{
    // substr leaves shorter text unchanged and cuts longer text to capacity characters.
    return text.substr(0, capacity);
}

} // namespace

void StoreDialogPage(const std::string& dialogName, int32_t kind, const std::string& controlName,
    const std::string& activePageName)
{
    const std::string name = Capped(dialogName, MaxDialogNameLength);
    std::vector<TDialogPageEntry>& entries = Entries();
    // Entries are keyed by capped name and kind, so a dialog holds at most one entry per kind, and
    // storing again overwrites that entry.
    auto it = std::find_if(entries.begin(), entries.end(),
        [&](const TDialogPageEntry& e) { return e.DialogName == name && e.Kind == kind; });
    if (it == entries.end()) {
        it = entries.insert(entries.end(), TDialogPageEntry {});
        it->Kind = kind;
        it->DialogName = name;
    }
    it->ControlName = Capped(controlName, MaxComponentNameLength);
    if (kind == 0)
        it->PageName = Capped(activePageName, MaxComponentNameLength);
}

void RestoreDialogPage(TDialogPageForm& form)
{
    if (!ProgramSettings.RememberDialogPages)
        return;
    const std::string name = Capped(form.DialogName(), MaxDialogNameLength);
    const std::vector<TDialogPageEntry>& entries = Entries();
    const auto it = std::find_if(
        entries.begin(), entries.end(), [&](const TDialogPageEntry& e) { return e.DialogName == name; });
    if (it != entries.end() && it->Kind == 0)
        form.ShowPage(it->ControlName, it->PageName);
}

const std::vector<TDialogPageEntry>& DialogPageMemory()
{
    return Entries();
}

void ClearDialogPageMemory()
{
    Entries().clear();
}

std::string MakeComponentName(const std::string& caption)
{
    static constexpr char replaced[] = { ' ', '/', '-', '\\', '#', '*', '\xFC', '\xE4', '\xF6', '\xDC', '\xC4', '\xD6',
        '\xDF' };
    std::string name = caption;
    for (char& c : name)
        if (std::find(std::begin(replaced), std::end(replaced), c) != std::end(replaced))
            c = 'Y';
    return name;
}

} // namespace mvd
