// Paging through the layout shown, the page button, and the instrument box of
// the transcription tool bar.
#include "MainWindow.h"

#include "Bar.h"
#include "BufferList.h"
#include "PageBreaking.h"
#include "ProcessState.h"
#include "Selection.h"
#include "TransformPrefills.h"
#include "Voice.h"
#include "Work.h"

#include <QComboBox>
#include <QToolButton>

namespace mvd {

void Tgrundwindow::LayoutPageCommand(int which)
{
    if (Cursor.CurrentLayout >= 0) {
        FreeListWithItems(&ActiveBuffer());
        switch (which) {
        case 0:
            CurrentPage = GoToFirstLayoutPage();
            break;
        case 1:
            CurrentPage = GoToPreviousLayoutPage(CurrentPage);
            break;
        case 2:
            CurrentPage = GoToNextLayoutPage(CurrentPage);
            break;
        default:
            CurrentPage = GoToLastLayoutPage(CurrentPage);
            break;
        }
        SelectSymbol();
        invalid_noten(1);
        screen_invalidate();
        // The cursor item changed: the line commands follow it at once, so
        // the first Ctrl+Enter on the new page is not lost.
        UpdateActionStates();
    }
    SetPageButton(CurrentPage);
}

void Tgrundwindow::SetPageButton(int page)
{
    CurrentPage = page;
    if (btn_Seite)
        btn_Seite->setText(QString::number(page));
}

// The box lists the instruments of the accordion clef of the cursor bar; the
// choice becomes the model's remembered instrument and the voice's.
void Tgrundwindow::CinstrudefChange(int index)
{
    if (Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count() || index < 0 || index > 255)
        return;
    const TBar* bar = GetBar(Cursor.Stiak, std::max(0, Cursor.Taak));
    const int model = bar ? TablatureModelOfClef(bar->Header.Clef) : -1;
    if (model < 0)
        return;
    DefaultInstrumentIndex(static_cast<TAccordionModel>(model)) = static_cast<uint8_t>(index);
    VoiceList()[Cursor.Stiak]->Header.InstrumentIndex = static_cast<uint8_t>(index);
}

} // namespace mvd
