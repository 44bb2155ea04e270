// The transposition, the accordion transcriptions, the back-transcription,
// the display variant and the tablature edits at the cursor: prefill, dialog,
// undo entry and target voice before the engine's first change, engine,
// journal, refresh.
#include "MainWindow.h"

#include "BufferList.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Settings.h"
#include "TablatureEdits.h"
#include "TransformDialogRules.h"
#include "TransformPrefills.h"
#include "Transposition.h"
#include "Work.h"

#include <set>

namespace mvd {

namespace {

    // An empty journal shows nothing. The entries move into the shared TranscriptionMessages for
    // the dialog hook to read and are cleared once it returns, leaving the passed journal moved
    // from.
    void ShowJournal(TTransJournal& journal)
    {
        if (journal.empty())
            return;
        TranscriptionMessages() = std::move(journal);
        DialogHooks().TranscriptionJournal();
        TranscriptionMessages().clear();
    }

    void RecordWholeWork(const char* caption, int image)
    {
        // One undo step covering the whole work, placed at the cursor.
        RecordBufferEntry(caption, BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource {},
            UndoList(), image);
    }

    // The transposition writes into one voice: the step keeps that voice,
    // or, for a new voice, takes the voice appended away again.
    void RecordTransposition(const TTransformJob& job)
    {
        constexpr const char* caption = "Transposition";
        constexpr int image = 104;
        // A negative or out-of-range target takes the appending entry; otherwise a copy of the
        // target voice is kept.
        if (job.TargetVoice < 0 || job.TargetVoice >= VoiceList().Count()) {
            RecordAppendingVoicesEntry(caption, UndoList(), image);
            return;
        }
        TBufferSource source;
        source.Voice = VoiceList()[job.TargetVoice];
        RecordBufferEntry(caption, BufferVoice, 1, job.TargetVoice, Cursor.Taak, Cursor.Elak, source, UndoList(), image);
    }

    int CursorClef()
    {
        // A negative bar index is read as bar 0.
        const TBar* bar = GetBar(Cursor.Stiak, std::max(0, Cursor.Taak));
        // Returns the low six bits of the bar header's clef byte, or -1 when the bar is empty.
        return bar == EmptyBar ? -1 : bar->Header.Clef & 0x3F;
    }

} // namespace

void Tgrundwindow::Transposition_ActnExecute()
{
    TTransformJob& job = TransformJob();
    // The prefill gets the cursor voice and the number of entries in the selection.
    PrefillTransposition(job, Cursor.Stiak, static_cast<int>(ActiveBuffer().Entries.size()));
    // Not confirmed, the selection and the keys stay as they were.
    if (DialogHooks().Transposition(job) != TransformOk)
        return;
    Settings.DefaultFormat = job.FormatSetChoice;
    const int current = Cursor.Stiak;
    const TNoUpdateScope quiet;
    TransposeVoiceRange(job, [current](TTransformJob& j) {
        // Recording comes before MakeTargetVoice. For a new voice the job still has TargetVoice
        // -1, so the appending entry is chosen, and undo then takes away the voice appended next.
        RecordTransposition(j);
        if (j.TargetVoice < 0)
            MakeTargetVoice(j, TTargetVoiceKind::Transposition, current);
    });
    // The old selection is dropped and the cursor's symbol is selected again.
    FreeListWithItems(&ActiveBuffer());
    invalid_noten(0);
    SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::RunAccordionTranscription(TAccordionModel model)
{
    TTransformJob& job = TransformJob();
    PrefillAccordionTranscription(job, model, Cursor.Stiak);
    const int result = DialogHooks().AccordionTranscription(static_cast<int>(model), job);
    // Called with the dialog result even when the dialog is cancelled, along with whether a new
    // target voice was asked for.
    RememberAccordionSettings(job, model, result, job.TargetVoice < 0);
    if (result == TransformOk) {
        const char* caption = model == TAccordionModel::Club ? "Transkription Clubmodell" : "Transkription";
        const int current = Cursor.Stiak;
        TTransJournal journal;
        {
            const TNoUpdateScope quiet;
            TranscribeVoiceRange(job, DefaultInstrumentOf(TAccordionModel::Steirische),
                DefaultInstrumentOf(TAccordionModel::Club), journal, -1, -1, DefaultInstrumentOf(TAccordionModel::Schwyz),
                [&](TTransformJob& j) {
                    RecordWholeWork(caption, 105);
                    if (j.TargetVoice < 0)
                        MakeTargetVoice(j, TTargetVoiceKind::Transcription, current, model);
                });
        }
        // The journal is shown only after the quiet scope has closed.
        ShowJournal(journal);
    }
    // The refresh runs whether or not the dialog was confirmed.
    invalid_noten(0);
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::Transkription_Steirische_ActnExecute()
{
    RunAccordionTranscription(TAccordionModel::Steirische);
}

void Tgrundwindow::Transkription_Clubmodell_ActnExecute()
{
    RunAccordionTranscription(TAccordionModel::Club);
}

void Tgrundwindow::Transkription_Schwyzeroergeli_ActnExecute()
{
    RunAccordionTranscription(TAccordionModel::Schwyz);
}

void Tgrundwindow::ruecktrans_actnExecute()
{
    const int clef = CursorClef();
    // A negative type means the cursor clef is no tablature clef.
    const int type = BackTranscriptionType(clef);
    // Any other clef holds ordinary notes, which no accordion reads back.
    if (type < 0) {
        MainWindowHooks().ShowMessage("R\xFC"
                                      "cktranskription nur in einer Tabulaturstimme m\xF6glich!");
        return;
    }
    TTransformJob& job = TransformJob();
    PrefillBackTranscription(job, Cursor.Stiak);
    if (DialogHooks().BackTranscription(job, clef) == TransformOk) {
        // The tablature type comes from the cursor clef, whatever the dialog left in the job.
        job.TablatureType = static_cast<uint8_t>(type);
        const int current = Cursor.Stiak;
        TTransJournal journal;
        bool ran = false;
        {
            const TNoUpdateScope quiet;
            ran = TranscribeVoiceRange(job, DefaultInstrumentOf(TAccordionModel::Steirische),
                DefaultInstrumentOf(TAccordionModel::Club), journal, -1, 0, DefaultInstrumentOf(TAccordionModel::Schwyz),
                [current](TTransformJob& j) {
                    RecordWholeWork("R\xFC"
                                    "cktranskription",
                        528);
                    if (j.TargetVoice < 0)
                        MakeTargetVoice(j, TTargetVoiceKind::BackTranscription, current);
                });
        }
        // The tablature now reads as transcribed from its notes; a voice
        // read back into itself would become its own template, a loop for
        // every walk along the template links.
        if (ran && job.TargetVoice != job.SourceVoice && job.SourceVoice >= 0 && job.SourceVoice < VoiceList().Count())
            VoiceList()[job.SourceVoice]->Header.TemplateVoice = job.TargetVoice;
        ShowJournal(journal);
    }
    invalid_noten(0);
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::transdarstellungaendern_actnExecute()
{
    TTransformJob& job = TransformJob();
    PrefillDisplayChange(job, Cursor.Stiak);
    // The undo copy and the change happen only when the dialog is confirmed and the source voice
    // exists; the refresh runs in every case.
    if (DialogHooks().TranscriptionVariant(job) == TransformOk
        && job.SourceVoice >= 0 && job.SourceVoice < VoiceList().Count()) {
        TBufferSource source;
        source.Voice = VoiceList()[job.SourceVoice];
        RecordBufferEntry("Formatwechsel Transkription", BufferVoice, 1, job.SourceVoice, Cursor.Taak, Cursor.Elak,
            source, UndoList(), 632);
        Settings.DefaultTabCode = job.TablatureType;
        const TNoUpdateScope quiet;
        ChangeTablatureDisplay(job);
    }
    invalid_noten(0);
    screen_invalidate();
    UpdateActionStates();
}

// Applies one tablature edit to the spots of the selection, or, for BarAnewKeepBellows, to the
// spots of the cursor bar. Nothing happens outside a tablature clef or while a command runs. The
// cursor's place in the bar is carried across the edit, and each edited bar is laid out again.
void Tgrundwindow::RunTablatureEdit(TTablatureEdit edit)
{
    const int model = TablatureModelOfClef(CursorClef());
    if (model < 0 || Modes.CommandBusy)
        return;
    const TScoreElement* cursorElement = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    // The cursor element's position before the edit, or 0 when there is none; afterwards the
    // cursor goes to the note FirstNoteNear finds for this position.
    const double before = cursorElement == DummyElement ? 0 : GetElementPosition(cursorElement);
    const std::vector<TTablatureSpot> spots = edit == TTablatureEdit::BarAnewKeepBellows
        ? SpotsKeepingBellows(Cursor.Stiak, Cursor.Taak)
        : SpotsOfSelection(edit, ActiveBuffer());
    TTablatureEditResult result;
    {
        const TNoUpdateScope quiet;
        result = mvd::RunTablatureEdit(edit, static_cast<TAccordionModel>(model), spots);
    }
    // Skipped counts the spots the engine passed over; they are reported with one warning.
    if (result.Skipped > 0)
        warnung(QString::fromLatin1(NoTemplateVoiceText));
    ShowJournal(result.Journal);
    // The selection is rebuilt with only the cursor note, and stays empty when FirstNoteNear
    // returns a negative index.
    FreeListWithItems(&ActiveBuffer());
    Cursor.Elak = FirstNoteNear(GetBar(Cursor.Stiak, Cursor.Taak), before);
    if (Cursor.Elak >= 0)
        AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, Cursor.Elak);
    if (result.Jobs > 0) {
        // Each bar is laid out once: spots in bars 3, 3 and 5 lay out bars 3 and 5.
        std::set<int> bars;
        for (const TTablatureSpot& spot : spots)
            bars.insert(spot.Bar);
        for (int bar : bars)
            RelayoutBar(bar);
    }
    screen_refresh_infobleibt();
    DrawSelectionMarks();
    UpdateActionStates();
}

void Tgrundwindow::Trans_zaez_durck_actnExecute()
{
    RunTablatureEdit(TTablatureEdit::CountPush);
}

void Tgrundwindow::Trans_zaez_zug_actnExecute()
{
    RunTablatureEdit(TTablatureEdit::CountPull);
}

void Tgrundwindow::Trans_takt_druck_actnExecute(int tag)
{
    // The senders' Tags: 1 push, 0 pull, -1 anew; no other sender exists.
    switch (tag) {
    case 1:
        RunTablatureEdit(TTablatureEdit::BarPush);
        break;
    case 0:
        RunTablatureEdit(TTablatureEdit::BarPull);
        break;
    case -1:
        RunTablatureEdit(TTablatureEdit::BarAnew);
        break;
    // Any other tag does nothing.
    default:
        break;
    }
}

void Tgrundwindow::Trans_takt_neuFIX_actnExecute()
{
    RunTablatureEdit(TTablatureEdit::BarAnewKeepBellows);
}

// Switches the selection to alternative buttons for the cursor clef's model, outside a tablature
// clef or a running command doing nothing; each bar the engine returns is laid out again.
void Tgrundwindow::trans_alternative_actnExecute()
{
    const int model = TablatureModelOfClef(CursorClef());
    if (model < 0 || Modes.CommandBusy)
        return;
    std::vector<int> bars;
    {
        const TNoUpdateScope quiet;
        bars = UseAlternativeButtons(static_cast<TAccordionModel>(model), ActiveBuffer(), Cursor.Stiak);
    }
    for (int bar : bars)
        RelayoutBar(bar);
    screen_refresh_infobleibt();
    DrawSelectionMarks();
    UpdateActionStates();
}

} // namespace mvd
