// Commands of the voice menu.
#include "MainWindow.h"

#include "ProcessState.h"
#include "StaffStepping.h"
#include "VoiceDeletion.h"

namespace mvd {

void Tgrundwindow::Stimme_Entfernen_ActnExecute()
{
    Modes.NoUpdate = true;
    struct TClearNoUpdate {
        ~TClearNoUpdate() { Modes.NoUpdate = false; }
    } clearNoUpdate;
    const int staff = DeleteVoice();
    // The computed view may still hold the bars of the deleted voice; it is
    // dropped before the cursor step scrolls and selects in it.
    invalid_noten(0);
    StepCursorToStaff(staff, true);
    invalid_noten(0);
    ResetInputCursorState();
    screen_invalidate();
}

} // namespace mvd
