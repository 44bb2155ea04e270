#include "ActionRegistry.h"

#include "MainWindow.h"

namespace mvd {

const std::vector<TMenuDef>& MenuTable()
{
    static const std::vector<TMenuDef> menus = {
        { "Datei1", "&Datei", false },
        { "Hilfe1", "&Hilfe", false },
        { "SUPER1", "SUPER", true },
    };
    return menus;
}

const std::vector<TMenuActionDef>& MenuActionTable()
{
    using W = Tgrundwindow;
    static const std::vector<TMenuActionDef> actions = {
        { "WerkNeu_Actn", "&Neu...", "Neues Werk anlegen", "", "Datei1", 10, &W::WerkNeu_ActnExecute },
        { "WerkLadenActn", "Ö&ffnen...", "Öffnen|Vorhandene Datei öffnen", "", "Datei1", 20,
            &W::Laden1Click },
        { "WerkSpeichernAction", "&Speichern", "Werk speichern", "", "Datei1", 30, &W::Speichern1Click },
        { "WerkSpeichernAlsAction", "Speichern als...", "Werk unter neuem Namen speichern", "", "Datei1", 40,
            &W::Speichernunter1Click },
        { "BeendenAction", "Beenden", "Programm beenden", "", "Datei1", 90, &W::Beenden1Click },
        { "HelpAction", "Handbuch öffnen...", "Handbuch öffnen", "", "Hilfe1", 10, &W::HelpActionExecute },
        { "Autosaveauslsen1", "Autosave auslösen", "Autosave auslösen", "", "SUPER1", 10,
            &W::Autosaveauslsen1Click },
    };
    return actions;
}

} // namespace mvd
