/*
 * Edits a format set's option codes as a byte string. FormatCodesOf reads the codes up to the
 * set's zero byte. CheckFormatOption and UncheckFormatOption change that string by catalogue
 * index, and WriteFormatCodes puts it back with a new terminator. Checking first removes one copy
 * of each code the option excludes, as FormatOptionsExclude decides over the whole catalogue. It
 * then appends the option's code only when it is absent and fewer than MaxFormatCodes codes stand,
 * compacting duplicates first when the string is full.
 */
#include "FormatCodes.h"

#include "FormatOptions.h"

#include <algorithm>

namespace mvd {

namespace {

const TFormatOption* OptionAt(int catalogueIndex)
{
    // Catalogue indices count from 1, so index 1 is element 0; 0, negatives and anything past
    // FormatOptionCount give nullptr.
    if (catalogueIndex < 1 || catalogueIndex > FormatOptionCount)
        return nullptr;
    return &FormatOptionCatalogue()[static_cast<size_t>(catalogueIndex - 1)];
}

void RemoveFirst(std::string& codes, int code)
{
    const size_t at = codes.find(static_cast<char>(code));
    if (at != std::string::npos)
        codes.erase(at, 1);
}

void DropDuplicates(std::string& codes)
{
    std::string kept;
    for (char c : codes)
        if (kept.find(c) == std::string::npos)
            kept += c;
    codes = kept;
}

} // namespace

std::string FormatCodesOf(const TFormatSet& set)
{
    std::string codes;
    for (int i = 0; i < MaxFormatCodes && set.Stored[static_cast<size_t>(i)] != 0; ++i)
        codes += static_cast<char>(set.Stored[static_cast<size_t>(i)]);
    return codes;
}

bool CodesContain(const std::string& codes, int code)
{
    return code > 0 && code <= 255 && codes.find(static_cast<char>(code)) != std::string::npos;
}

void CheckFormatOption(std::string& codes, int catalogueIndex)
{
    const TFormatOption* option = OptionAt(catalogueIndex);
    if (!option || option->Code == 0)
        return;
    for (const TFormatOption& other : FormatOptionCatalogue())
        if (FormatOptionsExclude(*option, other))
            RemoveFirst(codes, other.Code);
    if (CodesContain(codes, option->Code))
        return;
    // Only a full string is compacted. For example, 51 codes with two bytes doubled shrink to 49,
    // which leaves room; 51 distinct codes stay full and the code is not added.
    if (static_cast<int>(codes.size()) >= MaxFormatCodes)
        DropDuplicates(codes);
    if (static_cast<int>(codes.size()) < MaxFormatCodes)
        codes += static_cast<char>(option->Code);
}

void UncheckFormatOption(std::string& codes, int catalogueIndex)
{
    const TFormatOption* option = OptionAt(catalogueIndex);
    if (option && option->Code != 0)
        RemoveFirst(codes, option->Code);
}

void WriteFormatCodes(TFormatSet& set, const std::string& codes)
{
    const size_t n = std::min<size_t>(codes.size(), MaxFormatCodes);
    std::copy_n(codes.begin(), n, set.Stored.begin());
    set.Stored[n] = 0;
}

} // namespace mvd
