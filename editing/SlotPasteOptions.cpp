/*
 * Builds the options a memory slot's properties dialog offers from the slot's first buffer entry,
 * and converts between the slot's stored direct paste code and the dialog's controls.
 * SlotPasteOptionsFor fills the tab, label, up to four option texts and whether a reference is
 * allowed. The two code functions both use Visible, so a hidden option is never checked and never
 * written.
 */
#include "SlotPasteOptions.h"

#include "ScoreElement.h"

namespace mvd {

namespace {

bool Visible(const TSlotPasteOptions& options, int k)
{
    // An index outside 0 to 3, such as the -1 of no choice, or an empty option text, counts as
    // hidden.
    return k >= 0 && k < 4 && !options.Options[static_cast<size_t>(k)].empty();
}

} // namespace

TSlotPasteOptions SlotPasteOptionsFor(const TBufferList& buffers)
{
    TSlotPasteOptions o;
    // This label and SlotContentOther remain when the list is empty or the entry is neither bars
    // nor elements.
    o.Label = "Inhalt nicht zul\xE4ssig";
    if (buffers.Empty())
        return o;
    const TBufferEntry& entry = *buffers[0];
    if (entry.Kind == BufferBars) {
        o.Content = SlotContentBars;
        o.Label = std::to_string(entry.Bars.Count()) + " Takte";
        o.Options = { "Takte einf\xFCgen vor aktuellem Takt: nachfolgende Takte verschieben",
            "Takte einf\xFCgen nach aktuellem Takt: nachfolgende Takte verschieben",
            "Takte statt aktuellem Takt einf\xFCgen und dabei bestehende Takte \xFC" "berschreiben", "" };
        o.ReferenceAllowed = CanPasteAsReference(entry);
    } else if (entry.Kind == BufferElements) {
        bool allSymbols = true;
        // An entry with no snapshots leaves allSymbols true and is offered as 0 symbols.
        for (const auto& s : entry.Snapshots)
            allSymbols = allSymbols && GetElementKind(&s->Element) > 60;
        const std::string count = std::to_string(entry.Snapshots.Count());
        o.ReferenceAllowed = CanPasteAsReference(entry);
        if (allSymbols) {
            o.Content = SlotContentSymbols;
            o.Label = count + " Symbole";
            o.Options = { "Symbole auf Noten und Pausen fortlaufend setzen", "Symbole auf Noten fortlaufend setzen",
                "Z\xE4hlzeitenabst\xE4nde der Symbole wie in Zwischenablage beibehalten",
                "Z\xE4hlzeiten der Symbole im Takt beibehalten" };
        } else {
            o.Content = SlotContentElements;
            o.Label = count + " Symbole/Noten";
            o.Options = { "Elemente einf\xFCgen vor aktueller Position: nachfolgende Noten verschieben",
                "Elemente einf\xFCgen nach aktueller Position: nachfolgende Noten verschieben", "", "" };
        }
    }
    return o;
}

TSlotCodeChoice SlotChoiceFromCode(const TSlotPasteOptions& options, int code)
{
    TSlotCodeChoice c;
    // A negative code is read as 0, which shows the dialog.
    code = code < 0 ? 0 : code;
    c.ShowDialog = code == 0;
    c.Reference = code / 100 > 0;
    // Only the units digit picks the option, and the tens digit is not compared with Content. For
    // example, 132 gives Reference true and option 2 if visible, while 100 gives a reference with
    // no option checked.
    const int k = (code % 100) % 10;
    if (code % 100 > 0 && Visible(options, k))
        c.Option = k;
    return c;
}

int SlotCodeFromChoice(const TSlotPasteOptions& options, const TSlotCodeChoice& choice, int oldCode)
{
    int base = 0;
    // For example, Content 3 with option 1 and Reference gives 31 + 100 = 131. A hidden option
    // with oldCode 132 keeps 32.
    if (options.Content == SlotContentOther || choice.ShowDialog)
        base = 0;
    else if (Visible(options, choice.Option))
        base = options.Content * 10 + choice.Option;
    else
        base = (oldCode < 0 ? 0 : oldCode) % 100;
    return choice.Reference ? base + 100 : base;
}

} // namespace mvd
