/*
 * Points the transposition and accordion-tablature members of DialogHooks() at lambdas. Each
 * lambda runs its dialog with the window that is active when the hook is called as the parent.
 * Callers therefore pass only the job and, where needed, the model or clef.
 */
#include "TransformDialogHooks.h"

#include "Hooks.h"
#include "TranscriptionForms.h"
#include "TranspositionForm.h"

#include <QApplication>

namespace mvd {

void InstallTransformDialogHooks()
{
    TDialogHooks& hooks = DialogHooks();
    hooks.Transposition = [](TTransformJob& job) { return RunTransposition(QApplication::activeWindow(), job); };
    hooks.AccordionTranscription
        = [](int model, TTransformJob& job) { return RunAccordionTranscription(QApplication::activeWindow(), model, job); };
    hooks.BackTranscription
        = [](TTransformJob& job, int clef) { return RunBackTranscription(QApplication::activeWindow(), job, clef); };
    hooks.TranscriptionVariant
        = [](TTransformJob& job) { return RunTranscriptionVariant(QApplication::activeWindow(), job); };
    hooks.TranscriptionJournal = [] { RunTranscriptionJournal(QApplication::activeWindow()); };
}

} // namespace mvd
