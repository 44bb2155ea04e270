// The dialogs on the work and on the program that record no undo step, and
// the four pages of the new-work sequence. Each opener hands a dialog what
// it edits and takes it back on OK; the dialogs never reach the window.
#include "MainWindow.h"

#include "Bar.h"
#include "Hooks.h"
#include "Settings.h"
#include "EinstellungenForm.h"
#include "PSWortelisteForm.h"
#include "SchriftenForm.h"
#include "ProcessState.h"
#include "StimmenparamForm.h"
#include "TaktparamForm.h"
#include "Voice.h"
#include "WerkNeuForm.h"
#include "WerkparamForm.h"
#include "Work.h"

#include <QCheckBox>

#include <algorithm>

namespace mvd {

namespace {

TPageResult PageResult(int result)
{
    if (result == mrOk)
        return TPageResult::Ok;
    return result == mrNo ? TPageResult::Back : TPageResult::Cancel;
}

} // namespace

void Tgrundwindow::werkparamactnExecute()
{
    TWork& work = CurrentWork();
    TWorkHeader copy = work.Header;
    Twerkparamform form(copy, work, this);
    form.KnownChecksum = KnownWorkChecksum();
    form.FormShow();
    // The dialog edits a copy and only reads the work.
    if (form.exec() != mrOk) {
        LeaveWorkUntouched();
        return;
    }
    // The font table is not the dialog's: a font chosen meanwhile stays.
    copy.FontTable = std::move(work.Header.FontTable);
    work.Header = std::move(copy);
    FillLayoutTabSet(std::clamp<int>(work.Header.SettingsValue1, 0, 15));
}

void Tgrundwindow::Schriften_ActnExecute()
{
    TSchriftenForm form(CurrentWork(), Cursor.Stiak, this);
    form.FormShow();
    // The fonts changed in place; "Abbrechen" keeps them too.
    if (form.exec() == mrOk)
        screen_refresh_infoweg();
}

void Tgrundwindow::einstellungenactnExecute()
{
    TEinstellungenForm form(Settings, CurrentWork().Header, this);
    form.ToolbarsReset = [this] { RestoreToolbarPositions(); };
    form.FormShow();
    if (form.exec() == mrOk) {
        RestoreToolbarPositions();
        FillLayoutTabSet(std::clamp<int>(CurrentWork().Header.SettingsValue1, 0, 15));
    }
    // Colours changed in the dialog show at once, also after "Abbrechen".
    screen_refresh_infoweg();
    KeyPreview = true;
}

void Tgrundwindow::PS_Worteliste_ActnExecute()
{
    TPSWortelisteForm form(WordList, WordListChanged, this);
    form.exec();
}

bool Tgrundwindow::EditVoiceHeader(TVoiceHeader& header)
{
    std::vector<std::string> verses;
    Tstimmenparamform form(header, verses, CurrentWork(), -1, CategoryList, this);
    form.FormShow();
    return form.exec() == mrOk;
}

TPageResult Tgrundwindow::ShowNewWorkPage(int page, TNewWorkPageData& data)
{
    TWork& work = CurrentWork();
    switch (page) {
    case 1: {
        TWerkNeuForm form(Settings.Folders[1], this);
        const TPageResult result = PageResult(form.exec());
        if (result == TPageResult::Ok) {
            data.KeepSlots = form.Cspeicheruebernehmen->isChecked();
            data.KeepFonts = form.CVorgabeschrift->isChecked();
        }
        return result;
    }
    case 2: {
        if (!data.Header)
            return TPageResult::Ok;
        Twerkparamform form(*data.Header, work, this);
        form.WizardStep = 1;
        form.FormShow();
        return PageResult(form.exec());
    }
    case 3: {
        if (!data.VoiceHeader)
            return TPageResult::Ok;
        TVoice* voice = work.VoiceList.Count() > Cursor.Stiak && Cursor.Stiak >= 0 ? work.VoiceList[Cursor.Stiak] : nullptr;
        std::vector<std::string> scratch;
        Tstimmenparamform form(*data.VoiceHeader, voice ? voice->Verses : scratch, work, Cursor.Stiak, CategoryList, this);
        form.WizardStep = 1;
        form.HideShownVoices = work.Header.ReservedByte == 1;
        form.FormShow();
        const TPageResult result = PageResult(form.exec());
        if (result == TPageResult::Ok)
            work.Header.ReservedByte = form.Crestausblenden->isChecked() ? 1 : 0;
        return result;
    }
    case 4: {
        if (!data.BarHeader)
            return TPageResult::Ok;
        Ttaktparamform form(work.Header, work.ParameterSet, this);
        form.BarCopy = *data.BarHeader;
        if (data.BarTexts)
            form.BarTexts = *data.BarTexts;
        form.WizardStep = 1;
        form.FormShow();
        const TPageResult result = PageResult(form.exec());
        if (result != TPageResult::Cancel) {
            *data.BarHeader = form.BarCopy;
            if (data.BarTexts)
                *data.BarTexts = form.BarTexts;
        }
        return result;
    }
    default:
        return TPageResult::Ok;
    }
}

} // namespace mvd
