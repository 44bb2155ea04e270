// libFuzzer target: any bytes are read as a rich-text document, laid out,
// written back as RTF and read again; nothing may crash, hang or read
// outside the bytes, and the second reading must show the text of the first.
#include "RichText.h"
#include "RtfCodec.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = { name, nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto document = mvd::RtfToDocument(bytes);
    mvd::LayoutRichText(*document, 4000);
    const std::vector<uint8_t> written = mvd::WriteRtf(*document);
    const auto again
        = mvd::RtfToDocument(std::string_view(reinterpret_cast<const char*>(written.data()), written.size()));
    if (again->toPlainText() != document->toPlainText())
        std::abort();
    return 0;
}
