// The dialog page memory: a dialog with several pages reopens on the page
// the user last confirmed it on, while ProgramSettings.RememberDialogPages
// is on. Forms, page controls and pages are known by their component names;
// the window side looks the components up on the form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

// One remembered place. Kind 0 remembers a page control and its active page;
// any other kind only the control.
struct TDialogPageEntry {
    int32_t Kind = 0;
    std::string DialogName; // at most 120 characters
    std::string PageName; // at most 40
    std::string ControlName; // at most 40
};

// What RestoreDialogPage needs of a form.
class TDialogPageForm {
public:
    virtual ~TDialogPageForm() = default;
    virtual std::string DialogName() const = 0;
    // Makes the page the control's active page when the form has both
    // components; otherwise nothing happens.
    virtual void ShowPage(const std::string& controlName, const std::string& pageName) = 0;
};

// Remembers the control and, for kind 0, its active page under the dialog
// and kind, whether or not the switch is on.
void StoreDialogPage(const std::string& dialogName, int32_t kind, const std::string& controlName,
    const std::string& activePageName);
// With the switch on, shows the page of the dialog's first entry when that
// entry is of kind 0.
void RestoreDialogPage(TDialogPageForm& form);

// The process-wide list, in the order entries were first stored.
const std::vector<TDialogPageEntry>& DialogPageMemory();
// Forgets every entry (at shut-down, and between tests).
void ClearDialogPageMemory();

// A caption as a component name: blanks, "/", "-", "\\", "#", "*" and the
// umlauts and "\xDF" (Windows-1252) become "Y", so that every caption of a
// shared form remembers its own page.
std::string MakeComponentName(const std::string& caption);

} // namespace mvd
