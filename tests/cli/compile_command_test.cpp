// `qvt compile` and `qvt check` on project files, run as the built tool.
#include "compile_fixture.h"

#include "compiler/compile_driver.h"
#include "project/project_file.h"
#include "qvt_runner.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvt::test {
namespace {

// Converts a std::string path to the QString that runQvt and the Qt file calls take.
QString Q(const std::string& path)
{
    return QString::fromStdString(path);
}

// Used after failing runs to check that no image file was left next to the project.
bool Exists(const std::string& path)
{
    return QFileInfo::exists(Q(path));
}

// Every test gets a fresh temporary directory and the sample project loaded into `project`. A test
// edits `project`, saves it with Save, and only then runs the built tool on the saved copy.
class CliTest : public testing::Test {
protected:
    CliTest()
    {
        ScriptedMessages messages;
        const std::string sample = sourcePath("examples/stockcount.zmk");
        // On a failed load the message transcript is printed, so the test shows why the sample did
        // not open.
        EXPECT_EQ(LoadProjectFile(sample, project, messages), LoadResult::Opened) << messages.transcript();
    }

    std::string Save(const std::string& name)
    {
        // The path is returned even if writing failed, so the next run of the tool fails with its
        // own message.
        const std::string path = dir.path(name);
        EXPECT_TRUE(WriteProjectFile(path, project));
        return path;
    }

    // Appends the items of `machine` to the text that machine `id` already holds, so the sample's
    // items come first and the test's items after them.
    void AddToMachine(MachineId id, Machine& machine)
    {
        // The sample's items stay; the test's ids lie beyond them.
        MachineText combined = project.machineText(id);
        MachineText added;
        // ASSERT in a void function returns early, leaving the project's machine text as it was.
        ASSERT_TRUE(machine.list.SaveToMachineText(added));
        combined.insert(combined.end(), added.begin(), added.end());
        project.machineText(id) = combined;
    }

    // Each test's own directory: projects, images and outputs of one test never meet those of
    // another.
    TempDir dir;
    ProjectState project;
};

// With no -o, the image goes beside the project with the suffix replaced, so stock.zmk gives
// stock.ITF.
TEST_F(CliTest, CompilesTheSampleProject)
{
    const std::string path = Save("stock.zmk");
    const QvtRun run = runQvt({"compile", Q(path)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string image = dir.path("stock.ITF");
    const std::string bytes = readFile(image);
    const Bytes imageBytes(bytes.begin(), bytes.end());
    EXPECT_TRUE(ImageChecksumValid(imageBytes));
    // "0x" plus four hex digits plus the terminating null fill the 8 bytes; for example a checksum
    // of 255 prints as 0x00FF.
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "0x%04X", unsigned(ImageChecksum(imageBytes)));
    // The tool's one stdout line names the project, the image path, the image's size in bytes and
    // its checksum.
    EXPECT_EQ(run.out,
              path + ": wrote " + image + ", " + std::to_string(bytes.size()) + " bytes, checksum " + checksum + "\n");

    // The same image the designer's compile gives.
    ScriptedMessages messages;
    // Compiles the same ProjectState in process, with the settings the project itself gives, so
    // the tool's file must match it byte for byte.
    const CompileResult designer = CompileProjectImage(project, CompileSettings::ForProject(project), messages);
    ASSERT_EQ(designer.outcome, CompileOutcome::ImageWritten) << designer.reason;
    EXPECT_EQ(designer.image, imageBytes);

    const QvtRun check = runQvt({"check", Q(path)});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, path + ": no errors\n");
}

// Five spellings of the output option, with it placed before or after the project, must all write
// to the same path.
TEST_F(CliTest, OutputOption)
{
    const QString project = Q(Save("stock.zmk"));
    const QString image = Q(dir.path("image.bin"));
    const QStringList forms[] = {
        {project, "-o", image},  {project, "--output", image}, {project, "--output=" + image},
        {project, "-o" + image}, {"-o", image, project},
    };
    for (const QStringList& args : forms) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Removing the image before each run makes the exists check prove that this run wrote it.
        QFile::remove(image);
        const QvtRun run = runQvt(QStringList{"compile"} + args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(QFile::exists(image));
    }
    // When -o is given, no default image appears beside the project.
    EXPECT_FALSE(Exists(dir.path("stock.ITF")));
}

// A compile stops at the first machine that has item errors and exits with 1. Online comes first,
// so only item 900's errors are printed, and the Offline item 901 is not reached.
TEST_F(CliTest, ItemErrorsOfTheFirstMachineWithErrors)
{
    Machine online;
    online.add<TItcGetSequence>(900).target = 31;
    Machine offline;
    offline.add<TItcWdt>(901);
    AddToMachine(MachineId::Online, online);
    AddToMachine(MachineId::Offline, offline);
    const std::string path = Save("broken.zmk");

    const QvtRun run = runQvt({"compile", Q(path)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, path + ": Online: item 900: Target must be selected\n" + path
                           + ": Online: item 900: [Next] Connection must be defined\n");
    EXPECT_FALSE(Exists(dir.path("broken.ITF")));

    // A check, unlike a compile, lists the errors of every machine in machine order. The trailing
    // // markers keep the formatter from joining the lines.
    const std::string errors = path + ": Online: item 900: Target must be selected\n" +           //
                               path + ": Online: item 900: [Next] Connection must be defined\n" + //
                               path + ": Offline: item 901: Start Time must be selected\n" +      //
                               path + ": Offline: item 901: Increment must be selected\n" +       //
                               path + ": Offline: item 901: Flag must be selected\n" +            //
                               path + ": Offline: item 901: [Next] Connection must be defined\n";
    // --no-warnings drops the findings, so stderr holds the errors alone.
    const QvtRun check = runQvt({"check", Q(path), "--no-warnings"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, errors);
    EXPECT_FALSE(Exists(dir.path("broken.ITF")));

    // Findings follow the errors, machine by machine.
    const QvtRun warned = runQvt({"check", Q(path)});
    // The findings added after the errors do not change the exit code, which stays 1 because of
    // the errors.
    EXPECT_EQ(warned.exitCode, 1);
    EXPECT_EQ(warned.out, "");
    EXPECT_EQ(warned.err,
              errors + path
                  + ": Online: item 900: warning W1 unreachable: item 900 can never run: no connection leads "
                    "to it\n"
                  + path
                  + ": Offline: item 901: warning W1 unreachable: item 901 can never run: no connection leads "
                    "to it\n");
}

// Warnings alone leave a check at exit 0, with a summary on stdout and the warnings on stderr.
// --strict turns them into exit 1.
TEST_F(CliTest, WarningsOfAProgramThatCompiles)
{
    Machine online;
    auto& loop = online.add<TItcProcess>(900);
    loop.target = 32;
    // The item's next target is itself, which gives W2. No other item leads to 900, which gives
    // W1.
    loop.nextTarget = 900;
    AddToMachine(MachineId::Online, online);
    const std::string path = Save("loop.zmk");

    const std::string line = path
                             + ": Online: item 900: warning W1 unreachable: item 900 can never run: no "
                               "connection leads to it\n"
                             + path
                             + ": Online: item 900: warning W2 endless-loop: item 900 loops without waiting "
                               "for a key: the terminal would hang\n";
    const QvtRun check = runQvt({"check", Q(path)});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, path + ": no errors, 2 warnings\n");
    EXPECT_EQ(check.err, line);

    const QvtRun strict = runQvt({"check", Q(path), "--strict"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err, line);

    // With --no-warnings, no warnings are counted, so --strict has nothing to fail on and the exit
    // code stays 0.
    const QvtRun quiet = runQvt({"check", Q(path), "--no-warnings", "--strict"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, path + ": no errors\n");
    EXPECT_EQ(quiet.err, "");

    // The compile still writes the image.
    EXPECT_EQ(runQvt({"compile", Q(path)}).exitCode, 0);
}

TEST_F(CliTest, JsonListsErrorsAndFindings)
{
    Machine online;
    online.add<TItcGetSequence>(900).nextTarget = 1;
    Machine timer;
    for (int id : {950, 951}) {
        auto& input = timer.add<TItcInputMenu>(id);
        input.target = 1;
        input.okTarget = 2;
        // The two timer items get state numbers 50 and 51.
        input.stateNumber = id - 900;
    }
    AddToMachine(MachineId::Online, online);
    AddToMachine(MachineId::OnlineTimer, timer);
    const std::string path = Save("json.zmk");

    const QvtRun run = runQvt({"check", Q(path), "--format", "json"});
    // A waiting item in a timer machine is still refused as a limit.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "");
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    // The JSON output is one array, with one object per error or finding.
    ASSERT_TRUE(json.isArray()) << error.errorString().toStdString() << "\n" << run.out;
    std::vector<std::string> entries;
    for (const QJsonValue& v : json.array()) {
        const QJsonObject o = v.toObject();
        // Each entry is flattened to "rule severity machine item", for example "W4 error
        // Online/Timer 950", to compare against the expected list.
        entries.push_back(o["rule"].toString().toStdString() + " " + o["severity"].toString().toStdString() + " "
                          + o["machine"].toString().toStdString() + " " + std::to_string(o["item"].toInt()));
        EXPECT_FALSE(o["text"].toString().isEmpty()) << entries.back();
    }
    // The item error first, then the findings; each waiting item of the timer
    // machine is listed once, as its finding, and not again as the limit.
    const std::vector<std::string> expected = {
        "E1 error Online 900",       "W1 warning Online 900",       "W1 warning Online/Timer 950",
        "W4 error Online/Timer 950", "W1 warning Online/Timer 951", "W4 error Online/Timer 951",
    };
    // Order is not checked here, only that each expected entry appears somewhere.
    for (const std::string& e : expected)
        EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e << "\n" << run.out;
    // rfind with position 0 tests for a prefix: no entry's rule may start with "limit".
    for (const std::string& e : entries)
        EXPECT_NE(e.rfind("limit", 0), 0u) << run.out;
    // The only order that is checked: the item error of Online comes first.
    EXPECT_EQ(entries.front(), expected.front());
}

// An exceeded limit exits with 2 and writes no image.
TEST_F(CliTest, ExceededLimitSaysWhichAndWhere)
{
    // The value as typed into the panel's box, named by its caption.
    Machine offline;
    auto& copy = offline.add<TItcStrCopy>(950);
    copy.target = 1;
    copy.constStart = 300;
    copy.nextTarget = 950;
    AddToMachine(MachineId::Offline, offline);
    const std::string path = Save("limit.zmk");
    // The line names the field by its caption and gives the allowed range; 300 is above 256.
    const std::string expected = path + ": Offline: item 950: Cons.Start 300 is outside 0..256\n";

    const QvtRun run = runQvt({"compile", Q(path)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, expected);
    EXPECT_FALSE(Exists(dir.path("limit.ITF")));

    // The check also lists the item errors of the same machine.
    const QvtRun check = runQvt({"check", Q(path)});
    EXPECT_EQ(check.exitCode, 2);
    // The check prints other lines as well, so only containment of the limit line is tested.
    EXPECT_NE(check.err.find(expected), std::string::npos) << check.err;
}

// An output path inside a folder that does not exist ends in exit 2.
TEST_F(CliTest, ImageThatCannotBeWritten)
{
    const std::string path = Save("stock.zmk");
    const QvtRun run = runQvt({"compile", Q(path), "-o", Q(dir.path("missing/stock.ITF"))});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // Only the start of stderr is compared: the two lines up to the image path. The rest of the
    // output is not checked.
    EXPECT_EQ(run.err.rfind(path + ": Could not create the file...\n" + path + ": could not create the image file "
                                + dir.path("missing/stock.ITF"),
                            0),
              0u)
        << run.err;
}

// Runs the tool through a shell so the file size limit applies to it alone. `ulimit -f 8` counts
// 512-byte blocks, which is 4096 bytes.
TEST_F(CliTest, FailedWriteLeavesTheOldImageWhole)
{
    // A file size limit of 4096 bytes makes writing the 12270-byte image fail
    // half-way (with SIGXFSZ ignored, the write reports the error).
    const std::string path = Save("stock.zmk");
    const std::string image = dir.path("stock.ITF");
    writeFile(image, "old image");
    QProcess p;
    // After the -c script, qvtProgram() becomes $0 and the project path becomes $1. exec replaces
    // the shell, so the exit code read back is the tool's own.
    p.start("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" compile \"$1\"", qvtProgram(), Q(path)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(err.rfind(path + ": writing the image file " + image + " failed: ", 0), 0u) << err;
    // The old contents survive the failed write, so the image is not written in place over the old
    // file.
    EXPECT_EQ(readFile(image), "old image");
    // The two files are stock.zmk and stock.ITF.
    EXPECT_EQ(QDir(Q(dir.path(""))).entryList(QDir::Files).size(), 2); // no temporary file left
}

// Both commands treat a missing file and a file the loader refuses as the wrong version or format
// alike: exit 2 with one line on stderr.
TEST_F(CliTest, UnreadableProject)
{
    writeFile(dir.path("old.zmk"), "V100\r\n");
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.path("absent.zmk"), "Error while loading file."},
        {dir.path("old.zmk"), "Incorrect version or file format."},
    };
    for (const Case& c : cases) {
        for (const char* command : {"compile", "check"}) {
            const QvtRun run = runQvt({command, Q(c.path)});
            EXPECT_EQ(run.exitCode, 2) << command;
            EXPECT_EQ(run.err, c.path + ": " + c.message + "\n") << command;
            EXPECT_EQ(run.out, "") << command;
        }
    }
    // Neither command writes an image for a project that did not load.
    EXPECT_FALSE(Exists(dir.path("old.ITF")));
}

// No fixture is needed: only arguments are tested. Help exits 0 on stdout, and bad arguments exit
// 2 on stderr. Outputs are compared by prefix, so an empty expected prefix accepts any text.
TEST(Cli, HelpAndBadArguments)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* outStart;
        const char* errStart;
    } cases[] = {
        {{"compile", "--help"}, 0, "usage: qvt compile PROJECT.zmk [-o IMAGE]", ""},
        {{"check", "-h"}, 0, "usage: qvt check PROJECT.zmk", ""},
        {{"compile"}, 2, "", "qvt compile: missing PROJECT.zmk\nusage: qvt compile"},
        {{"check", "a.zmk", "b.zmk"}, 2, "", "qvt check: unexpected argument b.zmk"},
        {{"check", "a.zmk", "-o", "x"}, 2, "", "qvt check: unknown option -o"},
        {{"check", "a.zmk", "--format", "xml"}, 2, "", "qvt check: unknown format xml (text or json)"},
        {{"compile", "a.zmk", "-o"}, 2, "", "qvt compile: -o needs a value"},
        {{"compile", "--verbose", "a.zmk"}, 2, "", "qvt compile: unknown option --verbose"},
    };
    for (const Case& c : cases) {
        const QvtRun run = runQvt(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << what << ": " << run.out;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << what << ": " << run.err;
    }
}

} // namespace
} // namespace qvt::test
