/*
 * Holds the command tables the menus are built from: a list of menus and a list of menu actions,
 * each row giving a command's object name, caption, hint, keys, the menu or tool bar it goes in,
 * its order there, its handler and whether it is checkable. Both tables are function-local
 * statics, built on the first call and kept until the program ends, so the references handed out
 * stay valid. Handlers receive the main window by reference; they are either member functions of
 * Tgrundwindow or lambdas that call its mode, key-layout, octave and lock setters.
 */
#include "ActionRegistry.h"

#include "MainWindow.h"

namespace mvd {

// Returns the menus in the order listed: Datei1, Hilfe1, then SUPER1; none sets Parent, so all
// three are top-level menus.
const std::vector<TMenuDef>& MenuTable()
{
    // Built once on first use; the third field marks SUPER1 as hidden, so its commands exist
    // without a shown menu.
    static const std::vector<TMenuDef> menus = {
        { "Datei1", "&Datei", false },
        { "Hilfe1", "&Hilfe", false },
        { "SUPER1", "SUPER", true },
    };
    // The same vector on every call, so callers may keep the reference.
    return menus;
}

const std::vector<TMenuActionDef>& MenuActionTable()
{
    using W = Tgrundwindow;
    // Member-function pointers such as &W::Laden1Click fit the std::function handler because it is
    // called with a Tgrundwindow&, which invokes the member on that window. Order values are
    // spaced by ten within each menu (Datei1 runs 10, 20, 30, 40, 90), leaving room between
    // entries. Rows with an empty menu and order 0 are placed in no menu by this table, and the
    // two layout-line rows also carry no handler. The mode rows pass InputOctave back unchanged,
    // so switching mode keeps the octave.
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
        // Moving through the lines of a layout; the layout view brings them.
        { "Layout_naechste_zeile_Actn", "Nächste Zeile", "Nächste Zeile", "", "", 0, nullptr },
        { "Layout_vorige_zeile_Actn", "Vorige Zeile", "Vorige Zeile", "", "", 0, nullptr },

        // Input modes (the mode button's drop-down).
        { "Modus_Schreiben_Actn", "Noteneingabe", "Noteneingabe", "", "menu_modi", 10,
            &W::Modus_Schreiben_ActnExecute },
        { "Modus_Einfuegen_Actn", "Noten einfügen", "Noten einfügen", "", "menu_modi", 20,
            &W::Modus_Einfuegen_ActnExecute },
        { "Modus_aendern_actn", "Sichten / Symboleingabe", "Sichten / Symboleingabe", "", "menu_modi", 30,
            [](W& w) {
                // Of all the mode rows, only this one also calls screen_refresh_infoweg after
                // switching.
                w.SetInputMode(1, 2, w.InputOctave, 0);
                w.screen_refresh_infoweg();
            } },
        { "Modus_akkordsymbole_actn", "Akkordsymbole schreiben", "Akkordsymbole schreiben", "", "menu_modi", 40,
            [](W& w) { w.SetInputMode(2, 2, w.InputOctave, 5); } },
        { "Modus_Liedtext_actn", "Liedtext schreiben", "Liedtext schreiben", "", "menu_modi", 50,
            [](W& w) { w.SetInputMode(3, 2, w.InputOctave, 7); } },
        { "modus_zahlen_actn", "Ziffern schreiben", "Ziffern schreiben", "", "menu_modi", 60,
            [](W& w) { w.SetInputMode(4, 2, w.InputOctave, 8); } },
        { "Modus_generalbass_actn", "Generalbaß schreiben", "Generalbaß schreiben", "", "menu_modi", 70,
            [](W& w) { w.SetInputMode(7, 2, w.InputOctave, 6); } },
        { "modus_vorschlag_actn", "Vorschlagnoten", "Vorschlagnoten", "", "menu_modi", 80,
            [](W& w) { w.SetInputMode(5, 1, w.InputOctave, w.DefaultKeyLayout()); } },
        { "Modus_nachschlag_actn", "Nachschlagnoten", "Nachschlagnoten", "", "menu_modi", 90,
            [](W& w) { w.SetInputMode(8, 1, w.InputOctave, w.DefaultKeyLayout()); } },

        // Keyboard layouts (the keyboard-layout button's drop-down; the four
        // text layouts are reached through their modes only).
        { "tast_schluesselrichtig_actn", "Tastaturlayout schlüsselrichtig", "Tastaturlayout schlüsselrichtig", "",
            "menu_Tastatur", 10, [](W& w) { w.SetKeyLayoutCommand(w.Mode(), 1, false); } },
        { "tast_posrichtig_actn", "Tastaturlayout positionsbezogen", "Tastaturlayout positionsbezogen", "",
            "menu_Tastatur", 20, [](W& w) { w.SetKeyLayoutCommand(w.Mode(), 2, false); } },
        { "tast_schlagzeug_actn", "Tastaturlayout Schlagzeug", "Tastaturlayout Schlagzeug", "", "menu_Tastatur",
            40, [](W& w) { w.SetKeyLayoutCommand(0, 4, true); } },
        { "tast_tabulatur_actn", "Tabulatur (Harmonika)", "Tabulatur (Harmonika)", "", "menu_Tastatur", 50,
            [](W& w) { w.SetKeyLayoutCommand(w.Mode(), 10, true); } },
        { "tast_akkordsymbole_actn", "Akkorde", "Akkorde", "", "", 0,
            [](W& w) { w.SetInputMode(w.Mode(), w.Variant(), w.InputOctave, 5); } },
        { "tast_generalbass_actn", "Akkorde", "Akkorde", "", "", 0,
            [](W& w) { w.SetInputMode(w.Mode(), w.Variant(), w.InputOctave, 6); } },
        { "tast_liedtext_actn", "Liedtext", "Liedtext", "", "", 0,
            [](W& w) { w.SetInputMode(w.Mode(), w.Variant(), w.InputOctave, 7); } },
        { "tast_fingersatz_actn", "Zahlen", "Zahlen", "", "", 0,
            [](W& w) { w.SetInputMode(w.Mode(), w.Variant(), w.InputOctave, 8); } },

        // The entry tool bar: octave, parts per bar, layer locks, template voice.
        { "TastaturTiefActn", "Tastatur tief", "Tastatur tief", "", "AdvEingabeToolBar", 10,
            [](W& w) { w.SetOctaveCommand(2); }, true },
        { "TastaturNormalActn", "Tastatur normal", "Tastatur normal", "", "AdvEingabeToolBar", 20,
            [](W& w) { w.SetOctaveCommand(0); }, true },
        { "TastaturHochActn", "Tastatur hoch", "Tastatur hoch", "", "AdvEingabeToolBar", 30,
            [](W& w) { w.SetOctaveCommand(1); }, true },
        { "eingabeSATZAKKstimmigactn", "Takte akkordweise füllen",
            "Akkordweise setzen ([Leertaste] springt zur nächsten Position)", "", "AdvEingabeToolBar", 40,
            [](W& w) { w.SetPartsPerBar(0); } },
        { "eingabeSATZ1stimmigactn", "einstimmige Takte", "einstimmige Takte (Akkordeingaben über die Leertaste)",
            "", "AdvEingabeToolBar", 50, [](W& w) { w.SetPartsPerBar(1); } },
        { "eingabeSATZ2stimmigactn", "zweistimmige Takte", "zweistimmige Takte (2 eigenständige Ebenen)", "",
            "AdvEingabeToolBar", 60, [](W& w) { w.SetPartsPerBar(2); } },
        { "eingabeSATZ3stimmigactn", "dreistimmige Takte", "dreistimmige Takte (3 eigenständige Ebenen)", "",
            "AdvEingabeToolBar", 70, [](W& w) { w.SetPartsPerBar(3); } },
        { "eingabeSATZ4stimmigactn", "vierstimmige Takte", "vierstimmige Takte (4 eigenständige Ebenen)", "",
            "AdvEingabeToolBar", 80, [](W& w) { w.SetPartsPerBar(4); } },
        { "Sperre1Actn", "Sperre von Ebene 1", "Ebene 1 unvollständig abschließen", "", "AdvEingabeToolBar", 90,
            [](W& w) { w.ToggleLayerLockCommand(0); }, true },
        { "Sperre2Actn", "Sperre von Ebene 2", "Ebene 2 unvollständig abschließen", "", "AdvEingabeToolBar", 100,
            [](W& w) { w.ToggleLayerLockCommand(1); }, true },
        { "Sperre3Actn", "Sperre von Ebene 3", "Ebene 3 unvollständig abschließen", "", "AdvEingabeToolBar", 110,
            [](W& w) { w.ToggleLayerLockCommand(2); }, true },
        { "Sperre4Actn", "Sperre von Ebene 4", "Ebene 4 unvollständig abschließen", "", "AdvEingabeToolBar", 120,
            [](W& w) { w.ToggleLayerLockCommand(3); }, true },
        { "EingabeVorlageAktivactn", "Vorlagenstimme",
            "Notenwert / Dynamik / Phrasierung aus Vorlagenstimme übernehmen", "", "AdvEingabeToolBar", 130,
            [](W& w) { w.ToggleTemplateVoiceCopy(); }, true },
        { "onlinetastactn", "Tastaturübersicht", "Tastaturbeschreibung ein/ausblenden", "", "AdvEingabeToolBar",
            140, [](W& w) { w.StepKeyOverlay(); } },
    };
    // The text-layout rows, tast_akkordsymbole_actn to tast_fingersatz_actn, pass back the current
    // Mode() and Variant() and change only the key layout, 5 to 8. The drum row passes mode 0
    // instead of the current one. The checkable rows are the octave, lock and template-voice
    // toggles. The octave handlers pass 2 for low, 0 for normal and 1 for high. The lock handlers
    // pass a zero-based layer, so Sperre3Actn toggles layer index 2.
    return actions;
}

} // namespace mvd
