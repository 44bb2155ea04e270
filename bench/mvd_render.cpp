// Draws a work's whole concept line into a PNG as the score window paints
// it, with the selection and cursor marks.
//
//   mvd_render IN.mvd|IN.xml|IN.cap [--zoom PERCENT] --png OUT.png
//
// Exit codes: 0 written, 1 IN cannot be opened, 2 usage error, 3 the image
// cannot be made or written. No OUT is left behind on failure; IN is never
// changed. Runs without a display.
#include "ConceptRender.h"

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

constexpr char Usage[] = "Aufruf: mvd_render EINGABE.mvd [--zoom PROZENT] --png AUSGABE.png\n"
                         "  --zoom PROZENT  Vergr\xC3\xB6\xC3\x9F"
                         "erung 20 bis 700 (sonst die des Werks)\n";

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
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--zoom" || arg == "--png") {
            if (i + 1 >= argc)
                return UsageError("Wert fehlt nach " + arg);
            const std::string value = argv[++i];
            if (arg == "--png") {
                out = value;
                continue;
            }
            char* end = nullptr;
            const long z = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0')
                return UsageError("Ung\xC3\xBCltige Vergr\xC3\xB6\xC3\x9F"
                                  "erung: "
                    + value);
            zoom = static_cast<int>(z < 20 ? 20 : (z > 700 ? 700 : z));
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
    // MusicXML and capella files are opened as mvd_convert opens them and
    // drawn from a work file of their own.
    std::string work = in;
    if (mvd::IsImportedToolInput(in)) {
        work = (std::filesystem::temp_directory_path() / ("mvd_render-" + std::to_string(getpid()) + ".mvd")).string();
        if (!mvd::OpenToolInput(in) || !mvd::SaveToolWork(work))
            return 1;
        mvd::CloseToolWork();
    }
    const mvd::TConceptRenderResult result = mvd::RenderConceptLine(work, zoom, out, message);
    if (work != in)
        std::filesystem::remove(work);
    if (result != mvd::TConceptRenderResult::Written)
        std::fprintf(stderr, "%s\n", mvd::ToQString(message).toLocal8Bit().constData());
    return static_cast<int>(result);
}
