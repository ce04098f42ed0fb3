/*
 * Implements the run command: it turns a project or an image file into a terminal image, checks
 * the image against the chosen mode, reads the whole event script, and then drives a headless
 * VirtualTerminal through the events. Every trace event is appended as a JSON line. LoadProgram
 * uses the .zmk extension to choose between compiling a project in memory and reading raw image
 * bytes. While the project loads, its messages are gathered in CollectedMessages so a refusal fits
 * on one line. The trace either streams to stdout in chunks during the run or is written
 * atomically to a file after the terminal ends.
 */
#include "cli/commands.h"

#include "compiler/compile_driver.h"
#include "core/atomic_file.h"
#include "core/headless_messages.h"
#include "core/read_file.h"
#include "project/project_file.h"
#include "terminal/terminal_script.h"
#include "terminal/terminal_values.h"
#include "terminal/virtual_terminal.h"

#include <cstdio>
#include <optional>
#include <string>

namespace qvt::cli {

namespace {

// Keeps what reading a project shows, so that a refusal is one line.
class CollectedMessages : public SilentMessages {
public:
    // Errors are kept apart from other messages, so a refusal reports only the errors, while a
    // successful compile can still print both.
    std::string errors;
    std::string others;

protected:
    // Each run of line breaks becomes one space, and a space is never doubled or put at the start:
    // "a\r\nb" appends "a b ", because the \n sees the space left by \r and is dropped.
    void shown(std::string_view message, bool isError) override
    {
        std::string& to = isError ? errors : others;
        for (char c : message) {
            const bool lineEnd = c == '\r' || c == '\n';
            if (lineEnd && !to.empty() && to.back() != ' ')
                to += ' ';
            else if (!lineEnd)
                to += c;
        }
        // The trailing space separates this message from the next one; Trimmed removes the last
        // one.
        if (!to.empty() && to.back() != ' ')
            to += ' ';
    }
};

// Strips only trailing spaces, which is all CollectedMessages leaves at the ends.
std::string Trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The comparison ignores ASCII case, so "X.ZMK" counts; a name shorter than four characters never
// counts.
bool IsProjectPath(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".zmk";
}

// Names stay empty when an image file is read; only a project fills them, by variable slot.
struct Program {
    std::vector<std::uint8_t> image;
    std::array<std::string, kVariableCount> names;
};

// The image of the project, compiled in memory as `qvt compile` compiles it,
// or the image file; nothing and the reason when it cannot be had.
std::optional<Program> LoadProgram(const std::string& path, std::string& reason)
{
    Program program;
    // Anything not ending in .zmk is read as bytes without a check here; LoadTerminalImage in
    // runRun decides whether it is an image.
    if (!IsProjectPath(path)) {
        const std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes) {
            reason = "cannot read the image";
            return std::nullopt;
        }
        program.image.assign(bytes->begin(), bytes->end());
        return program;
    }
    ProjectState project;
    CollectedMessages messages;
    if (LoadProjectFile(path, project, messages) != LoadResult::Opened) {
        // Falls back to a fixed reason when the loader reported no error text.
        reason = Trimmed(messages.errors.empty() ? "cannot read the project" : messages.errors);
        return std::nullopt;
    }
    const CompileResult result = CompileProjectImage(project, CompileSettings::ForProject(project), messages);
    switch (result.outcome) {
    case CompileOutcome::ImageWritten: break;
    case CompileOutcome::ErrorsInMachine: {
        // Only the first error is named and the rest are counted: three errors give "MACHINE: item
        // ID: TEXT (and 2 more)".
        const ErrorRecord& first = result.errors.records().front();
        reason = std::string(machineName(result.machine)) + ": item " + std::to_string(first.id) + ": "
                 + std::string(ErrorText(first.code));
        if (result.errors.count() > 1)
            reason += " (and " + std::to_string(result.errors.count() - 1) + " more)";
        return std::nullopt;
    }
    case CompileOutcome::CompileFailed: reason = result.reason; return std::nullopt;
    }
    // Warnings from a successful load and compile go to stderr on one line, so a trace on stdout
    // holds only JSON.
    if (!messages.others.empty() || !messages.errors.empty())
        std::fprintf(stderr, "qvt run: %s: %s\n", path.c_str(), Trimmed(messages.others + messages.errors).c_str());
    program.image = result.image;
    for (size_t i = 0; i < program.names.size(); ++i)
        program.names[i] = project.variables[i].name;
    return program;
}

// Options are checked before any file is read; every refusal returns through badArgument or
// kBadArguments, and only a run the program stopped returns 1.
int runRun(const Invocation& invocation)
{
    TerminalOptions options;
    const QString mode = invocation.value("mode");
    if (mode != "online" && mode != "offline")
        return invocation.badArgument("--mode must be online or offline");
    options.mode = mode == "online" ? TerminalMode::Online : TerminalMode::Offline;
    if (invocation.isSet("clock")) {
        const std::optional<std::int64_t> clock = ParseClock(invocation.value("clock").toStdString());
        if (!clock)
            return invocation.badArgument("--clock must be a time YYYY-MM-DDTHH:MM:SS from the year 2000 on");
        options.clock = *clock;
        options.clockSet = true;
    }
    if (!invocation.number("flash-records", 0, 1000000, options.flashCapacity))
        return invocation.badArgument("--flash-records must be a number of records from 0 to 1000000");

    const std::string path = invocation.argument(0);
    std::string reason;
    std::optional<Program> program = LoadProgram(path, reason);
    if (!program) {
        invocation.error(path + ": " + reason);
        return kBadArguments;
    }
    ImageLoad load = LoadTerminalImage(program->image);
    if (!load.image) {
        invocation.error(path + ": " + load.reason);
        return kBadArguments;
    }
    // A non-empty result refuses the image for this mode before the terminal is built.
    if (const std::string missing = MissingProgram(*load.image, options.mode); !missing.empty()) {
        invocation.error(path + ": " + missing);
        return kBadArguments;
    }

    // The whole script is read before anything runs: a malformed line
    // refuses it, and no trace is written.
    ScriptRead script;
    if (invocation.isSet("script")) {
        const std::string scriptPath = invocation.path("script");
        const std::optional<std::string> text = ReadWholeFile(scriptPath);
        if (!text) {
            invocation.error(scriptPath + ": cannot read the script");
            return kBadArguments;
        }
        script = ReadTerminalScript(*text);
        if (!script.ok()) {
            invocation.error(scriptPath + ":" + std::to_string(script.errorLine) + ": " + script.error);
            return kBadArguments;
        }
    }

    // Both a missing --trace and "-" mean standard output.
    const std::string tracePath = invocation.isSet("trace") ? invocation.path("trace") : std::string("-");
    const bool toStdout = tracePath == "-";
    std::string trace;
    // A file is written whole at the end; stdout gets the trace as it grows.
    const auto flush = [&] {
        std::fwrite(trace.data(), 1, trace.size(), stdout);
        trace.clear();
    };
    // Names are copied into options before options is moved into the terminal.
    options.names = program->names;
    VirtualTerminal terminal(std::move(*load.image), std::move(options));
    terminal.SetSink([&](const TraceEvent& event) {
        AppendTraceJson(event, trace);
        // On stdout the buffer is written out once it passes 65536 bytes, which keeps memory
        // bounded; a file trace stays whole in memory until End.
        if (toStdout && trace.size() > (1 << 16))
            flush();
    });
    terminal.Start();
    // Without a script this is the whole run, since the event loop has nothing to apply.
    terminal.RunUntilWait();
    for (const ScriptLine& line : script.events) {
        // After the program stops, the remaining events are skipped, but End still runs so the
        // trace gets its end line.
        if (terminal.state() == RunState::Stopped)
            break;
        terminal.Apply(line.event);
    }
    terminal.End();

    if (toStdout) {
        flush();
        std::fflush(stdout);
    } else {
        FileWriteFailure failure;
        if (!WriteFileAtomically(tracePath, trace, &failure)) {
            invocation.error("could not write " + tracePath + ": " + failure.reason);
            return kBadArguments;
        }
    }
    // A program still waiting after the last event counts as success; only a stop gives 1.
    return terminal.state() == RunState::Stopped ? 1 : 0;
}

} // namespace

const Command kRunCommand{
    "run",
    "run a project or an image on the virtual terminal",
    "Runs the program on a virtual terminal, headless and in virtual time: a project (a file whose name ends in "
    ".zmk) is compiled in memory exactly as 'qvt compile' compiles it; any other file is taken as an image (also "
    "what 'qvt simulate --dump' writes). The script gives the events, one a line:\n"
    "  key K            F1..F5, 0..9, C, E, S, D, ^, v, <, >\n"
    "  type TEXT        text typed into an Input\n"
    "  wait MS          time passes; the timer machine runs when due\n"
    "  host N [TEXT]    the host's answer to a Sync\n"
    "  serial TEXT, ps2 TEXT, din N 0|1, counter N VALUE\n"
    "  # a comment\n"
    "Without a script the run goes until the program first waits. The trace is one JSON object a line: start, "
    "step, set, screen, flash, serial, sync, print, ignored, note and end.",
    {{"PROJECT.zmk|IMAGE.ITF", "the project or the image to run"}},
    {
        {{"mode"}, "MODE", "run the online or the offline program", "online"},
        {{"script"}, "FILE", "the events to run, one a line (UTF-8)"},
        {{"trace"}, "FILE", "write the trace to FILE (default, or -: standard output)"},
        {{"clock"}, "YYYY-MM-DDTHH:MM:SS", "the virtual clock at the start", "2026-01-01T08:00:00"},
        {{"flash-records"}, "N", "the records the flash holds", "1000"},
    },
    "0 the script ran to its end (whether or not the program then waits), 1 the run stopped on an error of the "
    "program (the trace's last line says which), 2 bad arguments, an image or project that cannot be read or is "
    "refused, a project that does not compile, a malformed script line, or a trace that could not be written.",
    runRun,
};

} // namespace qvt::cli
