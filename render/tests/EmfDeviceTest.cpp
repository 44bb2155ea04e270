// The metafile device read back by two independent readers: a small Python
// reader of the record structure and Debian's emf2svg converter.
#include "EmfDevice.h"
#include "DrawContext.h"
#include "MusicFont.h"

#include "QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mvd::test {
namespace {

constexpr int PageWidth = 595 * 8;
constexpr int PageHeight = 842 * 8;

// The checker script is found under the source tree, through the MVD_SOURCE_DIR path compiled into
// the test, so the tests do not depend on the working directory they run from.
QString CheckerPath()
{
    return QStringLiteral(MVD_SOURCE_DIR "/render/tests/emf_check.py");
}

class EmfDeviceTest : public ::testing::Test {
protected:
    // Runs before each test; the temporary directory must be valid because both Read and the
    // converter test write their files into it.
    void SetUp() override
    {
        App();
        RegisterMusicFont();
        ASSERT_TRUE(dir.isValid());
    }

    // Runs the Python reader; the JSON summary, or a failure with its reason.
    QJsonObject Read(const QByteArray& emf)
    {
        // Every call writes to the same page.emf, so a second Read in one test overwrites the
        // first file.
        const QString path = dir.filePath(QStringLiteral("page.emf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(emf);
        file.close();
        QProcess python;
        // The reader gets the checker script and the file path as arguments and prints its summary
        // as JSON on standard output.
        python.start(QStringLiteral("python3"), { CheckerPath(), path });
        python.waitForFinished(60000);
        // A nonzero exit only records a failure and still parses the output, so callers assert
        // that the object is not empty before trusting it.
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    // A page with every kind of primitive the notation draws.
    QByteArray DrawSample(const std::function<void(QPainter&, TCanvas&)>& extra = {})
    {
        // The device is eight times 595 by 842 units, that is 4760 by 6736.
        TEmfDevice device(PageWidth, PageHeight);
        device.SetDescription(QStringLiteral("Melvard 2.0"),
            QString::fromUtf8("Sonate f\xC3\xBCr \xE2\x80\x9E"
                              "Fl\xC3\xB6te\xE2\x80\x9C"));
        {
            // The painter lives only inside this block, so painting has ended when the painter is
            // destroyed, before Finish builds the file.
            QPainter painter(&device);
            TCanvas canvas(painter);
            canvas.GlyphOutlines = true;
            TDrawContext c;
            InitDrawContext(c, &canvas, 1000, 1000);
            SetContextPen(c, 1, 0, Qt::SolidLine);
            ContextMoveTo(c, 400, 400);
            ContextLineTo(c, 4000, 400);
            SetContextPen(c, 12, 0x0000FF, Qt::SolidLine);
            ContextRectangle(c, 400, 600, 1400, 1200);
            SetContextPen(c, 1, 0x808080, Qt::DotLine);
            SetContextBrush(c, 0x00FF00, Qt::SolidPattern);
            ContextEllipse(c, 1600, 600, 2400, 1200);
            const QPoint triangle[] = { { 2600, 600 }, { 3400, 600 }, { 3000, 1200 } };
            ContextPolygon(c, triangle, 3);
            QPainterPath curve;
            curve.moveTo(400, 1600);
            curve.cubicTo(1200, 1200, 2000, 2000, 2800, 1600);
            painter.setPen(QPen(Qt::black, 8));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(curve);
            TCanvasFont text;
            text.Name = QStringLiteral("Liberation Serif");
            text.Height = -160;
            canvas.SetFont(text);
            DrawTextAligned(c, 400, 2400, "Hallo Welt");
            TCanvasFont music;
            music.Name = QString::fromUtf16(BuiltInMusicFontName);
            music.Height = -160;
            canvas.SetFont(music);
            DrawTextAligned(c, 400, 3000, std::string(1, char(207)));
            // The picture is 37 by 23 pixels drawn into a 370 by 230 rectangle; the test expects
            // the file to keep the 37 by 23 pixel size rather than the drawn size.
            QImage picture(37, 23, QImage::Format_RGB32);
            picture.fill(Qt::red);
            painter.drawImage(QRect(400, 3200, 370, 230), picture);
            // Extra drawing runs on the same painter after the sample, so the sample's records
            // always come first.
            if (extra)
                extra(painter, canvas);
        }
        // With integer division the frame is 595 × 2540 / 72 = 20990 wide and 842 × 2540 / 72 =
        // 29703 high.
        return device.Finish(TEmfRect { 0, 0, 595 * 2540 / 72, 842 * 2540 / 72 });
    }

    // A fresh directory for each test, removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(EmfDeviceTest, HeaderRecordsAndObjectsReadBackWhole)
{
    const QJsonObject emf = Read(DrawSample());
    // The reader's summary must be present before any field below is compared.
    ASSERT_FALSE(emf.isEmpty());
    EXPECT_EQ(emf[u"device"].toArray(), (QJsonArray { 5760, 5760 }));
    EXPECT_EQ(emf[u"millimeters"].toArray(), (QJsonArray { 254, 254 }));
    EXPECT_EQ(emf[u"micrometers"].toArray(), (QJsonArray { 254000, 254000 }));
    EXPECT_EQ(emf[u"description"].toArray(),
        (QJsonArray { "Melvard 2.0",
            QString::fromUtf8("Sonate f\xC3\xBCr \xE2\x80\x9E"
                              "Fl\xC3\xB6te\xE2\x80\x9C"),
            "", "" }));
    EXPECT_EQ(emf[u"frame"].toArray()[2].toInt(), 595 * 2540 / 72);
    // Bounds cover what was drawn and nothing of the empty page below.
    const QJsonArray bounds = emf[u"bounds"].toArray();
    EXPECT_LE(bounds[0].toInt(), 400);
    EXPECT_GE(bounds[2].toInt(), 4000);
    // The lowest drawing is the picture, ending at 3200 + 230 = 3430, well above the page's 6736,
    // so a bottom under 4000 shows the bounds were not taken from the page size.
    EXPECT_LT(bounds[3].toInt(), 4000);
    EXPECT_EQ(emf[u"texts"].toArray(), (QJsonArray { "Hallo Welt" }));
    // The glyph drawn in the music font leaves no font name behind; only the text font is listed.
    EXPECT_EQ(emf[u"fonts"].toArray(), (QJsonArray { "Liberation Serif" }));
    // One picture, at its own pixel size, 24 bits. The inner array is
    // named a value: clang 14 reads a lone array in braces as a copy of it.
    EXPECT_EQ(emf[u"pictures"].toArray(), (QJsonArray { QJsonValue(QJsonArray { 37, 23, 24 }) }));
    const QJsonObject types = emf[u"types"].toObject();
    for (const char* type : { "38", "39", "40", "42", "43", "59", "60", "62", "64", "88", "95" })
        EXPECT_TRUE(types.contains(QLatin1String(type))) << "record type " << type;
    EXPECT_GT(emf[u"points16"].toInt(), 0);
    // Every sample coordinate fits in a signed 16-bit value, the largest being 4000, so no wide
    // point form is expected.
    EXPECT_EQ(emf[u"points32"].toInt(), 0);
}

TEST_F(EmfDeviceTest, PointsBeyondSixteenBitsTakeTheWideForms)
{
    const QJsonObject emf = Read(DrawSample([](QPainter& painter, TCanvas&) {
        painter.setPen(QPen(Qt::black, 1));
        // The line ends at y = 40000, past the 32767 a signed 16-bit value can hold, which forces
        // the 32-bit point records.
        painter.drawLine(400, 30000, 400, 40000);
    }));
    EXPECT_GT(emf[u"points32"].toInt(), 0);
    EXPECT_GE(emf[u"bounds"].toArray()[3].toInt(), 40000);
}

TEST_F(EmfDeviceTest, ClipsNestAsSavedStatesAndTransformsApply)
{
    const QJsonObject emf = Read(DrawSample([](QPainter& painter, TCanvas&) {
        painter.save();
        painter.setClipRect(QRect(0, 0, 2000, 2000));
        // The intersected clip is 100..600 on both axes, nested inside the first clip within the
        // saved state.
        painter.setClipRect(QRect(100, 100, 500, 500), Qt::IntersectClip);
        painter.setPen(QPen(Qt::blue, 3));
        painter.drawLine(0, 0, 3000, 3000);
        painter.translate(1000, 5000);
        painter.scale(2, 2);
        painter.drawRect(QRect(0, 0, 100, 100));
        // The rotation applies only to the text drawn next; the rectangle before it uses only the
        // translation and the scale.
        painter.rotate(30);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
        painter.drawText(QPoint(0, 0), QStringLiteral("schr\xE4g"));
        painter.restore();
        // Drawn after restore, with the original transform and no clip, so the saved-state depth
        // must return to zero.
        painter.drawLine(0, 0, 10, 10);
    }));
    const QJsonObject types = emf[u"types"].toObject();
    EXPECT_EQ(types[u"33"].toInt(), types[u"34"].toInt()) << "SAVEDC and RESTOREDC pair";
    EXPECT_GE(types[u"30"].toInt(), 1);
    EXPECT_EQ(emf[u"depth"].toInt(), 0);
    // The scaled rectangle lands at 1000..1200, 5000..5200.
    EXPECT_GE(emf[u"bounds"].toArray()[3].toInt(), 5200);
    EXPECT_TRUE(emf[u"texts"].toArray().contains(QStringLiteral("schr\xE4g")));
}

TEST_F(EmfDeviceTest, AnEmptyPageIsAValidFile)
{
    TEmfDevice device(100, 100);
    {
        QPainter painter(&device);
    }
    const QJsonObject emf = Read(device.Finish(TEmfRect { 0, 0, 441, 441 }));
    // Right and bottom lie below left and top, so the bounds cover nothing when nothing was drawn.
    EXPECT_EQ(emf[u"bounds"].toArray(), (QJsonArray { 0, 0, -1, -1 }));
}

TEST_F(EmfDeviceTest, Emf2SvgConvertsTheFileAndShowsItsTextsAndOutlines)
{
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    // Without the converter on the search path the test is skipped instead of failing.
    if (converter.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    const QString in = dir.filePath(QStringLiteral("sample.emf"));
    const QString out = dir.filePath(QStringLiteral("sample.svg"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DrawSample());
    file.close();
    QProcess conv;
    conv.start(converter, { QStringLiteral("-i"), in, QStringLiteral("-o"), out });
    // The converter gets up to 60 seconds; a timeout stops the test before the missing SVG is
    // read.
    ASSERT_TRUE(conv.waitForFinished(60000));
    EXPECT_EQ(conv.exitCode(), 0) << conv.readAllStandardError().toStdString();
    QFile svg(out);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Hallo Welt")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path")));
    EXPECT_TRUE(text.contains(QStringLiteral("<image")));
    EXPECT_FALSE(text.contains(QStringLiteral("Orvillo")));
}

} // namespace
} // namespace mvd::test
