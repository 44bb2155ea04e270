// The settings file: the INI class that keeps what it does not read, and the
// typed settings record driven by its one table.
#include "MemIniFile.h"
#include "Settings.h"

#include "ProcessState.h"
#include "ViewColours.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include <unistd.h>

namespace mvd {
namespace {

// Lookups match section and key names whatever their letter case, and values lose the spaces
// around them, so " Keyboard 1 " reads as "Keyboard 1". Writing through another spelling changes
// the line that is already there. Text() writes every line end as "\n" even though the input used
// "\r\n".
TEST(MemIniFileTest, SectionsAndKeysCompareWithoutCase)
{
    TMemIniFile ini;
    ini.SetText("[START]\r\nOption=1\r\n[MIDI]\r\nINDevice = Keyboard 1 \r\n");
    EXPECT_EQ(ini.ReadInteger("Start", "option", 2), 1);
    EXPECT_EQ(ini.ReadString("midi", "InDevice", ""), "Keyboard 1");
    ini.WriteString("Midi", "InDevice", "Piano");
    ini.WriteInteger("start", "OPTION", 0);
    // The spelling already in the file stays; no second key appears.
    EXPECT_EQ(ini.Text(), "[START]\nOption=0\n[MIDI]\nINDevice=Piano\n");
}

TEST(MemIniFileTest, UnknownKeysCommentsAndOrderSurvive)
{
    TMemIniFile ini;
    // The input holds comments, blank lines and a key and a section the settings code never reads;
    // all of them have to come out of Text() unchanged.
    ini.SetText("; Kopf\n[Start]\nfremd=x\n\n# notiz\nOption=2\n\n[Eigenes]\na=b\n");
    ini.WriteInteger("Start", "Autosave", 5);
    ini.WriteString("Neu", "k", "v");
    // The new key goes after the last key line of its section and before the blank line in front
    // of the next section: "Autosave=5" follows "Option=2". A section that did not exist yet is
    // added at the very end.
    EXPECT_EQ(ini.Text(),
        "; Kopf\n[Start]\nfremd=x\n\n# notiz\nOption=2\nAutosave=5\n\n[Eigenes]\na=b\n[Neu]\nk=v\n");
}

// What counts as a damaged settings file, and what of it is kept when the
// damage is dropped.
TEST(MemIniFileTest, DamageIsRecognisedAndDropped)
{
    // Each pair is an input text and what Damaged() must say about it. Comments, "\r\n" line ends,
    // blank lines, an empty section and a leading byte-order mark are all accepted. The damaged
    // inputs are a last line without a line end, a key before any section, a control byte, an
    // embedded zero byte, a file with no section at all, and an empty text.
    const std::pair<std::string, bool> cases[] = {
        { "; Kopf\n[Start]\r\nOption=1\r\n\n# notiz\n[Leer]\n", false },
        { "\xEF\xBB\xBF[Start]\nOption=1\n", false },
        { "[Start]\nOption=1\nAuto", true }, // cut in a line
        { "Option=1\n[Start]\n", true }, // a key before any section
        { "[Start]\nOption=1\x01\n", true },
        { std::string("[Start]\nOption=1\0\n", 18), true },
        { "; nur ein Kommentar\n", true },
        { "", true },
    };
    // The text goes into the failure message, so a failing case shows which input it was.
    for (const auto& [text, damaged] : cases) {
        TMemIniFile ini;
        ini.SetText(text);
        EXPECT_EQ(ini.Damaged(), damaged) << text;
    }
    TMemIniFile ini;
    // This single text carries several kinds of damage at once, so DropDamagedLines has to deal
    // with each of them in one pass.
    ini.SetText("Option=1\n[Start]\nAutosave=7\x01\nM\xFCll\n; gut\n[FILE]\nKAT=k.orv\nAuto");
    ini.DropDamagedLines();
    EXPECT_FALSE(ini.Damaged());
    // From the expected text: the key before the first section, the line without "=" and the
    // unfinished last line "Auto" are gone. The control byte is cut out of "Autosave=7" and that
    // line stays. Comments and the sections in between are kept in their order.
    EXPECT_EQ(ini.Text(), "[Start]\nAutosave=7\n; gut\n[FILE]\nKAT=k.orv\n");
    TMemIniFile again;
    // Reading the cleaned text again must not report damage, so one call to DropDamagedLines is
    // enough.
    again.SetText(ini.Text());
    EXPECT_FALSE(again.Damaged());

    // A folder in the file's place cannot be read; an absent file reads as
    // an empty one.
    const auto folder = std::filesystem::temp_directory_path() / ("mvd-ini-" + std::to_string(::getpid()));
    // A directory is created under the file's name, so the constructor finds something at the path
    // that cannot be read as a file.
    std::filesystem::create_directories(folder / "melvard.ini");
    EXPECT_TRUE(TMemIniFile((folder / "melvard.ini").string()).ReadFailed());
    EXPECT_FALSE(TMemIniFile((folder / "fehlt.ini").string()).ReadFailed());
    std::filesystem::remove_all(folder);
}

TEST(MemIniFileTest, Windows1252InputIsReadAsSuch)
{
    TMemIniFile ini;
    // The path holds a single high byte that is not valid UTF-8.
    ini.SetText("[FILE]\nWERKDATEI=/home/u/M\xE4rsche/lied.mvd\n");
    // On reading, the byte comes back as a two-byte UTF-8 sequence. Text() gives the same
    // converted form, so a later write stores UTF-8.
    EXPECT_EQ(ini.ReadString("FILE", "WERKDATEI", ""), "/home/u/M\xC3\xA4rsche/lied.mvd");
    EXPECT_NE(ini.Text().find("M\xC3\xA4rsche"), std::string::npos);
}

// Found by fuzzing: a line of carriage returns lost one at every write, and
// byte-order marks behind a zero byte or a first mark were read as text once
// and then not.
TEST(MemIniFileTest, WhatWasWrittenReadsBackTheSame)
{
    static const char carriageReturns[] = ";\n\r\r\r\n[S]\nk=v\r\r\n";
    static const char oddLines[] = "a=b\n[x]y]\n\x01\0\0=\x05\n =\n[ S ]\n;k=v\n";
    static const char zeroBeforeMark[] = "\0\xEF\xBB\xBFToolz4=0\nco";
    static const char twoMarks[] = "\xEF\xBB\xBF\xEF\xBB\xBF";
    static const char markInLine[] = " \xEF\xBB\xBF   ; In;s=0\n#c";
    // Each string is built from its array with an explicit length (sizeof minus the terminator),
    // so embedded zero bytes stay part of the input and do not end it.
    const std::string inputs[] = {
        std::string(carriageReturns, sizeof carriageReturns - 1),
        std::string(oddLines, sizeof oddLines - 1),
        std::string(zeroBeforeMark, sizeof zeroBeforeMark - 1),
        std::string(twoMarks, sizeof twoMarks - 1),
        std::string(markInLine, sizeof markInLine - 1),
    };
    // Only stability is checked here. The first pass may change the input, but text the class has
    // produced must read back and come out again byte for byte.
    for (const std::string& input : inputs) {
        TMemIniFile first;
        first.SetText(input);
        TMemIniFile second;
        second.SetText(first.Text());
        EXPECT_EQ(second.Text(), first.Text());
    }
}

TEST(MemIniFileTest, IntegersFallBackToTheDefault)
{
    TMemIniFile ini;
    // Key "c" does not fit in 32 bits. "$1F" uses the hex prefix and gives 31. "12kg" has trailing
    // letters. "d" is empty. Key "h" appears twice, and the first value, 1, is the one read.
    ini.SetText("[S]\na=12\nb=abc\nc=99999999999\nd=\ne=-7\nf=$1F\ng=12kg\nh=1\nh=2\n");
    const std::pair<const char*, int32_t> cases[] = {
        { "a", 12 },
        { "b", 42 },
        { "c", 42 },
        { "d", 42 },
        { "e", -7 },
        { "f", 31 },
        { "g", 42 },
        { "h", 1 },
        { "missing", 42 },
    };
    // Every key is read with 42 as the default, so a 42 in the table marks a value that was
    // rejected.
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(ini.ReadInteger("S", key, 42), expected) << key;
}

TEST(MemIniFileTest, UpdateFileReplacesTheFileWhole)
{
    const auto folder = std::filesystem::temp_directory_path() / ("mvd-ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "melvard.ini").string();
    {
        // The inner block closes the ofstream, so the file is flushed and closed before
        // TMemIniFile reads it.
        std::ofstream f(path);
        f << "[Start]\r\nOption=1\r\n";
    }
    TMemIniFile ini(path);
    ini.WriteInteger("Start", "Option", 0);
    ASSERT_TRUE(ini.UpdateFile());
    // The file was written with "\r\n" and comes back with "\n" line ends and the new value, so
    // UpdateFile wrote all of Text() and did not patch the file in place.
    EXPECT_EQ(TMemIniFile(path).Text(), "[Start]\nOption=0\n");
    // Exactly one entry in the folder means the file was replaced without leaving a second file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no temporary left
    std::filesystem::remove_all(folder);
}

TEST(SettingsTest, EveryKeyTakesItsDefaultWhenMissingOrInvalid)
{
    TMemIniFile empty;
    TMemIniFile invalid;
    std::string text;
    // The pointer is taken from the global Settings only to learn the field's type. String fields
    // are skipped because any text is a valid string, so "kein" can only be invalid for number and
    // flag fields.
    for (const TSettingDef& def : SettingsTable())
        if (!std::holds_alternative<std::string*>(TSettingRef(def.Field(Settings))))
            text += std::string("[") + def.Section + "]\n" + def.Key + "=kein\n";
    invalid.SetText(text);
    // The file without the key and the file with a value that cannot be used must both end in the
    // same defaults.
    for (const TMemIniFile* ini : { &empty, &invalid }) {
        TSettings read;
        // 77 is not Option's default, so reading 2 afterwards proves that ReadSettings sets the
        // field even when the key is missing.
        read.Option = 77; // every field is overwritten
        ReadSettings(*ini, read);
        EXPECT_EQ(read.Option, 2);
        // A settings file that lost the key never turns the crash copy off.
        EXPECT_EQ(read.Autosave, 5);
        EXPECT_TRUE(read.Filebackup);
        EXPECT_FALSE(read.Klavier);
        EXPECT_EQ(read.DefaultTabCodeSchwyz, 18);
        EXPECT_EQ(read.DefaultAkkPosClub, -20);
        EXPECT_EQ(read.DefaultTabUmfang, 255);
        EXPECT_EQ(read.OnlinePosY, 2000);
        EXPECT_TRUE(read.UmbruchPausentakte);
        EXPECT_EQ(read.UndoMax, 50);
        EXPECT_EQ(read.Fonts[12], "Arial;10");
        EXPECT_EQ(read.Notenfont, "Orvillo");
        EXPECT_EQ(read.Source, "EGAL");
        EXPECT_EQ(read.Colours[11], 0);
    }
}

// Every field set to a value that is no default must come back unchanged
// through a write and a read, under the spelling written back.
TEST(SettingsTest, AFileWithEveryKeyNonDefaultRoundTrips)
{
    TSettings s;
    // n counts only the rows that get written, because skipped rows leave the loop before ++n. The
    // unbounded fields therefore get distinct values from 3 up.
    int n = 3;
    for (const TSettingDef& def : SettingsTable()) {
        // Only rows written back Always or NotNegative are expected to survive a write and a read;
        // other rows are left at their defaults.
        if (def.Write != TWriteBack::Always && def.Write != TWriteBack::NotNegative)
            continue;
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                if constexpr (std::is_same_v<T, std::string>)
                    *field = "Wert " + std::to_string(n);
                else if constexpr (std::is_same_v<T, bool>)
                    *field = !*field;
                else if (def.Min != INT32_MIN || def.Max != INT32_MAX)
                    *field = static_cast<T>(def.IntDefault == def.Min ? def.Min + 1 : def.Min);
                else
                    *field = static_cast<T>(n);
            },
            def.Field(s));
        ++n;
    }
    // Toolbar placements get their own values because the loop at 213 skips the "Toolbar" keys;
    // they are checked at 226 instead.
    for (size_t i = 0; i < s.Toolbars.size(); ++i)
        s.ToolbarPlacements[i] = { int32_t(10 + i), int32_t(20 + i) };
    TMemIniFile ini;
    // The path given here is stored as Werkdatei and checked at 230.
    WriteSettings(ini, s, "/home/u/lied.mvd");
    TMemIniFile again;
    again.SetText(ini.Text());
    // A fresh TSettings makes sure any key that did not survive shows up as a default that differs
    // from s.
    TSettings back;
    ReadSettings(again, back);
    for (const TSettingDef& def : SettingsTable()) {
        if (def.Write != TWriteBack::Always && def.Write != TWriteBack::NotNegative)
            continue;
        if (def.Key.rfind("Toolbar", 0) == 0)
            continue;
        // Matching variant indices make sure the std::get<T*> on s at 222 finds the same type as
        // the field read back.
        EXPECT_EQ(def.Field(back).index(), def.Field(s).index());
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                EXPECT_EQ(*field, *std::get<T*>(def.Field(s))) << def.Section << "/" << def.Key;
            },
            def.Field(back));
    }
    for (size_t i = 0; i < s.Toolbars.size(); ++i) {
        EXPECT_EQ(back.ToolbarPlacements[i].Left, int32_t(10 + i));
        EXPECT_EQ(back.ToolbarPlacements[i].Top, int32_t(20 + i));
    }
    EXPECT_EQ(back.Werkdatei, "/home/u/lied.mvd");
}

TEST(SettingsTest, ValuesOutOfTheirRangeTakeTheDefault)
{
    TMemIniFile ini;
    // Each key holds a value outside its row's range, except Autosave=0, which is allowed.
    ini.SetText("[Start]\nOption=3\nToolzeilen=1\nTastaturlayout=-1\nPlayZ=2\nAutosave=0\n[UNDO]\nmax=1001\n"
                "[Web]\ninfo=4\n");
    TSettings read;
    ReadSettings(ini, read);
    EXPECT_EQ(read.Option, 2);
    EXPECT_EQ(read.Toolzeilen, 2);
    EXPECT_EQ(read.Tastaturlayout, 0);
    EXPECT_EQ(read.PlayZ, 2);
    // A missing Autosave key reads as 5, but an explicit 0 inside the range is kept.
    EXPECT_EQ(read.Autosave, 0); // switched off on purpose
    EXPECT_EQ(read.UndoMax, 50);
    EXPECT_EQ(read.WebInfo, 0);
}

TEST(SettingsTest, WrittenSpellingsAndSpecialRules)
{
    TSettings s;
    // A negative Autosave is written as "autosave=0": the lower-case spelling is the one the file
    // gets, and the value cannot go below zero.
    s.Autosave = -5;
    s.Klavier = true;
    TMemIniFile ini;
    ini.SetText("[DIRECTORIES]\nsource=/opt/melvard/\n");
    // "/tmp/ANONYMUS" is passed as the work path, and the check at 262 expects no Werkdatei line
    // for it.
    WriteSettings(ini, s, "/tmp/ANONYMUS");
    const std::string text = ini.Text();
    EXPECT_NE(text.find("autosave=0\n"), std::string::npos);
    EXPECT_NE(text.find("Klavier=1\n"), std::string::npos);
    EXPECT_NE(text.find("[Umbruch]\n"), std::string::npos);
    EXPECT_NE(text.find("[Colors]\n"), std::string::npos);
    EXPECT_EQ(text.find("Werkdatei"), std::string::npos); // a reserved path is not remembered
    EXPECT_EQ(text.find("KAT="), std::string::npos);
    // Section MIDI is the MIDI components' to write.
    EXPECT_EQ(text.find("[MIDI]"), std::string::npos);
    // The existing DIRECTORIES source key survives WriteSettings untouched.
    EXPECT_NE(text.find("source=/opt/melvard/"), std::string::npos);

    TSettings read;
    ReadSettings(ini, read);
    EXPECT_EQ(read.Autosave, 0);
}

TEST(SettingsTest, ToolbarEntries)
{
    // A pair is "left,top". A single number is taken as the top with the left at 0. Empty or
    // non-numeric text gives 0,0. Spaces around the numbers are accepted.
    const std::tuple<const char*, int, int> cases[] = {
        { "10,20", 10, 20 },
        { "35", 0, 35 },
        { "", 0, 0 },
        { "a,b", 0, 0 },
        { " 4 , 5", 4, 5 },
    };
    for (const auto& [text, left, top] : cases) {
        const TToolbarPlacement p = ParseToolbarPlacement(text);
        EXPECT_EQ(p.Left, left) << text;
        EXPECT_EQ(p.Top, top) << text;
    }
}

TEST(SettingsTest, FoldersAndTheCategoryFile)
{
    TSettings s;
    s.Folders[3] = "/srv/export";
    // Folders left empty are filled from the data folder or the documents folder, and every folder
    // ends up with a trailing slash. Folder 0 comes from documents, folders 1 and 2 from data plus
    // "param/", folder 6 from data plus "webinfo/". The given Folders[3] only gains its slash.
    ResolveFolders(s, "/home/u/.local/share/melvard2/", "/home/u/Dokumente");
    EXPECT_EQ(s.Folders[0], "/home/u/Dokumente/");
    EXPECT_EQ(s.Folders[1], "/home/u/.local/share/melvard2/param/");
    EXPECT_EQ(s.Folders[2], "/home/u/.local/share/melvard2/param/");
    EXPECT_EQ(s.Folders[3], "/srv/export/");
    EXPECT_EQ(s.Folders[6], "/home/u/.local/share/melvard2/webinfo/");
    EXPECT_EQ(s.Kat, "/home/u/.local/share/melvard2/kat.orv");
    // KatFromDefault records that Kat came from the data folder and was not read from the file;
    // the written file has no KAT key, as checked at 263.
    EXPECT_TRUE(s.KatFromDefault);
    // An empty word-list key names worte.orv there, and is written back.
    EXPECT_EQ(s.Wortedatei, "/home/u/.local/share/melvard2/worte.orv");
    TMemIniFile written;
    WriteSettings(written, s, "");
    EXPECT_EQ(written.ReadString("FILE", "WORTEDATEI", ""), s.Wortedatei);

    TSettings w;
    w.Wortedatei = "/home/u/worte.dat";
    // With an explicit word-list file, the category file is placed in that file's folder
    // ("/home/u/kat.orv") and not in the data folder "/d/".
    ResolveFolders(w, "/d/", "/docs/");
    EXPECT_EQ(w.Kat, "/home/u/kat.orv");
    EXPECT_EQ(w.Wortedatei, "/home/u/worte.dat");
    TMemIniFile kept;
    WriteSettings(kept, w, "");
    // Unlike the one resolved from an empty key, an explicit word-list path is not written by
    // WriteSettings, so the read falls back to "-".
    EXPECT_EQ(kept.ReadString("FILE", "WORTEDATEI", "-"), "-");

    s.Colours[4] = 40960;
    s.LayerColours[0] = 255;
    s.Folders[6] = "/tmp/auto/";
    s.UndoMax = 300;
    // ApplySettings copies the record into the globals used elsewhere: the colour tables, the
    // autosave folder and the undo limit all take the values set just above.
    ApplySettings(s);
    EXPECT_EQ(DefaultColours[4], 40960);
    EXPECT_EQ(LayerColours[0], 255);
    EXPECT_EQ(ProgramSettings.AutosaveFolder, "/tmp/auto/");
    EXPECT_EQ(ProgramSettings.UndoMax, 300);
}

} // namespace
} // namespace mvd
