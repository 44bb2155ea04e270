// mvd_accordion_chart FILE INDEX --png OUT.png
// Draws the button layout of one instrument of an accordion instrument file
// as the instrument editors show it.
#include "AccordionInstrument.h"
#include "AccordionPreviews.h"
#include "Canvas.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace mvd;
    // The tool takes exactly four arguments, and the third must be the literal "--png"; any other
    // shape ends with exit status 2 and no Qt start-up.
    if (argc != 5 || std::string(argv[3]) != "--png") {
        std::cerr << "Aufruf: mvd_accordion_chart DATEI INDEX --png AUS.png\n";
        return 2;
    }
    // When no platform is set, the offscreen one is used so the chart can be drawn without a
    // display, while an explicit QT_QPA_PLATFORM is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // An empty instrument list counts as a failed load as well, because the index check below
    // would have nothing to select.
    if (!LoadInstrumentFile(TAccordionModel::Steirische, argv[1]) || SteirInstrumentList().empty()) {
        std::cerr << "Keine Instrumente in " << argv[1] << "\n";
        return 1;
    }
    // std::atoi gives 0 for text that is not a number, so an index such as "x" selects the first
    // instrument.
    const int index = std::atoi(argv[2]);
    if (index < 0 || index >= static_cast<int>(SteirInstrumentList().size())) {
        std::cerr << "Instrument " << index << " gibt es nicht.\n";
        return 1;
    }
    const TAccordionInstrument& instrument = SteirInstrumentList()[static_cast<size_t>(index)];
    constexpr double Scale = 3;
    // Sizes are in units multiplied by Scale: the width is 18*25 = 450 units, or 1350 px; an
    // instrument with 4 rows gets (20*4 + 40)*3 = 360 px of height.
    QImage image(static_cast<int>(18 * 25 * Scale), static_cast<int>((20 * instrument.RowCount() + 40) * Scale),
        QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the canvas before the image is saved, so the saved image holds the
        // finished drawing.
        TCanvas canvas(image);
        // The keyboard starts 8 units in from the left and 20 units down, which is 24 px and 60 px
        // at Scale 3.
        DrawAccordionKeyboard(canvas, instrument, Scale, static_cast<int>(8 * Scale), static_cast<int>(20 * Scale));
    }
    if (!image.save(QString::fromLocal8Bit(argv[4]))) {
        std::cerr << "Bild kann nicht geschrieben werden: " << argv[4] << "\n";
        return 1;
    }
    return 0;
}
