// A plain voice chooser behind the dialog hook "Gehe zu Stimme": the voices
// by display name, OK and "Abbrechen". It stands in until the go-to-voice
// dialog with its list modes takes the hook over.
#pragma once

class QWidget;

namespace mvd {

struct TVoiceChoice;

// The chosen voice index, -1 for Cancel or an empty work. Deletion mode
// titles the window "Stimme löschen".
int ChooseVoice(QWidget* parent, int preselectedVoice, bool deletionMode);
// The same with the two check boxes of going to a voice, "bisherige
// Stimmen ausblenden" (Restraus) and "Stimme + Co hinzufügen"
// (StimmePlusCo), shown outside deletion mode.
TVoiceChoice ChooseVoiceWithOptions(QWidget* parent, int preselectedVoice, bool deletionMode);

// Fills DialogHooks().GeheZuStimme with ChooseVoice over the parent.
void InstallVoiceChooserHook(QWidget* parent);

} // namespace mvd
