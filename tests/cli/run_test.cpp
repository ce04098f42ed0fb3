// `qvt run`: the sample's kept traces, images as files and as uploads dump
// them, and every way a run is refused or stops.
#include "golden_runs.h"
#include "qvt_runner.h"

#include "compiler/compile_driver.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "project/project_file.h"

#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qvt::test {
namespace {

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Splits on '\n' and drops the newlines. A final newline adds no empty line, so "a\nb\n" and
// "a\nb" both give {"a", "b"}. A blank line in between gives an empty string, and empty text gives
// no lines.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // When no newline is left, substr already took the rest, and start jumps to the end so the
        // loop stops.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Each golden run is checked twice. First the trace goes to stdout and is compared byte for byte
// with the kept trace. Then it goes to a file with --trace, where stdout must stay empty and the
// file must hold the same text.
TEST(RunCommand, GivesTheKeptTracesOfTheSample)
{
    TempDir dir;
    for (const GoldenRun& g : kGoldenRuns) {
        SCOPED_TRACE(g.name);
        // Options are added only where the golden run departs from what the command does without
        // them: online mode, 1000 flash records and no clock.
        QStringList args = {"run", Q(sourcePath("examples/stockcount.zmk")), "--script", Q(sourcePath(g.script))};
        if (g.mode == TerminalMode::Offline)
            args << "--mode"
                 << "offline";
        if (g.flashRecords != 1000)
            args << "--flash-records" << QString::number(g.flashRecords);
        if (g.clock)
            args << "--clock" << g.clock;
        const QvtRun toStdout = runQvt(args);
        EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
        EXPECT_EQ(toStdout.err, "");
        EXPECT_EQ(toStdout.out, readFile(sourcePath(g.trace)));

        // One path serves every golden run, so the comparison holds only if each run replaces the
        // previous run's file.
        const std::string tracePath = dir.path("trace.jsonl");
        // operator<< appends to args itself, which is harmless because args is rebuilt on the next
        // pass.
        const QvtRun toFile = runQvt(args << "--trace" << Q(tracePath));
        EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(readFile(tracePath), toStdout.out);
    }
}

TEST(RunCommand, RunsAnImageFileAndWhatAnUploadDumps)
{
    TempDir dir;
    ProjectState project;
    ScriptedMessages messages;
    // The image is compiled in-process from the same project the other runs load, so all three
    // runs execute the same program.
    ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    const CompileResult compiled = CompileProjectImage(project, CompileSettings::ForProject(project), messages);
    ASSERT_EQ(compiled.outcome, CompileOutcome::ImageWritten);
    const std::string image(compiled.image.begin(), compiled.image.end());
    std::string dumped = image;
    // Rounds the length up to a multiple of 64 and fills the gap with 0xFF. A 12270-byte image
    // would become 12288 bytes; an image that is already a multiple of 64 gets nothing added.
    dumped.resize((image.size() + 63) / 64 * 64, '\xFF');
    writeFile(dir.path("STOCK.ITF"), image);
    writeFile(dir.path("dump.bin"), dumped);

    const std::string script = sourcePath(kGoldenRuns[0].script);
    const QvtRun fromProject = runQvt({"run", Q(sourcePath("examples/stockcount.zmk")), "--script", Q(script)});
    const QvtRun fromImage = runQvt({"run", Q(dir.path("STOCK.ITF")), "--script", Q(script)});
    const QvtRun fromDump = runQvt({"run", Q(dir.path("dump.bin")), "--script", Q(script)});
    EXPECT_EQ(fromImage.exitCode, 0) << fromImage.err;
    // The dump's padding must not change the trace.
    EXPECT_EQ(fromDump.out, fromImage.out);
    EXPECT_EQ(fromDump.exitCode, 0) << fromDump.err;
    // An image knows no names but the default ones; all else is the same.
    std::string renamed = fromProject.out;
    // Names are matched with their quotes, so only whole JSON strings are replaced. The search
    // goes on from the replaced spot, which cannot loop because no slot text contains a name.
    for (const auto& [name, slot] : {std::pair<std::string, std::string>{"\"ItemCode\"", "\"str01\""},
                                     {"\"Clock\"", "\"str02\""},
                                     {"\"Quantity\"", "\"int01\""},
                                     {"\"Records\"", "\"int02\""}})
        for (size_t at = renamed.find(name); at != std::string::npos; at = renamed.find(name, at))
            renamed.replace(at, name.size(), slot);
    EXPECT_EQ(fromImage.out, renamed);
}

TEST(RunCommand, WithoutAScriptRunsToTheFirstWait)
{
    // With no script the run ends at the first wait, so the trace is start, the first screen and
    // end.
    const QvtRun run = runQvt({"run", Q(sourcePath("examples/stockcount.zmk")), "--clock", "2030-06-15T12:00:00"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = LinesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "{\"event\":\"start\",\"mode\":\"online\",\"clock\":\"2030-06-15T12:00:00\"}");
    // Only the start of the screen event is fixed: its first line, padded to 20 characters.
    EXPECT_TRUE(lines[1].starts_with("{\"event\":\"screen\",\"lines\":[\"    STOCK COUNT     \""));
    EXPECT_EQ(lines[2], "{\"event\":\"end\",\"reason\":\"script ended\",\"waiting\":\"key\"}");
}

// A project whose Online machine adds forever; and one with an error.
void WriteProject(const std::string& path, bool endless, bool withError)
{
    ProjectState project;
    ScriptedMessages messages;
    // newProject gives the project its empty machine texts before the Online one is written.
    project.newProject();
    TitcItemsList items(messages);
    auto add = std::make_unique<TItcProcess>();
    add->id = 1;
    add->kind = add->KindNumber();
    // Target 0 is what makes the item fail with "Target must be selected" in the refusal cases
    // below.
    add->target = withError ? 0 : 31;
    add->operation = OpAdd;
    add->constValue = 1;
    // A Next pointing at its own id 1 repeats the addition without ever waiting; 2 goes on to the
    // key menu.
    add->nextTarget = endless ? 1 : 2;
    items.PutItem(std::move(add));
    auto halt = std::make_unique<TItcReadKeyMenu>();
    halt->id = 2;
    halt->kind = halt->KindNumber();
    // Enter leads back to the menu itself, so the program keeps waiting for keys.
    halt->enterTarget = 2;
    items.PutItem(std::move(halt));
    // A failing ASSERT_TRUE here only returns from this helper; the calling test keeps running
    // with whatever was written.
    ASSERT_TRUE(items.SaveToMachineText(project.machineText(MachineId::Online)));
    ASSERT_TRUE(WriteProjectFile(path, project));
}

TEST(RunCommand, AnErrorOfTheProgramEndsTheTraceAndExitsOne)
{
    TempDir dir;
    WriteProject(dir.path("loop.zmk"), true, false);
    // The key is never read, because the program never reaches a wait.
    writeFile(dir.path("events"), "key E\n");
    const QvtRun run =
        runQvt({"run", Q(dir.path("loop.zmk")), "--script", Q(dir.path("events")), "--trace", Q(dir.path("t"))});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = LinesOf(readFile(dir.path("t")));
    // start, a set and a step for each of the 100,000 additions, end
    ASSERT_EQ(lines.size(), 1u + 2u * 100000u + 1u);
    EXPECT_EQ(lines.back(),
              "{\"event\":\"end\",\"reason\":\"no wait after 100,000 instructions\",\"waiting\":\"none\"}");
}

TEST(RunCommand, RefusesWithOneLineAndExitTwo)
{
    TempDir dir;
    WriteProject(dir.path("good.zmk"), false, false);
    // The upper-case extension is still read as a project, as the compile message expected for it
    // shows.
    WriteProject(dir.path("bad.ZMK"), false, true);
    // One byte short of the 12270-byte minimum named in the message.
    writeFile(dir.path("short.ITF"), std::string(12269, '\0'));
    writeFile(dir.path("script"), "key E\n\nwait soon\n");
    // The space in the name checks that the path reaches the command as one argument.
    writeFile(dir.path("good script"), "key E\n");
    const std::string good = dir.path("good.zmk");
    const std::string trace = dir.path("never.jsonl");

    // A bad argument gets the usage line after its reason; a refused file
    // only its one line.
    struct Case {
        QStringList args;
        std::string err;
        bool usage = false;
    };
    const std::vector<Case> cases = {
        {{"run", Q(good), "--mode", "both"}, "qvt run: --mode must be online or offline\nusage: qvt run ", true},
        {{"run", Q(good), "--clock", "2026-01-01 08:00"},
         "qvt run: --clock must be a time YYYY-MM-DDTHH:MM:SS from the year 2000 on\nusage: qvt run ",
         true},
        {{"run", Q(good), "--flash-records", "-1"},
         "qvt run: --flash-records must be a number of records from 0 to 1000000\nusage: qvt run ",
         true},
        {{"run", Q(dir.path("none.ITF"))}, "qvt run: " + dir.path("none.ITF") + ": cannot read the image\n"},
        {{"run", Q(dir.path("short.ITF"))},
         "qvt run: " + dir.path("short.ITF") + ": the image is 12269 bytes long; an image has at least 12270\n"},
        {{"run", Q(dir.path("bad.ZMK"))},
         "qvt run: " + dir.path("bad.ZMK") + ": Online: item 1: Target must be selected\n"},
        {{"run", Q(good), "--mode", "offline"}, "qvt run: " + good + ": the image has no Offline program\n"},
        {{"run", Q(good), "--script", Q(dir.path("script")), "--trace", Q(trace)},
         "qvt run: " + dir.path("script") + ":3: wait needs a number of milliseconds from 0 to 2147483647\n"},
        {{"run", Q(good), "--script", Q(dir.path("absent"))},
         "qvt run: " + dir.path("absent") + ": cannot read the script\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QvtRun run = runQvt(c.args);
        EXPECT_EQ(run.exitCode, 2);
        // A usage line follows the reason, so only the start of stderr is compared.
        if (c.usage)
            EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        else
            EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // The script case also named a trace file; the script is rejected before that file is created.
    EXPECT_FALSE(QFile::exists(Q(trace)));

    // The same project runs with a valid script, so the refusals above come from the options and
    // files, not from the project.
    const QvtRun fine = runQvt({"run", Q(good), "--script", Q(dir.path("good script"))});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
}

} // namespace
} // namespace qvt::test
