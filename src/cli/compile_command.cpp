#include "cli/commands.h"
#include "core/cp1254.h"
#include "core/display_painter.h"
#include "core/headless_messages.h"
#include "compiler/compile_driver.h"
#include "compiler/image_layout.h"
#include "compiler/program_warnings.h"
#include "project/project_file.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qvt::cli {

namespace {

// "dir/stock.zmk" gives "dir/stock.ITF"; a name without an extension gets one.
// This differs on purpose from the designer's rule (ImageFileNameFor), which
// replaces the last three characters: the designer's dialogs always give a
// ".zmk" name, for which both agree, while a path typed here may carry a longer
// extension or none, and cutting three characters off "stock" or "a.project"
// would name the image after a broken stem.
std::string DefaultImagePath(const std::string& project)
{
    const size_t slash = project.rfind('/');
    const size_t dot = project.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? project.substr(0, dot) : project) + ".ITF";
}

// Reads the project; its own messages go to stderr under the project's name.
bool Load(const std::string& path, ProjectState& project, StderrMessages& messages)
{
    return LoadProjectFile(path, project, messages) == LoadResult::Opened;
}

void PrintErrors(const std::string& project, MachineId machine, const ErrorList& errors)
{
    for (const ErrorRecord& e : errors.records())
        std::fprintf(stderr, "%s: %s: item %d: %.*s\n", project.c_str(), machineName(machine), e.id,
                     int(ErrorText(e.code).size()), ErrorText(e.code).data());
}

void PrintFailure(const std::string& project, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", project.c_str(), reason.c_str());
}

int runCompile(const Invocation& invocation)
{
    const std::string path = invocation.argument(0);
    ProjectState project;
    StderrMessages messages(path);
    if (!Load(path, project, messages))
        return 2;

    CompileSettings settings = CompileSettings::ForProject(project);
    settings.imagePath = invocation.isSet("output") ? invocation.path("output") : DefaultImagePath(path);
    const CompileResult result = CompileProject(project, settings, messages);
    switch (result.outcome) {
    case CompileOutcome::ImageWritten:
        std::printf("%s: wrote %s, %zu bytes, checksum 0x%04X\n", path.c_str(), result.imagePath.c_str(),
                    result.image.size(), unsigned(ImageChecksum(result.image)));
        return 0;
    case CompileOutcome::ErrorsInMachine: PrintErrors(path, result.machine, result.errors); return 1;
    case CompileOutcome::CompileFailed: PrintFailure(path, result.reason); return 2;
    }
    return 2;
}

// One line of `qvt check`'s JSON list: an item error ("E" and its code), an
// exceeded limit ("limit") or a finding.
struct Entry {
    std::string rule;
    std::string_view severity;
    std::string machine;
    int item = 0;
    std::vector<int> items;
    std::string text; // Windows-1254 bytes
};

std::string EntryJson(const Entry& e)
{
    std::string out = "{\"rule\": ";
    AppendJsonString(out, e.rule);
    out += ", \"severity\": ";
    AppendJsonString(out, e.severity);
    out += ", \"machine\": ";
    AppendJsonString(out, e.machine);
    out += ", \"item\": " + std::to_string(e.item);
    if (!e.items.empty()) {
        out += ", \"items\": [";
        for (size_t i = 0; i < e.items.size(); ++i)
            out += (i ? ", " : "") + std::to_string(e.items[i]);
        out += ']';
    }
    out += ", \"text\": ";
    AppendJsonString(out, e.text);
    return out + '}';
}

// "PROJECT.zmk: MACHINE: item ID: warning W2 endless-loop: TEXT", without the
// item where the finding is about none.
void PrintFinding(const std::string& project, const ProgramFinding& f)
{
    std::string line = project + ": " + std::string(FindingPlace(f)) + ": ";
    if (f.item != 0)
        line += "item " + std::to_string(f.item) + ": ";
    line += std::string(SeverityName(f.severity)) + " " + std::string(f.rule) + " " + std::string(f.name) + ": "
            + fromCp1254(f.text).toStdString() + "\n";
    std::fputs(line.c_str(), stderr);
}

std::string CountOf(int n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

int runCheck(const Invocation& invocation)
{
    const std::string path = invocation.argument(0);
    const QString format = invocation.value("format");
    if (format != "text" && format != "json")
        return invocation.badArgument("unknown format " + format + " (text or json)");
    const bool json = format == "json";
    const bool warnings = !invocation.isSet("no-warnings");

    ProjectState project;
    StderrMessages messages(path);
    if (!Load(path, project, messages))
        return 2;

    const ProjectCheck check = CheckProject(project, CompileSettings::ForProject(project), messages);
    std::vector<ProgramFinding> findings;
    if (warnings) {
        const PainterFontMetrics metrics;
        findings = FindProjectWarnings(project, metrics);
    }
    int warningCount = 0, noteCount = 0;
    for (const ProgramFinding& f : findings) {
        warningCount += f.severity == FindingSeverity::Warning;
        noteCount += f.severity == FindingSeverity::Note;
    }

    int errorCount = 0;
    for (const MachineCheck& m : check.machines)
        errorCount += m.errors.count();
    const int status = check.hasFailures()                               ? 2
                       : errorCount != 0                                 ? 1
                       : invocation.isSet("strict") && warningCount != 0 ? 1
                                                                         : 0;

    if (json) {
        std::vector<Entry> entries;
        for (const MachineCheck& m : check.machines) {
            for (const ErrorRecord& e : m.errors.records())
                entries.push_back({"E" + std::to_string(e.code),
                                   "error",
                                   machineName(m.machine),
                                   e.id,
                                   {},
                                   std::string(ErrorText(e.code))});
            if (!m.failure)
                continue;
            // The refusal of a waiting item in a timer machine is listed as
            // its finding, one for each such item.
            bool listedAsFinding = false;
            for (const ProgramFinding& f : findings)
                listedAsFinding =
                    listedAsFinding
                    || (f.rule == "W4" && f.machine == m.machine && m.failureItem != 0 && f.item == m.failureItem);
            if (!listedAsFinding)
                entries.push_back({"limit", "error", machineName(m.machine), m.failureItem, {}, m.failureLimit});
        }
        if (check.imageFailure)
            entries.push_back({"limit", "error", "image", 0, {}, *check.imageFailure});
        for (const ProgramFinding& f : findings)
            entries.push_back(
                {std::string(f.rule), SeverityName(f.severity), std::string(FindingPlace(f)), f.item, f.items, f.text});
        std::string out = "[";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? ",\n " : "\n ") + EntryJson(entries[i]);
        out += entries.empty() ? "]\n" : "\n]\n";
        std::fputs(out.c_str(), stdout);
        return status;
    }

    for (const MachineCheck& m : check.machines) {
        PrintErrors(path, m.machine, m.errors);
        if (m.failure)
            PrintFailure(path, *m.failure);
    }
    if (check.imageFailure)
        PrintFailure(path, *check.imageFailure);
    for (const ProgramFinding& f : findings)
        PrintFinding(path, f);
    if (errorCount == 0 && !check.hasFailures()) {
        std::string summary = path + ": no errors";
        if (warningCount != 0)
            summary += ", " + CountOf(warningCount, "warning");
        if (noteCount != 0)
            summary += ", " + CountOf(noteCount, "note");
        std::printf("%s\n", summary.c_str());
    }
    return status;
}

} // namespace

const Argument kProjectArgument{"PROJECT.zmk", "the project file"};

const Command kCompileCommand{
    "compile",
    "compile a project into its terminal image",
    "Compiles the project's four machines, variables, timers, version and label into the terminal image, as the "
    "designer's Compile command does, without its questions. On success prints one summary line.\n"
    "\n"
    "Errors of items are printed one per line as\n"
    "  PROJECT.zmk: MACHINE: item ID: TEXT\n"
    "for the first machine that has any; no image is written then.",
    {kProjectArgument},
    {{{"o", "output"},
      "IMAGE",
      "write the image here (default: the project's path with its extension replaced by ITF)"}},
    "0 image written, 1 items with errors, 2 a limit of the image exceeded (the line says which, and where), the "
    "image could not be written, the project could not be read, or bad arguments.",
    runCompile,
};

const Command kCheckCommand{
    "check",
    "check all four machines of a project and list every error",
    "Compiles all four machines of the project, each one even after a machine with errors, and prints every error "
    "as\n"
    "  PROJECT.zmk: MACHINE: item ID: TEXT\n"
    "and every exceeded limit of the image. Then it lists what would go wrong on the terminal although the "
    "project compiles, each finding as\n"
    "  PROJECT.zmk: MACHINE: item ID: warning RULE NAME: TEXT\n"
    "(\"note\" for a note, \"error\" for a waiting item in a timer machine; MACHINE is \"label\" for the label, "
    "and \"item ID: \" is left out where no single item is meant):\n"
    "  W1 unreachable       an item that no connection leads to\n"
    "  W2 endless-loop      items that loop without waiting for a key\n"
    "  W3 timer-no-return   a timer machine that never reaches Return\n"
    "  W4 timer-waits       an Input, ReadKey or Sync in a timer machine\n"
    "  W5 field-off-screen  an input field past column 20 or row 8\n"
    "  W6 screen-cut        screen text past 20 columns or 8 lines\n"
    "  W7 range             a copy whose constant end lies before its start\n"
    "  W8 timer-off         a timer machine whose main machine is empty\n"
    "  W9 label-outside     a label element partly off the label\n"
    "  W10 missing-target   an exit to an id without an item\n"
    "  N1 never-set         a variable read but never set, starting empty\n"
    "Writes no file. A project without errors gets one summary line on stdout, with the number of warnings and "
    "notes.\n"
    "\n"
    "--format json prints instead, on stdout, one JSON list of every error and finding, one object each:\n"
    "  {\"rule\": \"W2\", \"severity\": \"warning\", \"machine\": \"Online\", \"item\": 4,\n"
    "   \"items\": [4, 7, 9], \"text\": \"...\"}\n"
    "rule is E1..E17 for an item error (its code), \"limit\" for an exceeded limit (machine \"image\" when it is "
    "the image's) and the rule of a finding; severity is error, warning or note; item is 0 where no single item "
    "is meant; items (W2 only) lists the loop. Texts are UTF-8.",
    {kProjectArgument},
    {{{"format"}, "FORMAT", "text or json", "text"},
     {{"no-warnings"}, {}, "list errors only, as before findings were looked for"},
     {{"strict"}, {}, "exit 1 on warnings too"}},
    "0 no errors (warnings or not), 1 items with errors (or, with --strict, warnings), 2 a limit exceeded, the "
    "project could not be read, or bad arguments.",
    runCheck,
};

} // namespace qvt::cli
