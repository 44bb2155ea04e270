// The clef frame and the clef byte, and the gallery of every control that
// is written to controls-gallery.png for a look.
#include "ClefCode.h"
#include "ClefFrame.h"

#include "BarRangeChooser.h"
#include "BarRangeFrame.h"
#include "EditZahl.h"
#include "SingleBarFrame.h"
#include "SpinEditEx.h"
#include "SpinEditFrame.h"

#include "ControlsTestSupport.h"
#include "../../model/tests/ModelTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace mvd {
namespace {

// The clef tests need only the application, the locale and the beep hook of the base fixture.
class ClefFrameTest : public test::ControlsTest {};

TEST_F(ClefFrameTest, ClefBytesReadUnsigned)
{
    // The byte is read unsigned: 255 is the unchanged code, and -1 writes back as 255, so the two
    // round-trip. 129 stays positive, reading as clef number 1 with the octave-down flag, and list
    // texts beyond 15 are empty.
    EXPECT_EQ(ClefCodeFromByte(255), ClefUnchanged);
    EXPECT_EQ(ClefCodeFromByte(129), 129); // "8ba" on the bass clef stays positive
    EXPECT_EQ(ClefCodeToByte(-1), 255);
    EXPECT_EQ(ClefCodeToByte(129), 129);
    EXPECT_EQ(ClefNumber(129), 1);
    EXPECT_TRUE(HasOctaveDown(129));
    EXPECT_FALSE(HasOctaveUp(-1));
    EXPECT_EQ(ClefListText(15), "Offen (Schwyzer\xF6rgeli)");
    EXPECT_EQ(ClefListText(-1), "bleibt");
    EXPECT_EQ(ClefListText(16), "");
}

TEST_F(ClefFrameTest, ListOrderAndTheOctaveBoxes)
{
    TschluesselFrame f;
    f.FillClefBox(true);
    // With the unchanged item, the box holds 17 entries: -1 first, then the clef numbers 0 to 15,
    // with 10 listed after 12.
    ASSERT_EQ(f.schluesselBox->count(), 17);
    std::vector<int> order;
    for (int i = 0; i < f.schluesselBox->count(); ++i)
        order.push_back(f.schluesselBox->itemData(i).toInt());
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10, 13, 14, 15}));
    EXPECT_EQ(f.schluesselBox->itemText(1), QStringLiteral("Violinschlüssel"));

    // 65 is clef number 1 with the 64 bit, which the test expects to show the bass clef text and a
    // checked up box.
    f.SetClefCode(65);
    EXPECT_EQ(f.schluesselBox->currentText(), QStringLiteral("Bassschlüssel"));
    EXPECT_TRUE(f.Nach_oben_oktaviert->isChecked());
    EXPECT_EQ(f.GetClefCode(), 65);

    // Checking the down box unchecks the up box, so the code becomes 128 + 1 = 129.
    f.nach_unten_oktaviert->click();
    EXPECT_FALSE(f.Nach_oben_oktaviert->isChecked());
    EXPECT_EQ(f.GetClefCode(), 129);

    // The unchanged code selects the first item and hides both octave boxes.
    f.SetClefCode(-1);
    EXPECT_EQ(f.schluesselBox->currentIndex(), 0);
    EXPECT_TRUE(f.Nach_oben_oktaviert->isHidden());
    EXPECT_TRUE(f.nach_unten_oktaviert->isHidden());
    EXPECT_EQ(f.GetClefCode(), -1);

    // Clef 10 hides the up box and clears it, so the 64 bit of the previous code is dropped and 10
    // reads back.
    f.SetClefCode(64);
    f.schluesselBox->setCurrentIndex(f.schluesselBox->findData(10));
    EXPECT_TRUE(f.Nach_oben_oktaviert->isHidden());
    EXPECT_FALSE(f.Nach_oben_oktaviert->isChecked());
    EXPECT_EQ(f.GetClefCode(), 10);

    // A clef number without an item keeps the selection but sets the boxes.
    f.SetClefCode(2);
    // 128 + 40 carries clef number 40, which has no item, so the selection stays on 2 while the
    // down box is set, giving 128 + 2 = 130.
    f.SetClefCode(128 + 40);
    EXPECT_EQ(f.schluesselBox->currentData().toInt(), 2);
    EXPECT_TRUE(f.nach_unten_oktaviert->isChecked());
    EXPECT_EQ(f.GetClefCode(), 130);
}

TEST_F(ClefFrameTest, EveryStoredCodeComesBack)
{
    TschluesselFrame f;
    f.FillClefBox(true);
    // All 257 codes from -1 to 255 are tried. A valid code must be -1, or a listed clef number
    // whose octave bits are not both set and that carries octave bits only below
    // FirstClefWithoutOctave. Valid codes must read back unchanged, and any code must read back
    // within -1 to 255.
    for (int code = -1; code < 256; ++code) {
        const int number = ClefNumber(code);
        const int octave = code < 0 ? 0 : code & 0xC0;
        const bool valid = code == -1 || (number < ClefCount && octave != 0xC0
                                          && (octave == 0 || number < FirstClefWithoutOctave));
        f.SetClefCode(code);
        if (valid) {
            EXPECT_EQ(f.GetClefCode(), code);
        }
        EXPECT_GE(f.GetClefCode(), -1);
        EXPECT_LT(f.GetClefCode(), 256);
    }
    TschluesselFrame plain;
    plain.FillClefBox(false);
    // Filled without the unchanged item, -1 has no entry, so the first item stays selected and
    // reads 0.
    plain.SetClefCode(-1); // no "bleibt": the selection stays
    EXPECT_EQ(plain.GetClefCode(), 0);
}

// A panel with every control, written for a look at the result.
TEST_F(ClefFrameTest, GalleryOfTheControls)
{
    // The range frames and the chooser need a voice, so a 40-bar voice is added, and the model is
    // reset again at the end.
    test::ResetModelForTest();
    test::AddVoice(40);
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("Melvard-Steuerelemente"));
    auto* grid = new QGridLayout(&panel);
    int row = 0;
    const struct {
        const char* Caption;
        TNumberFormat Format;
        int Decimals;
        long double Value;
    } edits[] = {
        {"Standard", TNumberFormat::Standard, 2, 3.14159L},
        {"Tausender", TNumberFormat::Thousands, -1, 1234567.5L},
        {"Wissenschaftlich", TNumberFormat::Scientific, 3, 0.00012345L},
        {"Technisch", TNumberFormat::Engineering, -1, 123456},
    };
    for (const auto& e : edits) {
        auto* edit = new TEditZahl(&panel);
        edit->SetNumberFormat(e.Format);
        edit->SetDecimals(e.Decimals);
        edit->SetValue(e.Value);
        grid->addWidget(new QLabel(QString::fromUtf8(e.Caption), &panel), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    auto* disabled = new TEditZahl(&panel);
    disabled->SetValue(42);
    disabled->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Gesperrt"), &panel), row, 0);
    grid->addWidget(disabled, row++, 1);
    auto* spin = new TSpinEditEx(&panel);
    spin->SetMaxValue(1000);
    spin->SetValue(120);
    grid->addWidget(new QLabel(QStringLiteral("Drehfeld"), &panel), row, 0);
    grid->addWidget(spin, row++, 1);
    auto* whole = new TSpinEdit_frame(&panel);
    whole->MaxWert = 99;
    whole->EWert->setText(QStringLiteral("12"));
    grid->addWidget(new QLabel(QStringLiteral("Ganzzahl"), &panel), row, 0);
    grid->addWidget(whole, row++, 1);
    auto* range = new Ttberframe(&panel);
    range->SetBarRange(3, 17, 0);
    grid->addWidget(new QLabel(QStringLiteral("Taktbereich"), &panel), row, 0);
    grid->addWidget(range, row++, 1);
    auto* single = new Ttndframe(&panel);
    grid->addWidget(new QLabel(QStringLiteral("Takt"), &panel), row, 0);
    grid->addWidget(single, row++, 1);

    auto* chooser = new TTaktBerAuswaehlenForm(&panel);
    // Qt::Widget turns the chooser from a window into a child, so it sits in the grid's third
    // column across all rows.
    chooser->setWindowFlags(Qt::Widget);
    chooser->VonTakt = 3;
    chooser->BisTakt = 17;
    chooser->FormShow();
    grid->addWidget(chooser, 0, 2, row, 1);

    auto* clefs = new QGridLayout;
    for (int number = 0; number < ClefCount; ++number) {
        auto* frame = new TschluesselFrame(&panel);
        frame->FillClefBox(false);
        // One frame per clef number, four to a row. Number 0 gets the up flag and number 1 the
        // down flag, so both octave boxes show checked.
        frame->SetClefCode(number + (number == 0 ? ClefOctaveUp : 0) + (number == 1 ? ClefOctaveDown : 0));
        clefs->addWidget(frame, number / 4, number % 4);
    }
    grid->addLayout(clefs, row, 0, 1, 3);

    panel.show();
    const QString path = QStringLiteral(MVD_BINARY_DIR "/controls/controls-gallery.png");
    // The directory is created before the save, and a failed save fails the test.
    QDir().mkpath(QStringLiteral(MVD_BINARY_DIR "/controls"));
    ASSERT_TRUE(panel.grab().save(path));
    test::ResetModelForTest();
}

} // namespace
} // namespace mvd
