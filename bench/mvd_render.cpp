// Draws a work's whole concept line into a PNG as the score window paints
// it, with the selection and cursor marks, or one page of a layout.
//
//   mvd_render IN.mvd|IN.xml|IN.musicxml|IN.cap [--layout N | --new-layout] [--page K] [--zoom PERCENT]
//              [--guides] --png OUT.png
//
// A layout page is the paper alone as output draws it, or with --guides as
// the score window shows it; "Seiten A-B" goes to stdout. Exit codes: 0
// written, 1 IN cannot be opened, 2 usage error (also a layout or page that
// does not exist, or an empty layout), 3 the image cannot be made or
// written. No OUT is left behind on failure; IN is never changed. Runs
// without a display.
#include "ConceptRender.h"
#include "LayoutRender.h"

#include "Hooks.h"
#include "MusicFont.h"
#include "RenderOutputOptions.h"
#include "TextCodec.h"
#include "ToolInput.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr char Usage[] = "Aufruf: mvd_render EINGABE.mvd [--layout N | --new-layout] [--page K] [--zoom PROZENT]\n"
                         "                  [--guides] --png AUSGABE.png\n"
                         "  --layout N      Seite eines Layouts (ab 0) statt der Konzeptzeile\n"
                         "  --new-layout    ein neues Layout mit den Vorgaben anlegen und zeigen\n"
                         "  --page K        Seitennummer wie auf dem Seitenknopf (sonst die erste)\n"
                         "  --zoom PROZENT  Vergr\xC3\xB6\xC3\x9F"
                         "erung 20 bis 700 (sonst die des Werks oder Layouts)\n"
                         "  --guides        wie im Notenfenster: Papier, Hilfslinien und Marken\n";

bool ReadNumber(const std::string& value, long& number)
{
    char* end = nullptr;
    number = std::strtol(value.c_str(), &end, 10);
    return !value.empty() && *end == '\0';
}

int UsageError(const std::string& detail)
{
    std::fprintf(stderr, "%s\n%s", detail.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (mvd::HasRenderOutputOption(argc, argv))
        return mvd::RunRenderOutput(argc, argv);
    std::string in;
    std::string out;
    int zoom = 0;
    mvd::TLayoutRenderRequest layout;
    bool layoutGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--new-layout") {
            layout.NewLayout = true;
        } else if (arg == "--guides") {
            layout.Guides = true;
        } else if (arg == "--zoom" || arg == "--png" || arg == "--layout" || arg == "--page") {
            if (i + 1 >= argc)
                return UsageError("Wert fehlt nach " + arg);
            const std::string value = argv[++i];
            if (arg == "--png") {
                out = value;
                continue;
            }
            long number = 0;
            if (!ReadNumber(value, number)) {
                if (arg == "--zoom")
                    return UsageError("Ung\xC3\xBCltige Vergr\xC3\xB6\xC3\x9F"
                                      "erung: "
                        + value);
                return UsageError("Ung\xC3\xBCltige Zahl nach " + arg + ": " + value);
            }
            if (arg == "--zoom") {
                zoom = static_cast<int>(number < 20 ? 20 : (number > 700 ? 700 : number));
            } else if (arg == "--layout") {
                layoutGiven = true;
                layout.Layout = static_cast<int>(number < -1 ? -1 : (number > 65535 ? 65535 : number));
            } else {
                layout.PageGiven = true;
                layout.Page = static_cast<int>(number < -1 ? -1 : (number > 1000000 ? 1000000 : number));
            }
        } else if (arg.starts_with("--")) {
            return UsageError("Unbekannte Option: " + arg);
        } else if (in.empty()) {
            in = arg;
        } else {
            return UsageError("Mehr als eine Eingabedatei: " + arg);
        }
    }
    if (in.empty())
        return UsageError("Eingabedatei fehlt.");
    if (out.empty())
        return UsageError("Ausgabedatei fehlt (--png).");
    if (layoutGiven && layout.NewLayout)
        return UsageError("--layout und --new-layout schlie\xC3\x9F" "en einander aus.");
    const bool pageView = layoutGiven || layout.NewLayout;
    if (!pageView && (layout.PageGiven || layout.Guides))
        return UsageError("--page und --guides gelten nur mit --layout oder --new-layout.");

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    mvd::RegisterMusicFont();

    mvd::SetToolColours();
    std::string message;
    mvd::MainWindowHooks().ShowMessage = [&message](const std::string& text) {
        if (message.empty())
            message = text;
    };
    mvd::MainWindowHooks().ShowWarning = mvd::MainWindowHooks().ShowMessage;
    // MusicXML and capella files are opened as mvd_convert opens them and
    // drawn from a work file of their own.
    std::string work = in;
    if (mvd::IsImportedToolInput(in)) {
        work = (std::filesystem::temp_directory_path() / ("mvd_render-" + std::to_string(getpid()) + ".mvd")).string();
        if (!mvd::OpenToolInput(in) || !mvd::SaveToolWork(work))
            return 1;
        mvd::CloseToolWork();
    }
    mvd::TConceptRenderResult result;
    if (pageView) {
        layout.Path = work;
        layout.Out = out;
        layout.ZoomPercent = zoom;
        mvd::TLayoutPages pages;
        result = mvd::RenderLayoutPage(layout, pages, message);
        if (result == mvd::TConceptRenderResult::Written)
            std::printf("Seiten %d-%d\n", pages.First, pages.Last);
    } else {
        result = mvd::RenderConceptLine(work, zoom, out, message);
    }
    if (work != in)
        std::filesystem::remove(work);
    if (result != mvd::TConceptRenderResult::Written)
        std::fprintf(stderr, "%s\n", mvd::ToQString(message).toLocal8Bit().constData());
    return static_cast<int>(result);
}
