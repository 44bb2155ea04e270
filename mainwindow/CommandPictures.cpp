/*
 * Maps each command's object name to its picture and builds the picture and tooltip a button
 * shows. CommandPictures holds one fixed table; CommandIcon scans it for the action's name and
 * loads the row's own SVG from the Qt resources. Where the row names a theme icon, that icon is
 * preferred and the SVG serves as its fallback. CommandToolTip is independent of the table: it
 * merges a menu caption with a hint.
 */
#include "CommandPictures.h"

#include <QString>

#include <array>

namespace mvd {

// The table is a function-local static constexpr array, so the returned span points at storage
// that lasts for the whole run. Several rows share one SVG, such as the three count-time rows and
// each pair of chord and figured-bass step buttons.
std::span<const TCommandPicture> CommandPictures()
{
    static constexpr std::array pictures = {
        // Work files, printing, editing (the view tool bar).
        TCommandPicture { "WerkNeu_Actn", "document-new", "document-new" },
        TCommandPicture { "WerkLadenActn", "document-open", "document-open" },
        TCommandPicture { "WerkSpeichernAction", "document-save", "document-save" },
        TCommandPicture { "WerkSpeichernAlsAction", "document-save-as", "document-save" },
        TCommandPicture { "PrintActn", "document-print", "document-print" },
        TCommandPicture { "PDFexportactn", nullptr, "pdf-export" },
        TCommandPicture { "undoAction", "edit-undo", "edit-undo" },
        TCommandPicture { "redoAction", "edit-redo", "edit-redo" },
        TCommandPicture { "EditCopy1", "edit-copy", "edit-copy" },
        TCommandPicture { "EditPaste1", "edit-paste", "edit-paste" },
        TCommandPicture { "HelpAction", "help-contents", "help-contents" },
        // Playback.
        TCommandPicture { "Wiedergabe_Actn", "media-playback-start", "media-playback-start" },
        TCommandPicture { "Pause_Actn", "media-playback-pause", "media-playback-pause" },
        TCommandPicture { "MidiStop_Actn", "media-playback-stop", "media-playback-stop" },
        TCommandPicture { "Stimme_Echtzeit_Actn", "media-record", "media-record" },
        TCommandPicture { "WiedergabeOptionen_Actn", nullptr, "playback-options" },
        TCommandPicture { "Rec_Aendern_Actn", nullptr, "media-record" },
        TCommandPicture { "Wiedergabe_Zaez_actn", nullptr, "count-time" },
        TCommandPicture { "Wiedergabe_Zaez2_actn", nullptr, "count-time" },
        TCommandPicture { "Wiedergabe_Zaez3_actn", nullptr, "count-time" },
        // Layout pages and lines.
        TCommandPicture { "LayoutErsteSeite", "go-first", "go-first" },
        TCommandPicture { "LayoutVorigeSeite", "go-previous", "go-previous" },
        TCommandPicture { "LayoutNaechsteSeite", "go-next", "go-next" },
        TCommandPicture { "LayoutLetzteSeite", "go-last", "go-last" },
        TCommandPicture { "Layout_vorige_zeile_Actn", "go-up", "go-up" },
        TCommandPicture { "Layout_naechste_zeile_Actn", "go-down", "go-down" },
        TCommandPicture { "Layout_symboleNURlayout", nullptr, "symbols-only-layout" },
        TCommandPicture { "layout_anzlinienactn", nullptr, "guide-lines" },
        // Entry: octave, parts per bar, layer locks, template voice, overlay.
        TCommandPicture { "TastaturTiefActn", nullptr, "octave-low" },
        TCommandPicture { "TastaturNormalActn", nullptr, "octave-normal" },
        TCommandPicture { "TastaturHochActn", nullptr, "octave-high" },
        TCommandPicture { "eingabeSATZAKKstimmigactn", nullptr, "parts-chord" },
        TCommandPicture { "eingabeSATZ1stimmigactn", nullptr, "parts-1" },
        TCommandPicture { "eingabeSATZ2stimmigactn", nullptr, "parts-2" },
        TCommandPicture { "eingabeSATZ3stimmigactn", nullptr, "parts-3" },
        TCommandPicture { "eingabeSATZ4stimmigactn", nullptr, "parts-4" },
        TCommandPicture { "Sperre1Actn", nullptr, "lock-layer-1" },
        TCommandPicture { "Sperre2Actn", nullptr, "lock-layer-2" },
        TCommandPicture { "Sperre3Actn", nullptr, "lock-layer-3" },
        TCommandPicture { "Sperre4Actn", nullptr, "lock-layer-4" },
        TCommandPicture { "EingabeVorlageAktivactn", nullptr, "template-voice" },
        TCommandPicture { "onlinetastactn", nullptr, "key-overview" },
        // Transcription.
        TCommandPicture { "Trans_zaez_durck_actn", nullptr, "transcribe-beat-push" },
        TCommandPicture { "Trans_zaez_zug_actn", nullptr, "transcribe-beat-pull" },
        TCommandPicture { "Trans_takt_druck_actn", nullptr, "transcribe-bar-push" },
        TCommandPicture { "trans_takt_zug_actn", nullptr, "transcribe-bar-pull" },
        TCommandPicture { "Trans_takt_neu_actn", nullptr, "transcribe-bar-new" },
        TCommandPicture { "Trans_takt_neuFIX_actn", nullptr, "transcribe-bar-new-keep" },
        TCommandPicture { "trans_alternative_actn", nullptr, "transcribe-alternative" },
        TCommandPicture { "transdarstellungaendern_actn", nullptr, "transcribe-display" },
        // Spacing steps of chord symbols and figured bass: beat, 1/8, 1/4,
        // dotted 1/4, 1/2, 1/1, bar.
        TCommandPicture { "AkkToolButton1", nullptr, "step-beat" },
        TCommandPicture { "AkkToolButton2", nullptr, "step-eighth" },
        TCommandPicture { "AkkToolButton3", nullptr, "step-quarter" },
        TCommandPicture { "AkkToolButton4", nullptr, "step-dotted-quarter" },
        TCommandPicture { "AkkToolButton5", nullptr, "step-half" },
        TCommandPicture { "AkkToolButton6", nullptr, "step-whole" },
        TCommandPicture { "AkkToolButton7", nullptr, "step-bar" },
        TCommandPicture { "generalbassToolButton1", nullptr, "step-beat" },
        TCommandPicture { "generalbassToolButton2", nullptr, "step-eighth" },
        TCommandPicture { "generalbassToolButton3", nullptr, "step-quarter" },
        TCommandPicture { "generalbassToolButton4", nullptr, "step-dotted-quarter" },
        TCommandPicture { "generalbassToolButton5", nullptr, "step-half" },
        TCommandPicture { "generalbassToolButton6", nullptr, "step-whole" },
        TCommandPicture { "generalbassToolButton7", nullptr, "step-bar" },
        TCommandPicture { "ZiffernToolbutton_alle", nullptr, "finger-next-note" },
        TCommandPicture { "ZiffernToolbutton_ebene", nullptr, "finger-next-note-layer" },
        TCommandPicture { "ZiffernToolbutton_takt", nullptr, "finger-next-bar" },
        // Input modes.
        TCommandPicture { "Modus_Schreiben_Actn", nullptr, "mode-write" },
        TCommandPicture { "Modus_Einfuegen_Actn", nullptr, "mode-insert" },
        TCommandPicture { "Modus_aendern_actn", nullptr, "mode-view" },
        TCommandPicture { "Modus_akkordsymbole_actn", nullptr, "mode-chords" },
        TCommandPicture { "Modus_Liedtext_actn", nullptr, "mode-lyrics" },
        TCommandPicture { "modus_zahlen_actn", nullptr, "mode-numbers" },
        TCommandPicture { "Modus_generalbass_actn", nullptr, "mode-figured-bass" },
        TCommandPicture { "modus_vorschlag_actn", nullptr, "mode-grace" },
        TCommandPicture { "Modus_nachschlag_actn", nullptr, "mode-after-grace" },
        // Keyboard layouts.
        TCommandPicture { "tast_schluesselrichtig_actn", nullptr, "layout-clef" },
        TCommandPicture { "tast_posrichtig_actn", nullptr, "layout-position" },
        TCommandPicture { "tast_schlagzeug_actn", nullptr, "layout-percussion" },
        TCommandPicture { "tast_tabulatur_actn", nullptr, "layout-tablature" },
        TCommandPicture { "tast_akkordsymbole_actn", nullptr, "mode-chords" },
        TCommandPicture { "tast_generalbass_actn", nullptr, "mode-figured-bass" },
        TCommandPicture { "tast_liedtext_actn", nullptr, "mode-lyrics" },
        TCommandPicture { "tast_fingersatz_actn", nullptr, "mode-numbers" },
    };
    // The span covers every row in table order, which is also the order in which CommandIcon
    // searches.
    return pictures;
}

QIcon CommandIcon(const QString& action)
{
    // A linear scan where the first row whose Action equals the name wins. The comparison is exact
    // and case-sensitive, so "Printactn" finds nothing.
    for (const TCommandPicture& picture : CommandPictures()) {
        if (action != QLatin1String(picture.Action))
            continue;
        // The own picture is built first in every case: "PDFexportactn" gives
        // ":/melvard/icons/pdf-export.svg".
        const QIcon ours(QStringLiteral(":/melvard/icons/") + QLatin1String(picture.File) + QStringLiteral(".svg"));
        // QIcon::fromTheme returns the fallback when the desktop theme lacks the name. Rows with a
        // null Theme skip the theme lookup and use the SVG directly.
        return picture.Theme ? QIcon::fromTheme(QLatin1String(picture.Theme), ours) : ours;
    }
    // An action missing from the table gets a null icon, which callers can test with isNull.
    return QIcon();
}

QString CommandToolTip(const QString& caption, const QString& hint)
{
    // Only the part before the first tab is kept, which is where the menu caption ends and its key
    // text begins, and every '&' is removed: "&Drucken...\tCtrl+P" becomes "Drucken...".
    QString text = QString(caption.section(QLatin1Char('\t'), 0, 0)).remove(QLatin1Char('&'));
    // The copy is needed because QString::remove changes its string in place and the hint is
    // const.
    QString more = QString(hint).remove(QLatin1Char('&'));
    // A trailing "..." is dropped from the caption unless the hint ends with it too: caption
    // "Symbolparameter..." with hint "Parameter" gives "Symbolparameter: Parameter".
    if (text.endsWith(QStringLiteral("...")) && !more.endsWith(QStringLiteral("...")))
        text.chop(3);
    // The hint is compared after the trimming, so caption "Drucken..." with hint "Drucken" yields
    // just "Drucken". An empty hint leaves the caption alone.
    if (!more.isEmpty() && more != text)
        text += QStringLiteral(": ") + more;
    return text;
}

} // namespace mvd
