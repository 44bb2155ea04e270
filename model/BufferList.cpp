/*
 * Keeps the undo, redo and clipboard lists and moves the active work between its current state and
 * the states their entries hold. RecordBufferEntry starts an entry with caption, view, cursor and
 * selection (BeginEntry), then copies what the coming edit will change, chosen by kind: element
 * snapshots, bar copies, voice copies, the whole work as a stream, or one layout's items. Undo and
 * Redo both run StepBack: SaveReverseSnapshot first records the same parts as they are now onto
 * the other list, then ApplyUndoEntry writes the entry back and restores the selection and cursor.
 * Entries refer to the work by element id rather than pointer, and FirstPlaceOfId finds each
 * element again after bars and voices have been rebuilt. WriteBufferList and ReadBufferList carry
 * element and bar entries through a byte stream.
 */
#include "BufferList.h"

#include "BarHeaderCodec.h"
#include "ChangeDetection.h"
#include "ElementIds.h"
#include "Hooks.h"
#include "LayoutItems.h"
#include "ProcessState.h"
#include "Selection.h"
#include "VoiceChanges.h"
#include "Work.h"
#include "WorkFile.h"

#include <algorithm>
#include <optional>

namespace mvd {

// What an appending-voices entry keeps of the work's head: the header, the parameter set and its
// own copy of the concept system definition. RestoreWorkHead puts it back.
struct TWorkHead {
    TWorkHeader Header;
    TParameterSet ParameterSet;
    TSystemDef ConceptSheet;
};

TBufferEntry::TBufferEntry() = default;
TBufferEntry::~TBufferEntry() = default;

namespace {

// Byte sizes that the stream reader requires before it reads a record. They must match what
// WriteElementRecord and WriteSnapshot emit.
constexpr int ElementRecordSize = 56;
constexpr int SnapshotRecordSize = 96;
// A directive is stored in 20 bytes: the kind at 0, the five parameters at 1..5, the low 24 bits
// of the element id big-endian at 17..19, and zeros elsewhere.
constexpr int DirectiveBlockSize = 20;
constexpr uint32_t DirectiveIdMask = 0xFFFFFF;
// Stored in place of the id of a directive whose element has left its bar.
constexpr uint32_t MissingDirectiveElement = 0xFFFFFF;

// Captions of the two menu actions. UpdateUndoRedoActions and ShowNewestCaption append the newest
// entry's caption after a colon.
const char* const UndoCaption = "R\xFC"
                                "ckg\xE4ngig";
const char* const RedoCaption = "Wiederherstellen";

// ---- locating elements and bars ---------------------------------------------

struct TLocation {
    int Voice = 0;
    int Bar = 0;
    int Index = 0;
};

// The first place of the id in the active work, in voice, bar and element
// order.
std::optional<TLocation> FirstPlaceOfId(int32_t id)
{
    TLocation at;
    if (!FindElementById(id, at.Voice, at.Bar, at.Index))
        return std::nullopt;
    return at;
}

// A restored element's cached source pointer was taken from another state
// of the work.
void ForgetSource(TScoreElement* e)
{
    // The cached pointer would point into an earlier state of the work, so it is dropped.
    e->Extras.ForgetSource();
}

void ForgetSources(const TBar* bar)
{
    for (const auto& e : bar->Elements)
        ForgetSource(e.get());
}

int32_t ElementIdAt(int voice, int bar, int index)
{
    // GetElement returns the shared DummyElement for a place outside the work. That becomes id 0,
    // which RestoreSelectionAndCursor reads as no cursor element.
    TScoreElement* e = GetElement(voice, bar, index);
    return e == DummyElement ? 0 : e->Id;
}

// The view the work is shown in now, with its cursor element.
void TakeShownView(TBufferEntry& entry)
{
    // The cursor is kept as an element id, not as indices, so that it can be found again after the
    // element has moved.
    MainWindowHooks().GetViewPositions(entry.ViewPositions[0], entry.ViewPositions[1]);
    entry.Staff = Cursor.Syzeizeiger;
    entry.Layout = Cursor.CurrentLayout;
    entry.CursorElementId = ElementIdAt(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
}

// The bar's place in the active work.
bool LocateBar(const TBar* bar, int& voice, int& index)
{
    // A bar outside the active work, such as a copy held in an entry, has no place here and leaves
    // voice and index untouched.
    if (WorkOfBar(bar) != &ActiveWork())
        return false;
    // The voice's own Place supplies its index in the voice list, and the bar's Place its index in
    // that voice.
    voice = bar->Place.Voice->Place.Index;
    index = bar->Place.Index;
    return true;
}

std::vector<int32_t> SelectedIdsNow()
{
    // Entries without an element are skipped. RestoreSelectionAndCursor later selects each id
    // again at its first place.
    std::vector<int32_t> ids;
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        if (entry.Element)
            ids.push_back(entry.Element->Id);
    return ids;
}

// ---- copies ------------------------------------------------------------------

TElementPtr CopyElement(const TScoreElement* e)
{
    return TElementPtr(new TScoreElement(*e));
}

// Directive element pointers name elements of their own bar.
void RelinkDirectives(TBar* bar)
{
    // Each pointer is cleared and then set to the element of this bar with the same id. A
    // directive whose element is not in the bar keeps a null pointer. With d directives and n
    // elements this takes up to d*n comparisons.
    for (TPlaybackDirective& d : bar->Directives) {
        d.Element = nullptr;
        for (const auto& e : bar->Elements)
            if (e->Id == d.ElementId) {
                d.Element = e.get();
                break;
            }
    }
}

std::unique_ptr<TBar> CopyBarForBuffer(const TBar* source, int voice, int index)
{
    // The copy lies outside every voice, so its voice and bar index are set from the arguments,
    // and its directives are then made to name the copy's own elements.
    std::unique_ptr<TBar> copy = CreateBar();
    AssignBarContent(copy.get(), source);
    copy->VoiceIndex = voice;
    copy->BarIndex = index;
    RelinkDirectives(copy.get());
    return copy;
}

// One half of a bar for the halved voice: the elements from `from` up to
// but excluding `to`, moved back by `from`.
std::unique_ptr<TBar> BarHalf(const TBar* source, int voice, int index, int from, int to)
{
    std::unique_ptr<TBar> half = CreateBar();
    half->Header = source->Header;
    half->TextLines = source->TextLines;
    half->VoiceIndex = voice;
    half->BarIndex = index;
    for (const auto& e : source->Elements) {
        // Elements are chosen by position: the first half takes positions from 0 up to h, the
        // second half takes positions from h on, with to = -1 meaning no upper bound.
        const double position = GetElementPosition(e.get());
        if (position < from || (to >= 0 && position >= to))
            continue;
        TElementPtr copy = CopyElement(e.get());
        // Elements of the second half are moved back by h, so that the new bar starts at position
        // 0.
        if (from > 0)
            SetElementPosition(copy.get(), position - from);
        half->Elements.Add(std::move(copy));
    }
    // A directive whose element fell into the other half finds nothing when relinked and is
    // removed. Each directive therefore goes with the half that holds its element.
    half->Directives = source->Directives;
    RelinkDirectives(half.get());
    std::erase_if(half->Directives, [](const TPlaybackDirective& d) { return d.Element == nullptr; });
    return half;
}

// A voice copy names its voice by the header's own index, so the voice's
// field is brought up to date first.
std::unique_ptr<TVoice> CopyVoiceForBuffer(TVoice* source, int index, bool halved)
{
    // This writes to the live voice, not only to the copy. RestoreVoice, AddVoiceToEntry and
    // NoteEntryVoicesChanged find the voice again by OwnIndex.
    source->Header.OwnIndex = static_cast<uint16_t>(index);
    std::unique_ptr<TVoice> copy = CreateVoice();
    copy->Header = source->Header;
    copy->Offsets = source->Offsets;
    copy->Verses = source->Verses;
    for (int b = 0; b < source->Bars.Count(); ++b) {
        const TBar* bar = source->Bars[b];
        if (!halved) {
            copy->Bars.Add(CopyBarForBuffer(bar, index, b));
            continue;
        }
        // Bar b becomes bars 2b and 2b+1. With NominalLength 129 (4/4), h = 64: elements before 64
        // go to the first bar, and those from 64 on go to the second, so an element at 96 lands at
        // 32.
        const int h = (bar->Header.NominalLength - 1) / 2;
        copy->Bars.Add(BarHalf(bar, index, 2 * b, 0, h));
        copy->Bars.Add(BarHalf(bar, index, 2 * b + 1, h, -1));
    }
    return copy;
}

// The text a word (line index in byte 7) or a bracket start (byte 9) shows.
std::string SnapshotText(TBar* bar, TScoreElement* e)
{
    const int kind = GetElementKind(e);
    // Only words and bracket starts carry a text-line index; every other kind yields an empty
    // text.
    const int byte = kind == KindWord ? 7 : kind == KindBracketStart ? 9 : 0;
    if (byte == 0)
        return std::string();
    // An index past the bar's text lines gives an empty text rather than a failed lookup.
    const size_t line = GetElementByte(e, byte);
    return line < bar->TextLines.size() ? bar->TextLines[line] : std::string();
}

std::unique_ptr<TElementSnapshot> MakeSnapshot(int voice, int bar, int index, TBar* owner, TScoreElement* e)
{
    // The snapshot copies the element by value, together with its text and every directive of the
    // owning bar with the same element id, so it stands on its own outside the bar.
    std::unique_ptr<TElementSnapshot> snapshot = CreateElementSnapshot();
    snapshot->VoiceIndex = voice;
    snapshot->BarIndex = bar;
    snapshot->ElementIndex = index;
    snapshot->Element = *e;
    snapshot->Text = SnapshotText(owner, e);
    for (const TPlaybackDirective& d : owner->Directives)
        if (d.ElementId == e->Id)
            snapshot->Directives.push_back(d);
    return snapshot;
}

// ---- whole-work streams --------------------------------------------------------
//
// The work in its file form, then a table: the ids of all elements in
// voice, bar and element order, the id counter, every voice's per-layout
// offsets as held, and last the table's start. Loading gives fresh ids in
// the same order, so the table maps them back; the offsets are taken whole
// because loading drops those whose element is gone, and an earlier undo may
// bring that element back.

struct TFileBoundHeader {
    std::string FilePath;
    int32_t DateSaved;
    uint16_t SaveCounter;
    uint8_t CursorVoice, LastLayout;
    int16_t CursorBar;
    uint32_t ChecksumBaseline;

    // Taken before a whole-work step and put back after it with RestoreInto. The path, save date
    // and counter, cursor, last layout and checksum baseline therefore outlive the step.
    explicit TFileBoundHeader(const TWorkHeader& h)
        : FilePath(h.FilePath)
        , DateSaved(h.DateSaved)
        , SaveCounter(h.SaveCounter)
        , CursorVoice(h.CursorVoice)
        , LastLayout(h.LastLayout)
        , CursorBar(h.CursorBar)
        , ChecksumBaseline(h.ChecksumBaseline)
    {
    }
    void RestoreInto(TWorkHeader& h) const
    {
        h.FilePath = FilePath;
        h.DateSaved = DateSaved;
        h.SaveCounter = SaveCounter;
        h.CursorVoice = CursorVoice;
        h.LastLayout = LastLayout;
        h.CursorBar = CursorBar;
        h.ChecksumBaseline = ChecksumBaseline;
    }
};

// The tail of a whole-work stream as ReadIdTable finds it. A default table, with no ids and no
// offsets, fails ApplyIdTable's checks for any work that has elements or voices, so the loaded
// work stays as loaded.
struct TIdTable {
    std::vector<int32_t> Ids;
    int32_t Counter = 0;
    std::vector<std::vector<TLayoutOffset>> Offsets; // per voice
    // Per voice: the true bar count, which the work file's 16-bit count
    // cannot hold beyond MaxStoredBars.
    std::vector<int32_t> BarCounts;
};

// Visits voices, then bars, then elements in list order. The id table relies on this order being
// the same when writing and after loading.
template <typename Visit> void ForEachElement(TWork& work, Visit visit)
{
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            for (const auto& e : bar->Elements)
                visit(e.get());
}

void WriteOffset(TMemoryStream& s, const TLayoutOffset& o)
{
    // The fields are written in this order, and ReadOffset reads them in the same order.
    for (int32_t v : { o.ElementId, o.ElementIndex, o.BarIndex, o.LayoutIndex })
        WriteLong(s, v);
    WriteByte(s, o.Kind);
    WriteLong(s, o.Offset);
    WriteBlock(s, o.Reserved);
}

TLayoutOffset ReadOffset(TMemoryStream& s)
{
    TLayoutOffset o;
    for (int32_t* v : { &o.ElementId, &o.ElementIndex, &o.BarIndex, &o.LayoutIndex })
        *v = ReadLong(s);
    o.Kind = ReadByte(s);
    o.Offset = ReadLong(s);
    ReadBlock(s, o.Reserved);
    return o;
}

void WriteWholeWork(TMemoryStream& s)
{
    TWork& work = ActiveWork();
    // The file-bound header fields are kept and put back around the write, so that recording
    // leaves them as they were.
    const TFileBoundHeader kept(work.Header);
    WriteWork(work, s, false);
    kept.RestoreInto(work.Header);

    // The table starts where the work's bytes end. Its start is written last, so a reader finds it
    // in the stream's final four bytes.
    const auto tableStart = static_cast<int32_t>(s.Size());
    // The table is appended at the end of the stream, wherever WriteWork left the position.
    s.Position = s.Size();
    int32_t count = 0;
    // The element count comes first, then each element's id in visiting order, then the id counter
    // and the voice count.
    ForEachElement(work, [&](TScoreElement*) { ++count; });
    WriteLong(s, count);
    ForEachElement(work, [&](TScoreElement* e) { WriteLong(s, e->Id); });
    WriteLong(s, work.Header.NextElementId);
    WriteLong(s, work.VoiceList.Count());
    for (const auto& voice : work.VoiceList) {
        WriteLong(s, static_cast<int32_t>(voice->Offsets.size()));
        for (const TLayoutOffset& o : voice->Offsets)
            WriteOffset(s, o);
    }
    // One true bar count per voice follows all the offsets, in the same voice order; ReadIdTable
    // reads one count for each offsets list it read.
    for (const auto& voice : work.VoiceList)
        WriteLong(s, voice->Bars.Count());
    WriteLong(s, tableStart);
}

// An unreadable table leaves the work with its fresh ids and the offsets
// that loading kept.
TIdTable ReadIdTable(TMemoryStream& s)
{
    TIdTable table;
    try {
        // The final long gives the table's start; a negative start is read as 0.
        s.Position = s.Size() >= 4 ? s.Size() - 4 : 0;
        s.Position = static_cast<size_t>(std::max<int32_t>(0, ReadLong(s)));
        for (int32_t n = ReadLong(s); n > 0; --n)
            table.Ids.push_back(ReadLong(s));
        table.Counter = ReadLong(s);
        // One offsets list is read for each voice that was written.
        for (int32_t v = ReadLong(s); v > 0; --v) {
            std::vector<TLayoutOffset>& offsets = table.Offsets.emplace_back();
            for (int32_t n = ReadLong(s); n > 0; --n)
                offsets.push_back(ReadOffset(s));
        }
        for (size_t v = 0; v < table.Offsets.size(); ++v)
            table.BarCounts.push_back(ReadLong(s));
    } catch (const EReadError&) {
        // A read error throws away everything read so far, because a partly filled table would
        // remap some ids and not others.
        return TIdTable();
    }
    return table;
}

void RemapElementIds(TWork& work, const std::vector<int32_t>& ids)
{
    // Fresh id k is taken as the k-th element in visiting order and mapped to ids[k-1]. With ids
    // {40, 7, 12}, fresh id 2 becomes 7. Ids outside 1..size, including 0, stay as they are.
    const auto mapped = [&](int32_t fresh) {
        return fresh >= 1 && static_cast<size_t>(fresh) <= ids.size() ? ids[static_cast<size_t>(fresh - 1)]
                                                                      : fresh;
    };
    ForEachElement(work, [&](TScoreElement* e) {
        // Every reference goes through the same map: the element's id, its source id, its partner
        // id and each directive's element id. Links between elements therefore survive the reload.
        SetElementId(e, mapped(e->Id));
        SetElementSourceId(e, mapped(e->SourceId));
        e->PartnerId = mapped(e->PartnerId);
    });
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            for (TPlaybackDirective& d : bar->Directives)
                d.ElementId = mapped(d.ElementId);
}

void ApplyIdTable(TWork& work, TIdTable& table)
{
    int32_t loaded = 0;
    ForEachElement(work, [&](TScoreElement*) { ++loaded; });
    // The table is applied only when it fits the loaded work: the same number of elements and one
    // offsets list per voice. Otherwise the fresh ids and the offsets kept by loading stay.
    if (static_cast<size_t>(loaded) != table.Ids.size()
        || table.Offsets.size() != static_cast<size_t>(work.VoiceList.Count()))
        return;
    RemapElementIds(work, table.Ids);
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        work.VoiceList[v]->Offsets = std::move(table.Offsets[static_cast<size_t>(v)]);
}

void LoadWholeWork(TMemoryStream& s)
{
    // The table is read first, because it seeks to the stream's end and loading then starts from
    // position 0.
    TIdTable table = ReadIdTable(s);
    TWork& work = ActiveWork();
    const TFileBoundHeader kept(work.Header);
    // The program settings and the memory slots are taken out before loading and put back after
    // it, so a step back changes neither. The work holds empty slots while it loads.
    const TProgramSettings settings = ProgramSettings;
    const int32_t counter = work.Header.NextElementId;
    TMemorySlots slots = std::move(work.MemorySlots);
    work.MemorySlots = TMemorySlots();

    // The current voices are freed before LoadWork fills the work again.
    FreeAllVoices(work);
    s.Position = 0;
    // A snapshot is no file: a voice longer than a file holds comes back
    // whole, with the count kept beside the bytes.
    LoadWork(work, s, false, nullptr, nullptr, table.BarCounts.empty() ? nullptr : &table.BarCounts);
    // Opening a file completes a short font table with a copy of its first
    // entry; a step taken back must leave the table exactly as it was.
    if (work.Header.FontTable.size() > work.Header.FontCount)
        work.Header.FontTable.resize(work.Header.FontCount);
    // Runs after the font-table trim and before the saved header fields go back, so it sees the
    // work exactly as loaded.
    ApplyIdTable(work, table);

    work.MemorySlots = std::move(slots);
    ProgramSettings = settings;
    kept.RestoreInto(work.Header);
    // The id counter never falls: the largest of the counter before the step, the counter in the
    // table and the counter after the load wins, so no id given out since recording is given
    // again.
    work.Header.NextElementId = std::max({ counter, table.Counter, work.Header.NextElementId });
}

// The work's content moved into a work of its own: the element index goes
// with the voices, nothing is copied or freed. The memory slots and what
// binds the work to its file go along, as a file keeps them; the work
// keeps copies of the slots for a new work that takes them over.
std::unique_ptr<TWork> TakeWorkContent(TWork& work)
{
    // Every entry of the selection names an element that leaves: none may
    // name one outside the work (restoring an entry selects by id again).
    FreeListWithItems(&ActiveBuffer());
    // The header is copied. Voices, layouts and the concept definition are moved by TakeAll and
    // swap, which leaves the work without them.
    auto kept = std::make_unique<TWork>();
    kept->Header = work.Header;
    kept->VoiceList.TakeAll(work.VoiceList);
    std::swap(kept->LayoutList, work.LayoutList);
    std::swap(kept->ConceptSystemDef, work.ConceptSystemDef);
    kept->ParameterSet = work.ParameterSet;
    // After the swap, kept holds the original slots and the work holds the fresh copies.
    kept->MemorySlots = CopyMemorySlots(work.MemorySlots);
    std::swap(kept->MemorySlots, work.MemorySlots);
    kept->BaselineDigest = work.BaselineDigest;
    return kept;
}

// The work given back what TakeWorkContent took, in place of what it holds
// now: the work that was given up for another one comes back bound to its
// own file, with its slots and its change baseline. Only the id counter
// stays, so that no id is given twice.
void PutWorkContentBack(TWork& work, TWork& kept)
{
    // The counter of the work shown now is kept across the exchange and the larger one wins, so
    // ids given out while the other work was shown stay unique.
    const int32_t counter = work.Header.NextElementId;
    // The voices now in the work are freed; the kept voices take their place.
    FreeAllVoices(work);
    work.Header = std::move(kept.Header);
    work.VoiceList.TakeAll(kept.VoiceList);
    std::swap(work.LayoutList, kept.LayoutList);
    std::swap(work.ConceptSystemDef, kept.ConceptSystemDef);
    work.ParameterSet = kept.ParameterSet;
    std::swap(work.MemorySlots, kept.MemorySlots);
    work.BaselineDigest = kept.BaselineDigest;
    work.Header.NextElementId = std::max(counter, work.Header.NextElementId);
}

// ---- restoring -----------------------------------------------------------------

// The bar at the index, appending cleared bars up to it when the voice has
// become shorter.
TBar* BarForRestore(TVoice* voice, int voiceIndex, int index)
{
    // Appends cleared bars one at a time, each given its index and voice, until the index exists.
    // A voice of 3 bars restored at index 5 gains bars 3, 4 and 5.
    while (voice->Bars.Count() <= index) {
        std::unique_ptr<TBar> bar = CreateBar();
        ClearBar(bar.get());
        bar->BarIndex = voice->Bars.Count();
        bar->VoiceIndex = voiceIndex;
        voice->Bars.Add(std::move(bar));
    }
    return voice->Bars[index];
}

void RestoreBar(const TBar& copy)
{
    const TStimmenListe& voices = VoiceList();
    // A copy that names a voice the list no longer holds, or a negative bar, is skipped.
    if (copy.VoiceIndex < 0 || copy.VoiceIndex >= voices.Count() || copy.BarIndex < 0)
        return;
    TBar* bar = BarForRestore(voices[copy.VoiceIndex], copy.VoiceIndex, copy.BarIndex);
    // The content is copied into the bar object that is already there, so the object itself stays
    // in its voice. Then the source caches are dropped and the directives are made to name the
    // restored elements.
    AssignBarContent(bar, &copy);
    ForgetSources(bar);
    RelinkDirectives(bar);
}

// A voice without bars given the content of a copy: header, layout
// offsets, verses and the bars with their elements (ids kept), text lines
// and directives.
void FillVoiceFromCopy(TVoice* voice, const TVoice& copy)
{
    voice->Header = copy.Header;
    voice->Offsets = copy.Offsets;
    voice->Verses = copy.Verses;
    for (int b = 0; b < copy.Bars.Count(); ++b) {
        // Bars are appended in the copy's order, so bar b of the copy becomes bar b of the voice.
        TBar* bar = voice->Bars.Add(CreateBar());
        AssignBarContent(bar, copy.Bars[b]);
        ForgetSources(bar);
        RelinkDirectives(bar);
    }
}

void RestoreVoice(const TVoice& copy)
{
    // Found by the OwnIndex that CopyVoiceForBuffer stamped; an index past the voice list is
    // skipped.
    const int index = copy.Header.OwnIndex;
    if (index >= VoiceList().Count())
        return;
    TVoice* voice = VoiceList()[index];
    // The old bars are cleared first, because FillVoiceFromCopy only appends.
    ClearVoiceBars(voice);
    FillVoiceFromCopy(voice, copy);
}

std::unique_ptr<TWorkHead> CaptureWorkHead(const TWork& work)
{
    auto head = std::make_unique<TWorkHead>();
    head->Header = work.Header;
    head->ParameterSet = work.ParameterSet;
    AssignSystemDef(&head->ConceptSheet, &work.ConceptSystemDef);
    return head;
}

// What binds the work to its file and the id counter stay as they are, as
// whole-work undo keeps them.
void RestoreWorkHead(TWork& work, const TWorkHead& head)
{
    const TFileBoundHeader kept(work.Header);
    const int32_t counter = work.Header.NextElementId;
    work.Header = head.Header;
    kept.RestoreInto(work.Header);
    // The larger of the two counters wins, so ids given out since the head was captured are not
    // reused.
    work.Header.NextElementId = std::max(counter, work.Header.NextElementId);
    work.ParameterSet = head.ParameterSet;
    AssignSystemDef(&work.ConceptSystemDef, &head.ConceptSheet);
}

// The voices from the entry's index on give way to its copies (none in an
// undo entry), and the work's head to the one it kept.
void RestoreAppendedVoices(const TBufferEntry& entry)
{
    TWork& work = ActiveWork();
    {
        const TSelectionPurgeBatch batch;
        // Voices are removed from the end down to AppendedFrom. The voices that existed when the
        // entry was made stay, and no index shifts during the loop.
        while (work.VoiceList.Count() > entry.AppendedFrom) {
            const int last = work.VoiceList.Count() - 1;
            DestroyVoice(work.VoiceList[last]);
            work.VoiceList.Delete(last);
        }
    }
    // Each copy fills a new voice appended at the end, in the order recorded.
    for (const auto& copy : entry.AppendedVoices)
        FillVoiceFromCopy(work.VoiceList.Add(CreateVoice()), *copy);
    if (entry.Head)
        RestoreWorkHead(work, *entry.Head);
}

void RestoreElements(const TBufferEntry& entry)
{
    for (const auto& snapshot : entry.Snapshots) {
        // A snapshot with id 0 is skipped. Otherwise the element is found by id anywhere in the
        // work and overwritten in place, even if it has moved since recording. The recorded
        // indices are not used here, and an id that is gone restores nothing.
        const auto at = snapshot->Element.Id != 0 ? FirstPlaceOfId(snapshot->Element.Id) : std::nullopt;
        if (at) {
            TScoreElement* e = GetElement(at->Voice, at->Bar, at->Index);
            *e = snapshot->Element;
            ForgetSource(e);
        }
    }
}

void RestoreLayoutItems(TBufferEntry& entry)
{
    const TLayoutList& layouts = LayoutList();
    if (entry.LayoutIndex < 0 || entry.LayoutIndex >= layouts.Count())
        return;
    TLayout* layout = layouts[entry.LayoutIndex];
    // While NoUpdate is set, UpdateUndoRedoActions returns at once.
    Modes.NoUpdate = true;
    ClearLayoutItems(&layout->Items);
    // Read from the start, where CaptureLayoutItems wrote the items.
    entry.Stream.Position = 0;
    try {
        ReadLayoutItems(
            entry.Stream, entry.ItemCount, layout->Items, CurrentWorkFileVersion, layout->PageBreakCount);
    } catch (const EReadError&) {
        // The items read so far stay; the stream was written by this run.
    }
    // Cleared even after a read error, since the catch above swallows it.
    Modes.NoUpdate = false;
    // The item that was current comes back current: a deleted page item
    // restored is the one the cursor stands on again. The record's item
    // comes back with it, as a layout shown again after the step (the fit
    // of its systems to the page) may have moved it along with the items.
    layout->SavedItemIndex = entry.SavedItem;
    // The cursor line is set only when the entry's layout is the one shown, and it is clipped to
    // the last item.
    if (entry.Item >= 0 && entry.LayoutIndex == Cursor.CurrentLayout && !layout->Items.Empty())
        Cursor.aktzeile = std::min(entry.Item, layout->Items.Count() - 1);
}

void CaptureLayoutItems(TBufferEntry& entry, int layoutIndex)
{
    entry.LayoutIndex = layoutIndex;
    // -1 marks a layout other than the current one; RestoreLayoutItems then leaves the cursor line
    // alone.
    entry.Item = layoutIndex == Cursor.CurrentLayout ? Cursor.aktzeile : -1;
    const TLayoutList& layouts = LayoutList();
    if (layoutIndex < 0 || layoutIndex >= layouts.Count())
        return;
    entry.SavedItem = layouts[layoutIndex]->SavedItemIndex;
    const TLayoutItemList& items = layouts[layoutIndex]->Items;
    // The item count is stored beside the stream, because ReadLayoutItems is told how many items
    // to read.
    entry.ItemCount = items.Count();
    WriteLayoutItems(entry.Stream, items);
}

void RestoreSelectionAndCursor(const TBufferEntry& entry)
{
    FreeListWithItems(&ActiveBuffer());
    const int line = entry.Kind == BufferLayoutItems ? Cursor.Syzeizeiger : 0;
    // Ids no longer found in the work drop out of the selection.
    for (int32_t id : entry.SelectedIds)
        if (const auto at = FirstPlaceOfId(id))
            AddToSelection(&ActiveBuffer(), at->Voice, at->Bar, line, at->Index);
    // Id 0 stands for no cursor element and skips the search.
    const auto cursor = entry.CursorElementId != 0 ? FirstPlaceOfId(entry.CursorElementId) : std::nullopt;
    if (cursor) {
        Cursor.Stiak = cursor->Voice;
        Cursor.Taak = cursor->Bar;
        Cursor.Elak = cursor->Index;
        return;
    }
    // A cursor on no element stays where it was, inside its voice: the
    // restored voice may hold fewer bars, the bar fewer elements; a voice
    // taken away leaves it in the last one.
    if (Cursor.Stiak >= VoiceList().Count())
        Cursor.Stiak = VoiceList().Count() - 1;
    if (Cursor.Stiak < 0)
        return;
    const TVoice* voice = VoiceList()[Cursor.Stiak];
    if (voice->Bars.Count() == 0)
        return;
    // Worked example: in a voice of 4 bars, cursor bar 9 becomes 3.
    Cursor.Taak = std::clamp(Cursor.Taak, 0, voice->Bars.Count() - 1);
    // The element index may be -1, which an empty bar always gives, since its upper bound is then
    // -1 too.
    Cursor.Elak = std::clamp(Cursor.Elak, -1, voice->Bars[Cursor.Taak]->Elements.Count() - 1);
}



// ---- list upkeep -------------------------------------------------------------

void TrimToUndoMax(TBufferList& list)
{
    // The oldest entries go first until UndoMax remain. A negative UndoMax counts as 0 and empties
    // the list.
    while (list.Count() > std::max(0, ProgramSettings.UndoMax))
        list.Delete(0);
}

void ShowNewestCaption(const TBufferList& list, const std::string& caption)
{
    // Only the undo and redo lists drive menu actions; any other list, such as the clipboard,
    // changes neither caption.
    if (&list == &RedoList())
        MainWindowHooks().SetRedoAction(RedoCaption + std::string(": ") + caption, true);
    else if (&list == &UndoList())
        MainWindowHooks().SetUndoAction(UndoCaption + std::string(": ") + caption, true);
}

std::unique_ptr<TBufferEntry> NewEntryLike(const TBufferEntry& entry)
{
    // The reverse entry takes caption, kind, view and cursor from the entry it reverses.
    auto copy = std::make_unique<TBufferEntry>();
    copy->Caption = entry.Caption;
    copy->Kind = entry.Kind;
    copy->CallerValue = entry.CallerValue;
    copy->CursorElementId = entry.CursorElementId;
    copy->Staff = entry.Staff;
    copy->Layout = entry.Layout;
    copy->ViewPositions = entry.ViewPositions;
    // The selection is taken as it is now, before the step is applied.
    copy->SelectedIds = SelectedIdsNow();
    return copy;
}

void RecordElements(
    TBufferEntry& entry, int count, int voice, int bar, int element, const TBufferSource& source)
{
    // Several elements come from the selection. An entry whose element is no longer in its bar, or
    // whose bar lies outside the active work, is skipped.
    if (count > 1 && source.Selection) {
        for (const TSelectionEntry& s : source.Selection->Entries) {
            int v = 0, b = 0;
            // IndexOf gives -1 for an element not in the bar, which excludes the entry.
            const int index = s.Bar && s.Element ? s.Bar->Elements.IndexOf(s.Element) : -1;
            if (index >= 0 && LocateBar(s.Bar, v, b))
                entry.Snapshots.Add(MakeSnapshot(v, b, index, s.Bar, s.Element));
        }
        return;
    }
    // A single element is the one given, else the one at the place. It is recorded only when it
    // really lies in the bar at that place.
    TBar* owner = GetBar(voice, bar);
    TScoreElement* e = source.Element ? source.Element : GetElement(voice, bar, element);
    if (e != DummyElement && owner->Elements.IndexOf(e) >= 0)
        entry.Snapshots.Add(MakeSnapshot(voice, bar, element, owner, e));
}

void RecordBars(TBufferEntry& entry, int count, int voice, int bar, const TBufferSource& source)
{
    if (count > 1 && source.BarList) {
        for (TBar* b : *source.BarList) {
            // Starts from the indices the bar carries; LocateBar replaces them when the bar lies
            // in the active work.
            int v = b->VoiceIndex, index = b->BarIndex;
            LocateBar(b, v, index);
            entry.Bars.Add(CopyBarForBuffer(b, v, index));
        }
        return;
    }
    TBar* b = source.Bar ? source.Bar : GetBar(voice, bar);
    // GetBar gives EmptyBar for an out-of-range place, and nothing is recorded then.
    if (b != EmptyBar)
        entry.Bars.Add(CopyBarForBuffer(b, voice, bar));
}

void RecordVoice(TBufferEntry& entry, const TBufferSource& source, bool halved)
{
    // The given voice, else the cursor's voice; a voice that is not in the list records nothing.
    const int index = source.Voice ? VoiceList().IndexOf(source.Voice) : Cursor.Stiak;
    if (index >= 0 && index < VoiceList().Count())
        entry.Voices.Add(CopyVoiceForBuffer(VoiceList()[index], index, halved));
}

// ---- the buffer-entry stream ----------------------------------------------------

// Counts travel as words; a longer list is stored with its first 65535 items.
int StoredCount(size_t n)
{
    // Worked example: 70000 elements store a count of 65535, and only the first 65535 are written.
    return static_cast<int>(std::min<size_t>(n, 0xFFFF));
}

std::string CutText(const std::string& text, size_t limit)
{
    return text.size() > limit ? text.substr(0, limit) : text;
}

void WriteStreamText(TMemoryStream& s, const std::string& text)
{
    // Texts longer than MaxBufferStreamText are cut before writing, and the reader cuts them
    // again.
    WriteCountedText(s, CutText(text, MaxBufferStreamText));
}

void WriteElementRecord(TMemoryStream& s, const TScoreElement& e)
{
    WriteBlock(s, e.Packed);
    WriteLong(s, e.Id);
    WriteLong(s, 0); // the cached source's address means nothing outside this run
    const TElementExtras& x = e.Extras.Get();
    // After the id and the zero placeholder come seven longs in this order; ReadElementRecord
    // reads them back in the same order, with the fourth as the source id.
    for (int32_t v : { x.SourceBar, x.SourceVoice, x.SourceElement, int32_t(e.SourceId), e.LayoutIndex, x.Reserved,
             e.PartnerId })
        WriteLong(s, v);
}

void ReadElementRecord(TMemoryStream& s, TScoreElement& e)
{
    // The whole record size is checked before any field is read.
    s.Require(ElementRecordSize);
    ReadBlock(s, e.Packed);
    SetElementId(&e, ReadLong(s));
    // Skips the zero placeholder written for the cached source.
    ReadLong(s);
    TElementExtras x;
    for (int32_t* v : { &x.SourceBar, &x.SourceVoice, &x.SourceElement })
        *v = ReadLong(s);
    SetElementSourceId(&e, ReadLong(s));
    for (int32_t* v : { &e.LayoutIndex, &x.Reserved, &e.PartnerId })
        *v = ReadLong(s);
    // The extras are stored in one step, once all three source fields and the reserved value have
    // been read.
    e.Extras.Set(x);
}

void WriteDirective(TMemoryStream& s, const TPlaybackDirective& d, bool elementPresent)
{
    std::array<uint8_t, DirectiveBlockSize> block {};
    block[0] = d.Kind;
    std::copy(d.Params.begin(), d.Params.end(), block.begin() + 1);
    // Only the low 24 bits of the id are stored: an id of 16777221 stores the bytes 00 00 05. A
    // directive whose element is not present is stored as MissingDirectiveElement.
    const uint32_t id
        = elementPresent ? static_cast<uint32_t>(d.ElementId) & DirectiveIdMask : MissingDirectiveElement;
    block[17] = static_cast<uint8_t>(id >> 16);
    block[18] = static_cast<uint8_t>(id >> 8);
    block[19] = static_cast<uint8_t>(id);
    WriteBlock(s, block);
}

// The directive and the low 24 bits of its element's id.
TPlaybackDirective ReadDirective(TMemoryStream& s, uint32_t& id)
{
    std::array<uint8_t, DirectiveBlockSize> block {};
    ReadBlock(s, block);
    TPlaybackDirective d;
    d.Kind = block[0];
    std::copy(block.begin() + 1, block.begin() + 6, d.Params.begin());
    // Read big-endian from the last three bytes, matching WriteDirective; bytes 6 to 16 are
    // ignored.
    id = (uint32_t(block[17]) << 16) | (uint32_t(block[18]) << 8) | block[19];
    return d;
}

bool IdMatches(int32_t elementId, uint32_t stored)
{
    // Compares only the low 24 bits, because the stream keeps no more of the id than that.
    return stored != MissingDirectiveElement
        && (static_cast<uint32_t>(elementId) & DirectiveIdMask) == stored;
}

void WriteSnapshot(TMemoryStream& s, const TElementSnapshot& snapshot)
{
    WriteLong(s, snapshot.VoiceIndex);
    WriteLong(s, snapshot.BarIndex);
    WriteLong(s, snapshot.ElementIndex);
    WriteElementRecord(s, snapshot.Element);
    const int directives = StoredCount(snapshot.Directives.size());
    WriteLong(s, 0);
    WriteLong(s, directives);
    // Pads the fixed part to 96 bytes: 12 bytes for the three indices, 56 for the element record
    // and 8 for the two longs make 76, and 20 zeros follow.
    WriteZeros(s, SnapshotRecordSize - 76);
    WriteStreamText(s, snapshot.Text);
    WriteWord(s, static_cast<uint16_t>(directives));
    for (int k = 0; k < directives; ++k) {
        const TPlaybackDirective& d = snapshot.Directives[static_cast<size_t>(k)];
        // A directive keeps its id only when it belongs to the snapshot's element; any other is
        // stored as missing, and ReadSnapshot drops it.
        WriteDirective(s, d, d.ElementId == snapshot.Element.Id);
    }
}

std::unique_ptr<TElementSnapshot> ReadSnapshot(TMemoryStream& s)
{
    s.Require(SnapshotRecordSize);
    std::unique_ptr<TElementSnapshot> snapshot = CreateElementSnapshot();
    snapshot->VoiceIndex = ReadLong(s);
    snapshot->BarIndex = ReadLong(s);
    snapshot->ElementIndex = ReadLong(s);
    ReadElementRecord(s, snapshot->Element);
    // Skips the 28 bytes that WriteSnapshot puts after the element record: the zero long, the
    // directive count (read again from the word after the text) and 20 zeros.
    s.Skip(4 + 4 + 4 + 16);
    snapshot->Text = CutText(ReadCountedText(s), MaxBufferStreamText);
    const int count = ReadWord(s);
    // DirectiveCount keeps the stored count, even when some directives are dropped below for not
    // matching the element.
    snapshot->DirectiveCount = count;
    for (int k = 0; k < count; ++k) {
        uint32_t id = 0;
        TPlaybackDirective d = ReadDirective(s, id);
        if (IdMatches(snapshot->Element.Id, id)) {
            d.ElementId = snapshot->Element.Id;
            snapshot->Directives.push_back(d);
        }
    }
    return snapshot;
}

void WriteBarCopy(TMemoryStream& s, const TBar& bar)
{
    const int elements = StoredCount(static_cast<size_t>(bar.Elements.Count()));
    const int lines = StoredCount(bar.TextLines.size());
    const int directives = StoredCount(bar.Directives.size());
    // The counts are set on a copy of the header, so the bar itself stays unchanged. They agree
    // with the lists written below, each capped at 65535.
    TBarHeader header = bar.Header;
    header.ElementCount = elements;
    header.TextLineCount = lines;
    header.DirectiveCount = directives;
    WriteBarHeader(s, header);
    // Bar and voice index are stored in 16 bits each.
    WriteWord(s, static_cast<uint16_t>(bar.BarIndex));
    WriteWord(s, static_cast<uint16_t>(bar.VoiceIndex));
    WriteWord(s, static_cast<uint16_t>(elements));
    for (int k = 0; k < elements; ++k)
        WriteElementRecord(s, *bar.Elements[k]);
    WriteWord(s, static_cast<uint16_t>(lines));
    for (int k = 0; k < lines; ++k)
        WriteStreamText(s, bar.TextLines[static_cast<size_t>(k)]);
    WriteWord(s, static_cast<uint16_t>(directives));
    for (int k = 0; k < directives; ++k) {
        const TPlaybackDirective& d = bar.Directives[static_cast<size_t>(k)];
        // A directive counts as present only when an element of this bar has its id; ReadBarCopy
        // rebuilds the pointers from the same match.
        const bool present = std::any_of(bar.Elements.begin(), bar.Elements.end(),
            [&](const TElementPtr& e) { return e->Id == d.ElementId; });
        WriteDirective(s, d, present);
    }
}

std::unique_ptr<TBar> ReadBarCopy(TMemoryStream& s)
{
    std::unique_ptr<TBar> bar = CreateBar();
    ReadBarHeader(s, bar->Header);
    bar->BarIndex = ReadWord(s);
    bar->VoiceIndex = ReadWord(s);
    for (int n = ReadWord(s); n > 0; --n) {
        TElementPtr e(new TScoreElement);
        ReadElementRecord(s, *e);
        bar->Elements.Add(std::move(e));
    }
    // Text lines are cut to MaxBarTextLineLength, the limit that applies in memory as well.
    for (int n = ReadWord(s); n > 0; --n)
        bar->TextLines.push_back(CutText(ReadCountedText(s), MaxBarTextLineLength));
    // A directive is kept only when a read element's id matches its stored 24 bits; it then takes
    // that element's full id and pointer. Unmatched directives, including those stored as missing,
    // are dropped.
    for (int n = ReadWord(s); n > 0; --n) {
        uint32_t id = 0;
        TPlaybackDirective d = ReadDirective(s, id);
        for (const auto& e : bar->Elements)
            if (IdMatches(e->Id, id)) {
                d.Element = e.get();
                d.ElementId = e->Id;
                bar->Directives.push_back(d);
                break;
            }
    }
    // The header counts read from the stream are replaced by the numbers of items actually read.
    bar->Header.ElementCount = bar->Elements.Count();
    bar->Header.TextLineCount = static_cast<int32_t>(bar->TextLines.size());
    bar->Header.DirectiveCount = static_cast<int32_t>(bar->Directives.size());
    return bar;
}

} // namespace

// ---- the lists -------------------------------------------------------------------

TBufferList& UndoList()
{
    // Function-local statics, so each list is built on first use.
    static TBufferList list;
    return list;
}

TBufferList& RedoList()
{
    static TBufferList list;
    return list;
}

TBufferList& ClipboardList()
{
    static TBufferList list;
    return list;
}


std::unique_ptr<TElementSnapshot> CreateElementSnapshot()
{
    return std::make_unique<TElementSnapshot>();
}

namespace {

void NoteVoiceIndexChanged(int index)
{
    // Indices outside the voice list are ignored.
    if (index >= 0 && index < VoiceList().Count())
        NoteVoiceChanged(VoiceList()[index]);
}

// The voices an entry names: those its edit changes, when it is recorded,
// and those it gives back, when it is applied. What keeps a voice's bytes
// (the rescue image, the per-voice sums) writes them again.
void NoteEntryVoicesChanged(const TBufferEntry& entry)
{
    // Layout-item entries name no voice and note none.
    switch (entry.Kind) {
    case BufferElements:
        for (const auto& s : entry.Snapshots)
            NoteVoiceIndexChanged(s->VoiceIndex);
        break;
    case BufferBars:
        for (const auto& copy : entry.Bars)
            NoteVoiceIndexChanged(copy->VoiceIndex);
        break;
    case BufferVoice:
        for (const auto& copy : entry.Voices)
            NoteVoiceIndexChanged(copy->Header.OwnIndex);
        break;
    case BufferWholeWork:
        NoteAllVoicesChanged(ActiveWork());
        break;
    default:
        break;
    }
}

} // namespace

namespace {

// An entry with what every entry records: caption, view, cursor and
// selection.
std::unique_ptr<TBufferEntry> BeginEntry(const std::string& caption, int kind, TBufferList& target, int32_t callerValue)
{
    // Only recording onto the undo list calls NoteUndoableEdit.
    if (&target == &UndoList())
        NoteUndoableEdit();
    auto entry = std::make_unique<TBufferEntry>();
    entry->Caption = CutText(caption, MaxBufferCaptionLength);
    TakeShownView(*entry);
    entry->CallerValue = callerValue;
    // A halved voice copy is stored as a plain voice entry; only the way its copy is taken
    // differs.
    entry->Kind = kind == BufferVoiceHalved ? BufferVoice : kind;
    entry->SelectedIds = SelectedIdsNow();
    // CanPasteAsReference accepts an entry only under the generation it was made in.
    entry->Generation = WorkGeneration();
    return entry;
}

void AddRecordedEntry(std::unique_ptr<TBufferEntry> entry, TBufferList& target)
{
    // A new undo entry empties the redo list.
    if (&target == &UndoList())
        RedoList().Clear();
    target.Add(std::move(entry));
    // Trimmed after adding, so at most UndoMax entries remain, with the oldest dropped.
    TrimToUndoMax(target);
    UpdateUndoRedoActions();
}

} // namespace

void RecordBufferEntry(const std::string& caption, int kind, int count, int voice, int bar, int element,
    const TBufferSource& source, TBufferList& target, int32_t callerValue)
{
    std::unique_ptr<TBufferEntry> entry = BeginEntry(caption, kind, target, callerValue);
    switch (kind) {
    case BufferElements:
        RecordElements(*entry, count, voice, bar, element, source);
        break;
    case BufferBars:
        RecordBars(*entry, count, voice, bar, source);
        break;
    case BufferVoice:
    case BufferVoiceHalved:
        RecordVoice(*entry, source, kind == BufferVoiceHalved);
        break;
    case BufferWholeWork:
        WriteWholeWork(entry->Stream);
        break;
    case BufferLayoutItems:
        CaptureLayoutItems(*entry, Cursor.CurrentLayout);
        break;
    default:
        break;
    }
    if (&target == &UndoList()) {
        NoteEntryVoicesChanged(*entry);
        // Element and bar entries also mark the voice at the given place as changed, besides the
        // voices their copies name.
        if (kind == BufferElements || kind == BufferBars)
            NoteVoiceIndexChanged(voice);
    }
    AddRecordedEntry(std::move(entry), target);
}

void RecordGivenUpWork(const std::string& caption, TBufferList& target, int32_t callerValue)
{
    std::unique_ptr<TBufferEntry> entry = BeginEntry(caption, BufferWholeWork, target, callerValue);
    // A cursor with any negative index records no cursor element.
    if (Cursor.Stiak < 0 || Cursor.Taak < 0 || Cursor.Elak < 0)
        entry->CursorElementId = 0;
    // The work's voices, layouts and concept definition move into the entry, and the active work
    // is left without them.
    entry->Work = TakeWorkContent(ActiveWork());
    AddRecordedEntry(std::move(entry), target);
}

void RecordAppendingVoicesEntry(const std::string& caption, TBufferList& target, int32_t callerValue)
{
    std::unique_ptr<TBufferEntry> entry = BeginEntry(caption, BufferVoice, target, callerValue);
    // Voices from the current count on are the ones the edit will append; undoing removes them.
    entry->AppendedFrom = VoiceList().Count();
    entry->Head = CaptureWorkHead(ActiveWork());
    AddRecordedEntry(std::move(entry), target);
}

void CommitRecordedEntry(TBufferList& aside)
{
    if (aside.Empty())
        return;
    NoteUndoableEdit();
    RedoList().Clear();
    // The newest entry of the aside list moves to the undo list, with the same redo clearing and
    // trimming as AddRecordedEntry.
    UndoList().Add(aside.Extract(aside.Count() - 1));
    TrimToUndoMax(UndoList());
    UpdateUndoRedoActions();
}

void AddVoiceToEntry(TBufferEntry& entry, int voice)
{
    // Works only on a voice entry and only for a voice in the list.
    if (entry.Kind != BufferVoice || voice < 0 || voice >= VoiceList().Count())
        return;
    // A voice already in the entry keeps its first, earlier copy.
    for (const auto& copy : entry.Voices)
        if (copy->Header.OwnIndex == voice)
            return;
    entry.Voices.Add(CopyVoiceForBuffer(VoiceList()[voice], voice, false));
    NoteVoiceIndexChanged(voice);
}

void SaveReverseSnapshot(TBufferList& target, const TBufferEntry& entry)
{
    std::unique_ptr<TBufferEntry> reverse = NewEntryLike(entry);
    switch (entry.Kind) {
    case BufferElements: {
        for (const auto& s : entry.Snapshots) {
            // The element the undo will overwrite: the one with the id, else
            // whatever stands at the recorded place.
            const TLocation at = FirstPlaceOfId(s->Element.Id)
                                     .value_or(TLocation { s->VoiceIndex, s->BarIndex, s->ElementIndex });
            TScoreElement* e = GetElement(at.Voice, at.Bar, at.Index);
            if (e == DummyElement)
                continue;
            auto snapshot
                = MakeSnapshot(s->VoiceIndex, s->BarIndex, s->ElementIndex, GetBar(at.Voice, at.Bar), e);
            // The reverse keeps the text recorded in the entry rather than the text the element
            // shows now.
            snapshot->Text = s->Text;
            reverse->Snapshots.Add(std::move(snapshot));
        }
        break;
    }
    case BufferBars:
        // Each bar copy is matched with the bar now at the same place. A place outside the work
        // yields EmptyBar, whose copy is what gets recorded.
        for (const auto& copy : entry.Bars)
            reverse->Bars.Add(
                CopyBarForBuffer(GetBar(copy->VoiceIndex, copy->BarIndex), copy->VoiceIndex, copy->BarIndex));
        break;
    case BufferVoice:
        for (const auto& copy : entry.Voices) {
            const int index = copy->Header.OwnIndex;
            if (index < VoiceList().Count())
                reverse->Voices.Add(CopyVoiceForBuffer(VoiceList()[index], index, false));
        }
        // An appending entry also records the voices now at or beyond AppendedFrom, together with
        // the current head, so that redo can append them again.
        if (entry.AppendedFrom >= 0) {
            reverse->AppendedFrom = entry.AppendedFrom;
            for (int v = entry.AppendedFrom; v < VoiceList().Count(); ++v)
                reverse->AppendedVoices.Add(CopyVoiceForBuffer(VoiceList()[v], v, false));
            reverse->Head = CaptureWorkHead(ActiveWork());
        }
        break;
    case BufferWholeWork:
        // The view the entry recorded is one of the work it gives back,
        // whose layouts may be others (a new work has none, a layout
        // deleted is there again): the work that goes keeps the view it
        // is shown in.
        TakeShownView(*reverse);
        // What is moved back goes in place of the work: it moves out too.
        if (entry.Work)
            reverse->Work = TakeWorkContent(ActiveWork());
        else
            WriteWholeWork(reverse->Stream);
        break;
    case BufferLayoutItems:
        CaptureLayoutItems(*reverse, entry.LayoutIndex);
        break;
    default:
        break;
    }
    // Trimmed like any new entry, and the list's menu caption shows the step's caption.
    target.Add(std::move(reverse));
    TrimToUndoMax(target);
    ShowNewestCaption(target, entry.Caption);
}

void ApplyUndoEntry(TBufferEntry& entry)
{
    NoteUndoableEdit();
    NoteEntryVoicesChanged(entry);
    // View, staff and layout come back first, then the content, and last the selection and cursor,
    // found by id.
    MainWindowHooks().SetViewPositions(entry.ViewPositions[0], entry.ViewPositions[1]);
    Cursor.Syzeizeiger = entry.Staff;
    Cursor.CurrentLayout = entry.Layout;
    switch (entry.Kind) {
    case BufferElements:
        RestoreElements(entry);
        break;
    case BufferBars:
        for (const auto& copy : entry.Bars)
            RestoreBar(*copy);
        break;
    case BufferVoice:
        for (const auto& copy : entry.Voices)
            RestoreVoice(*copy);
        if (entry.AppendedFrom >= 0)
            RestoreAppendedVoices(entry);
        break;
    case BufferWholeWork:
        // An entry holding a moved-out work puts that work back; an entry holding a stream loads
        // it instead.
        if (entry.Work) {
            PutWorkContentBack(ActiveWork(), *entry.Work);
            // The emptied holder is freed; its content now lives in the active work.
            entry.Work.reset();
        } else {
            LoadWholeWork(entry.Stream);
        }
        break;
    case BufferLayoutItems:
        RestoreLayoutItems(entry);
        break;
    default:
        break;
    }
    RestoreSelectionAndCursor(entry);
}

void RevertNewestUndoEntry()
{
    if (UndoList().Empty())
        return;
    const int last = UndoList().Count() - 1;
    // Reverts without recording a reverse entry, so this step cannot be redone.
    ApplyUndoEntry(*UndoList()[last]);
    FreeBufferEntry(UndoList(), last, true);
    UpdateUndoRedoActions();
}

namespace {

void StepBack(TBufferList& from, TBufferList& to, bool resetTabs)
{
    if (from.Empty())
        return;
    const int last = from.Count() - 1;
    TBufferEntry& entry = *from[last];
    // The reverse entry must be taken before applying, while the work still holds the state that
    // the step overwrites.
    SaveReverseSnapshot(to, entry);
    ApplyUndoEntry(entry);
    // Only Undo resets the layout tabs, and only after kinds that can change layouts; the start is
    // clamped to 0..15.
    if (resetTabs && (entry.Kind == BufferWholeWork || entry.Kind == BufferLayoutItems))
        MainWindowHooks().SetLayoutTabStart(std::clamp<int>(WorkHeader().SettingsValue1, 0, 15));
    // The applied entry is removed; its reverse now lies on the other list.
    FreeBufferEntry(from, last, true);
    UpdateUndoRedoActions();
}

} // namespace

void Undo()
{
    StepBack(UndoList(), RedoList(), true);
}

void Redo()
{
    StepBack(RedoList(), UndoList(), false);
}

void FreeBufferEntry(TBufferList& list, int index, [[maybe_unused]] bool freeIdList)
{
    // Indices outside the list are ignored.
    if (index >= 0 && index < list.Count())
        list.Delete(index);
}

void ClearBufferList(TBufferList& list, [[maybe_unused]] bool freeIdLists)
{
    list.Clear();
    UpdateUndoRedoActions();
}

void UpdateUndoRedoActions()
{
    // While NoUpdate is set, both captions are left as they are.
    if (Modes.NoUpdate)
        return;
    const TBufferList& undo = UndoList();
    const TBufferList& redo = RedoList();
    TMainWindowHooks& hooks = MainWindowHooks();
    if (undo.Empty())
        hooks.SetUndoAction(UndoCaption, false);
    else
        hooks.SetUndoAction(UndoCaption + std::string(": ") + undo[undo.Count() - 1]->Caption, true);
    if (redo.Empty())
        hooks.SetRedoAction(RedoCaption, false);
    else
        hooks.SetRedoAction(RedoCaption + std::string(": ") + redo[redo.Count() - 1]->Caption, true);
}

namespace {
uint32_t g_workGeneration = 1;
} // namespace

uint32_t WorkGeneration()
{
    return g_workGeneration;
}

void RaiseWorkGeneration()
{
    ++g_workGeneration;
}

bool CanPasteAsReference(const TBufferEntry& entry)
{
    // An entry from another work generation never pastes as a reference.
    if (entry.Generation != g_workGeneration)
        return false;
    // Every element the entry holds, whether in a snapshot, a bar copy or a voice copy, must still
    // be found by id in the work.
    int v = 0, b = 0, i = 0;
    const auto found = [&](const TScoreElement* e) { return FindElementById(e->Id, v, b, i); };
    for (const auto& s : entry.Snapshots)
        if (!found(&s->Element))
            return false;
    const auto barFound = [&](const TBar* bar) {
        return std::all_of(bar->Elements.begin(), bar->Elements.end(),
            [&](const TElementPtr& e) { return found(e.get()); });
    };
    for (const auto& bar : entry.Bars)
        if (!barFound(bar.get()))
            return false;
    for (const auto& voice : entry.Voices)
        for (const auto& bar : voice->Bars)
            if (!barFound(bar.get()))
                return false;
    return true;
}

std::unique_ptr<TBufferEntry> CopyBufferEntry(const TBufferEntry& entry)
{
    auto copy = std::make_unique<TBufferEntry>();
    copy->Caption = entry.Caption;
    copy->ItemCount = entry.ItemCount;
    copy->LayoutIndex = entry.LayoutIndex;
    copy->CallerValue = entry.CallerValue;
    copy->CursorElementId = entry.CursorElementId;
    copy->ViewPositions = entry.ViewPositions;
    copy->Staff = entry.Staff;
    copy->Layout = entry.Layout;
    copy->Kind = entry.Kind;
    copy->SelectedIds = entry.SelectedIds;
    copy->Generation = entry.Generation;
    for (const auto& s : entry.Snapshots)
        copy->Snapshots.Add(std::make_unique<TElementSnapshot>(*s));
    // Bar copies keep their own voice and bar indices; CopyBarForBuffer relinks their directives
    // to the new elements.
    for (const auto& bar : entry.Bars)
        copy->Bars.Add(CopyBarForBuffer(bar.get(), bar->VoiceIndex, bar->BarIndex));
    for (const auto& voice : entry.Voices) {
        std::unique_ptr<TVoice> v = CreateVoice();
        v->Header = voice->Header;
        v->Offsets = voice->Offsets;
        v->Verses = voice->Verses;
        for (const auto& bar : voice->Bars)
            v->Bars.Add(CopyBarForBuffer(bar.get(), bar->VoiceIndex, bar->BarIndex));
        copy->Voices.Add(std::move(v));
    }
    return copy;
}

bool EntryHasContent(const TBufferEntry& entry)
{
    switch (entry.Kind) {
    case BufferElements:
        return !entry.Snapshots.Empty();
    case BufferBars:
        return !entry.Bars.Empty();
    case BufferVoice:
        // A voice entry has content only when its first voice copy holds bars.
        return !entry.Voices.Empty() && !entry.Voices[0]->Bars.Empty();
    default:
        return false;
    }
}

void WriteBufferList(const TBufferList& list, TMemoryStream& s)
{
    // The kind of the first entry decides: outside the known range, the whole list is written as
    // empty.
    if (list.Empty() || list[0]->Kind < BufferElements || list[0]->Kind > BufferLayoutItems) {
        WriteWord(s, 0);
        return;
    }
    const int count = StoredCount(static_cast<size_t>(list.Count()));
    WriteWord(s, static_cast<uint16_t>(count));
    for (int n = 0; n < count; ++n) {
        const TBufferEntry* entry = list[n];
        // Every entry stores its kind and caption, but only element and bar entries store their
        // content; other kinds come back with the caption alone.
        WriteWord(s, static_cast<uint16_t>(entry->Kind));
        WriteCountedText(s, CutText(entry->Caption, MaxBufferCaptionLength));
        if (entry->Kind == BufferElements) {
            const int snapshots = StoredCount(static_cast<size_t>(entry->Snapshots.Count()));
            WriteWord(s, static_cast<uint16_t>(snapshots));
            for (int k = 0; k < snapshots; ++k)
                WriteSnapshot(s, *entry->Snapshots[k]);
        } else if (entry->Kind == BufferBars) {
            const int bars = StoredCount(static_cast<size_t>(entry->Bars.Count()));
            WriteWord(s, static_cast<uint16_t>(bars));
            for (int k = 0; k < bars; ++k)
                WriteBarCopy(s, *entry->Bars[k]);
        }
    }
}

void ReadBufferList(TBufferList& list, TMemoryStream& s)
{
    // Entries are gathered in a local vector and added only after all have been read, so a read
    // error partway through leaves the list unchanged.
    std::vector<std::unique_ptr<TBufferEntry>> read;
    for (int n = ReadWord(s); n > 0; --n) {
        auto entry = std::make_unique<TBufferEntry>();
        entry->Kind = ReadWord(s);
        // The caption is cut to the same limit that WriteBufferList applies.
        entry->Caption = CutText(ReadCountedText(s), MaxBufferCaptionLength);
        if (entry->Kind == BufferElements) {
            for (int k = ReadWord(s); k > 0; --k)
                entry->Snapshots.Add(ReadSnapshot(s));
        } else if (entry->Kind == BufferBars) {
            for (int k = ReadWord(s); k > 0; --k)
                entry->Bars.Add(ReadBarCopy(s));
        }
        read.push_back(std::move(entry));
    }
    for (auto& entry : read)
        list.Add(std::move(entry));
}

} // namespace mvd
