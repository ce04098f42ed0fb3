/*
 * Runs `qvt label` on copies of the sample project whose last line, the label text, is replaced.
 * The files written by --data and --stream, and the bytes --print sends to a file, a mapped COM
 * port or a print queue, are compared with what CompileLabel gives in Image and Print modes. A
 * table then checks the exit code and message for help, bad arguments, a label that does not load
 * and outputs that cannot be written.
 */
#include "core/headless_messages.h"
#include "label/label_compiler.h"
#include "label/label_text.h"
#include "project/project_file.h"
#include "fake_lp.h"
#include "label_samples.h"
#include "qvt_runner.h"
#include "test_files.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Puts "label" before the arguments, so each test passes only the project and its options.
QvtRun runLabel(const QStringList& args)
{
    return runQvt(QStringList{"label"} + args);
}

// The sample project with its last line, the label text, replaced.
std::string projectWithLabel(const TempDir& dir, const std::string& name, const std::string& labelText)
{
    std::string bytes = readFile(sourcePath("examples/stockcount.zmk"));
    // Searching back from size-3 skips the CRLF that ends the file and finds the CRLF before the
    // last line. For "A\r\nB\r\n" (6 bytes) the search from 3 finds 1, and substr(0, 3) keeps
    // "A\r\n". The file must end in CRLF.
    size_t lastLine = bytes.rfind("\r\n", bytes.size() - 3);
    const std::string path = dir.path(name);
    writeFile(path, bytes.substr(0, lastLine + 2) + labelText + "\r\n");
    return path;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The variables of the sample project, whose initial values the printer
// stream carries.
VariableTable sampleVariables()
{
    ProjectState project;
    SilentMessages messages;
    EXPECT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    // The label compile takes these initial values, so the tests compile their expected bytes with
    // the same table.
    return project.variables;
}

} // namespace

TEST(LabelCommand, WritesDataAndStream)
{
    TempDir dir;
    VariableTable vars = sampleVariables();
    const std::string text = BuildLabelText(sampleProjectDesign(), vars);
    const std::string project = projectWithLabel(dir, "p.zmk", text);
    // One run writes both outputs.
    QvtRun r = runLabel({q(project), "--data", q(dir.path("d.bin")), "--stream", q(dir.path("s.bin"))});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string data, stream;
    // Image mode gives the --data file and Print mode gives the --stream file.
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Image, data));
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Print, stream));
    EXPECT_EQ(readFile(dir.path("d.bin")), data);
    EXPECT_EQ(readFile(dir.path("s.bin")), stream);
    // The summary on stdout counts the sample design's variable insertions.
    EXPECT_NE(r.out.find("3 variable insertions"), std::string::npos) << r.out;
}

TEST(LabelCommand, PrintsToDevicesAndQueues)
{
    TempDir dir;
    VariableTable vars = sampleVariables();
    const std::string text = BuildLabelText(sampleProjectDesign(), vars);
    const std::string project = projectWithLabel(dir, "p.zmk", text);
    std::string stream;
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Print, stream));

    // An empty file takes the place of the device; after printing, it must hold exactly the print
    // stream.
    writeFile(dir.path("lp0"), "");
    EXPECT_EQ(runLabel({q(project), "--print", q(dir.path("lp0"))}).exitCode, 0);
    EXPECT_EQ(readFile(dir.path("lp0")), stream);

    writeFile(dir.path("ttyS9"), "");
    // "COM1:" is resolved through --com1 to a path, here a plain file.
    EXPECT_EQ(runLabel({q(project), "--print", "COM1:", "--com1", q(dir.path("ttyS9"))}).exitCode, 0);
    EXPECT_EQ(readFile(dir.path("ttyS9")), stream);

    // A stand-in lp first on the PATH takes the queue's data.
    FakeLp lp;
    // The "cups:" prefix sends the stream to the queue named after it. The recorded lp arguments,
    // one per line, are -d Labels -o raw.
    QvtRun r = runLabel({q(project), "--print", "cups:Labels"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lp.args(), "-d\nLabels\n-o\nraw\n");
    EXPECT_EQ(lp.input(), stream);
}

TEST(LabelCommand, ExitCodes)
{
    TempDir dir;
    const std::string good = projectWithLabel(dir, "good.zmk", BuildLabelText(sampleProjectDesign(), resetTable()));
    const std::string broken = projectWithLabel(dir, "broken.zmk", "#1#cnt=1\\#Tip=Yazi\\");
    struct Row {
        const char* what;
        QStringList args;
        int code;
        const char* says;
    };
    // Exit 0 for help and a plain compile, 1 for a label text that does not load, and 2 for
    // argument, project, write and print failures.
    const Row rows[] = {
        {"help", {"--help"}, 0, ""},
        {"no project", {}, 2, "qvt label: missing PROJECT.zmk\nusage: qvt label"},
        {"unknown option", {q(good), "--colour"}, 2, "qvt label: unknown option --colour"},
        {"option without value", {q(good), "--data"}, 2, "qvt label: --data needs a value"},
        {"two projects", {q(good), q(good)}, 2, "qvt label: unexpected argument"},
        {"missing project", {q(dir.path("none.zmk"))}, 2, "Error while loading file."},
        {"broken label", {q(broken), "--data", q(dir.path("x.bin"))}, 1, "Label File open error."},
        {"unwritable output", {q(good), "--stream", q(dir.path("no/dir/s.bin"))}, 2, "cannot write"},
        {"missing printer", {q(good), "--print", q(dir.path("no-lp0"))}, 2, "cannot print"},
        {"compile only", {q(good)}, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QvtRun run = runLabel(r.args);
        EXPECT_EQ(run.exitCode, r.code) << run.err;
        // Messages are matched as substrings, so an empty `says` matches any stderr.
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    // The failed label compile writes no data file, and printing to a missing path does not create
    // it.
    EXPECT_FALSE(QFile::exists(q(dir.path("x.bin"))));
    EXPECT_FALSE(QFile::exists(q(dir.path("no-lp0"))));
}
