// `qvt label --preview`: the printer's picture of a project's label, headless.
#include "core/headless_messages.h"
#include "label/label_text.h"
#include "project/project_file.h"
#include "qvt_runner.h"
#include "test_files.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Converts std::string paths to QString for runQvt and QImage.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The sample project with the given barcode type and the item code (str01)
// and quantity (int01) given initial values.
std::string sampleWith(const TempDir& dir, const std::string& barcodeType, const std::string& itemCode)
{
    ProjectState project;
    SilentMessages messages;
    EXPECT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    project.variables[kFirstString].initialValue = itemCode;
    project.variables[kFirstInteger].initialValue = "42";
    LabelDesign design;
    // The label text is parsed into a design, changed, and rebuilt, so the saved project holds a
    // text BuildLabelText produced.
    EXPECT_TRUE(LoadLabelText(project.labelText, design, project.variables, messages));
    design.BarcodeType = barcodeType;
    // Room for the bars on a label 100 mm long.
    design.LabelType = "Et60x100";
    project.labelText = BuildLabelText(design, project.variables);
    // Named after the barcode type, so each case writes its own project.
    const std::string path = dir.path(barcodeType + ".zmk");
    EXPECT_TRUE(WriteProjectFile(path, project));
    return path;
}

std::string readBarcode(const std::string& png)
{
    QProcess reader;
    // With --quiet --raw, zbarimg prints only the decoded data, and trimmed() drops its line
    // break. A run that does not finish returns a message that cannot equal an item code.
    reader.start(QStandardPaths::findExecutable("zbarimg"), {"--quiet", "--raw", q(png)});
    if (!reader.waitForFinished(20000))
        return "zbarimg did not finish";
    return reader.readAllStandardOutput().trimmed().toStdString();
}

} // namespace

TEST(LabelPreviewCommand, WritesThePrintersPictureAtItsResolution)
{
    // Stops the test when the barcode reader is absent, naming the script that installs it.
    ASSERT_FALSE(QStandardPaths::findExecutable("zbarimg").isEmpty()) << "scripts/setup installs zbar-tools";
    TempDir dir;
    struct Case {
        std::string barcodeType;
        std::string itemCode;
    };
    // An alphanumeric code for CODE39, and an even count of digits for ITF25, which encodes digits
    // in pairs.
    for (const Case& c : {Case{"CODE39", "QVT-42"}, Case{"ITF25", "123456"}}) {
        SCOPED_TRACE(c.barcodeType);
        const std::string project = sampleWith(dir, c.barcodeType, c.itemCode);
        const std::string png = dir.path(c.barcodeType + ".png");
        const QvtRun run = runQvt({"label", q(project), "--preview", q(png)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // One pixel per printer dot: the 60 x 100 label is 220 x 365 units.
        const QImage image(q(png));
        EXPECT_EQ(image.size(), QSize(220, 365));
        EXPECT_EQ(readBarcode(png), c.itemCode);

        const std::string fine = dir.path(c.barcodeType + "-300.png");
        ASSERT_EQ(runQvt({"label", q(project), "--preview", q(fine), "--dpi", "300"}).exitCode, 0);
        // At 300 dpi the picture is three times the default one in each direction: 220 × 3 = 660
        // and 365 × 3 = 1095.
        EXPECT_EQ(QImage(q(fine)).size(), QSize(660, 1095));
        EXPECT_EQ(readBarcode(fine), c.itemCode);
    }

    // An .svg name gives SVG output. Only the element's presence is checked.
    const std::string svg = dir.path("label.svg");
    const QvtRun run = runQvt({"label", q(sourcePath("examples/stockcount.zmk")), "--preview", q(svg)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(readFile(svg).find("<svg"), std::string::npos);
}

// The sample's own label, as it comes: its item code fits on the label and a
// reader reads it back from the preview.
TEST(LabelPreviewCommand, TheSampleLabelReadsBack)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("zbarimg").isEmpty()) << "scripts/setup installs zbar-tools";
    TempDir dir;
    ProjectState project;
    SilentMessages messages;
    ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    // The value read back is the sample's own, not one set by the test.
    const std::string itemCode = project.variables[kFirstString].initialValue;
    EXPECT_EQ(itemCode.size(), 13u) << "as long as the item code the sample's Input reads";
    // The sample's barcode must still decode at the lower 100 dpi as well as at 203.
    for (const char* dpi : {"100", "203"}) {
        SCOPED_TRACE(dpi);
        const std::string png = dir.path(std::string("sample-") + dpi + ".png");
        const QvtRun run =
            runQvt({"label", q(sourcePath("examples/stockcount.zmk")), "--preview", q(png), "--dpi", dpi});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBarcode(png), itemCode);
    }
}

// An unknown suffix, a dpi of zero, a dpi that is not a number and a missing folder each exit with
// 2 and a "qvt label: " message.
TEST(LabelPreviewCommand, RefusesWhatItCannotDraw)
{
    TempDir dir;
    const QString sample = q(sourcePath("examples/stockcount.zmk"));
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"--preview", q(dir.path("label.gif"))}, 2},
        {{"--preview", q(dir.path("label.png")), "--dpi", "0"}, 2},
        {{"--preview", q(dir.path("label.png")), "--dpi", "many"}, 2},
        {{"--preview", q(dir.path("no/such/folder/label.png"))}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QvtRun run = runQvt(QStringList{"label", sample} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find("qvt label: "), std::string::npos) << run.err;
    }
}
