// A layout's item list through a stream: the same form serves work files,
// layout templates and whole-layout undo entries. Freeing items and their
// payloads.
#pragma once

#include "LayoutItem.h"
#include "MemoryStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

// An item kind the reader does not know: its payload length is unknown, so
// the rest of the list cannot be read.
class ELayoutItemsError : public EReadError {
public:
    explicit ELayoutItemsError(int kind);
    const char* what() const noexcept override { return m_message.c_str(); }
    int Kind() const { return m_kind; }

private:
    int m_kind;
    std::string m_message;
};

// Largest document a rich-text block can store (its size field is 16 bits).
constexpr size_t MaxRichTextDocumentSize = 0xFFFF;

// Gives the block its document; refuses (false, block unchanged) a document
// that the stored form cannot hold.
bool SetRichTextDocument(TTextBlockPlacement& block, std::vector<uint8_t> document);

// Every item as a kind word and its payload; the caller writes the count.
// The reduced form (change detection) leaves out what showing the layout
// computes: staves hidden as empty, natural widths, joinable bars.
void WriteLayoutItems(TMemoryStream& s, const TLayoutItemList& list, bool reducedForm = false);
// One item as the list writes it.
void WriteLayoutItem(TMemoryStream& s, TLayoutItem& item, bool reducedForm = false);
// Reads count items of a stream of the given work-file version and appends
// them; pageBreakCounter receives the number of page breaks read. Throws
// EReadError on a short stream and ELayoutItemsError (after one message) on
// an unknown kind; the items read before stay in the list.
int ReadLayoutItems(
    TMemoryStream& s, int count, TLayoutItemList& list, int version, uint16_t& pageBreakCounter);

// The payload of one item of the kind (the kind word already read).
// Unknown kinds throw ELayoutItemsError after their message.
std::unique_ptr<TLayoutItem> ReadLayoutItemOfKind(TMemoryStream& s, int kind, int version);

// The long form carries the 16-bit value and four zero bytes; the short form
// of streams up to version 13 has neither.
void WriteBarEntry(TMemoryStream& s, const TBarEntry& entry);
void ReadBarEntry(TMemoryStream& s, TBarEntry& entry, int version);

// Frees what the item at the index owns; the item itself stays.
void FreeLayoutItem(TLayoutItemList& list, int index);
// Frees every item and empties the list; nullptr is ignored.
void ClearLayoutItems(TLayoutItemList* list);

} // namespace mvd
