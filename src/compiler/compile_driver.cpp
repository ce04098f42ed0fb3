/*
 * Compiles a whole project by parsing each machine's text into items and compiling them into one
 * shared image builder in a fixed order, so each timer machine continues after its main machine.
 * CompileProject and CompileProjectImage stop at the first machine with item errors and turn any
 * CompileFailure into a CompileFailed result. CheckProject instead records errors and failures per
 * machine and goes on to the next. Only when every machine compiled cleanly is the label checked
 * and the image laid out or written. CheckMachine compiles one item list with its own throwaway
 * builder.
 */
#include "compiler/compile_driver.h"

#include "compiler/compile_failure.h"
#include "compiler/image_builder.h"
#include "label/label_compiler.h"
#include "model/items_list.h"

#include <memory>

namespace qvt {

namespace {

// Each timer machine follows its main machine, because the builder carries code position and base
// from one to the next.
constexpr MachineId kCompileOrder[4] = {MachineId::Online, MachineId::OnlineTimer, MachineId::Offline,
                                        MachineId::OfflineTimer};

std::string MachineTextProblem(const MachineTextError& error)
{
    std::string text = "line " + std::to_string(error.lineIndex + 1) + " of the machine text: ";
    if (error.recordRefused)
        return text + "text follows the record's end mark";
    return text + "item id " + std::to_string(error.id) + " is outside 1.." + std::to_string(kMaxItemId);
}

// Builds the machine's items from its text and compiles them into `builder`.
// Throws CompileFailure (with the machine set) for an unreadable text too.
void CompileMachineText(TIT& builder, const ProjectState& project, MachineId machine, ErrorList& errors,
                        Messages& messages)
{
    // The optional lets the list be built inside the try and used after it. Only MachineTextError
    // is translated here; other exceptions pass through.
    std::optional<TitcItemsList> items;
    try {
        items.emplace(project.machineText(machine), messages);
    } catch (const MachineTextError& error) {
        CompileFailure failure(MachineTextProblem(error));
        // Setting the machine lets describe name it in the message.
        failure.machine = machine;
        throw failure;
    }
    builder.CompileMachine(machine, *items, errors);
}

// The compiled label is copied into the image as it stands. When the label
// text failed to compile on opening the project, what stands there is the
// failure's message, which must not go to the terminal as its label. A label
// window whose compile failed empties the compiled label instead, after
// telling the user; such a project compiles without a label.
void CheckLabelCompiles(const ProjectState& project)
{
    // Empty label data means the project has no label, so there is nothing to check.
    if (project.labelData.empty())
        return;
    // A separate ProjectState is used so that recompiling the label text leaves the project
    // untouched; on failure its labelData holds the failure's message.
    ProjectState label;
    label.variables = project.variables;
    label.labelText = project.labelText;
    if (!CompileProjectLabel(label)) {
        std::string reason;
        for (char c : label.labelData)
            reason += c == '\r' || c == '\n' ? ' ' : c;
        throw CompileFailure("the label does not compile: " + reason);
    }
}

CompileResult Failed(std::string reason)
{
    CompileResult result;
    result.outcome = CompileOutcome::CompileFailed;
    result.reason = std::move(reason);
    return result;
}

CompileResult Compile(const ProjectState& project, const CompileSettings& settings, Messages& messages, bool writeFile)
{
    if (!project.isOpen())
        return Failed("no project is open");
    try {
        // One builder serves all four machines, so each one continues the code the previous one
        // left.
        auto builder = std::make_unique<TIT>(settings.fileName, settings.version);
        CompileResult result;
        for (MachineId machine : kCompileOrder) {
            CompileMachineText(*builder, project, machine, result.errors, messages);
            // Errors are checked after every machine; because the loop stops at the first
            // non-empty list, result.errors holds only that machine's errors.
            if (!result.errors.empty()) {
                result.outcome = CompileOutcome::ErrorsInMachine;
                result.machine = machine;
                return result;
            }
        }
        CheckLabelCompiles(project);
        if (writeFile) {
            // An empty imagePath falls back to the name the builder derives from the file name.
            result.imagePath = settings.imagePath.empty() ? builder->ImageFileName() : settings.imagePath;
            result.image = builder->WriteImageFile(project, settings.onlineTimerInterval, settings.offlineTimerInterval,
                                                   messages, result.imagePath);
        } else {
            result.image = builder->LayoutImage(project.variables, project.labelData, settings.onlineTimerInterval,
                                                settings.offlineTimerInterval);
        }
        result.outcome = CompileOutcome::ImageWritten;
        return result;
    } catch (const CompileFailure& failure) {
        // Any CompileFailure, including one raised while writing the file, becomes CompileFailed
        // carrying its description.
        return Failed(failure.describe());
    }
}

} // namespace

CompileSettings CompileSettings::ForProject(const ProjectState& project)
{
    CompileSettings settings;
    // A project that was never saved compiles under "noname.itf".
    settings.fileName = project.projectFileName.empty() ? "noname.itf" : project.projectFileName;
    settings.version = project.versionText;
    settings.onlineTimerInterval = project.onlineTimerInterval;
    settings.offlineTimerInterval = project.offlineTimerInterval;
    return settings;
}

CompileResult CompileProject(const ProjectState& project, const CompileSettings& settings, Messages& messages)
{
    return Compile(project, settings, messages, true);
}

CompileResult CompileProjectImage(const ProjectState& project, const CompileSettings& settings, Messages& messages)
{
    return Compile(project, settings, messages, false);
}

CheckResult CheckMachine(MachineId machine, const TitcItemsList& items)
{
    CheckResult result;
    auto builder = std::make_unique<TIT>("temp", "IT111");
    try {
        // Errors gathered before a throw stay in result.errors, so a check can report both item
        // errors and a failure.
        builder->CompileMachine(machine, items, result.errors, true);
    } catch (const CompileFailure& failure) {
        result.failure = failure.describe();
    }
    return result;
}

bool ProjectCheck::hasErrors() const
{
    for (const MachineCheck& m : machines)
        if (!m.errors.empty())
            return true;
    return false;
}

bool ProjectCheck::hasFailures() const
{
    if (imageFailure)
        return true;
    for (const MachineCheck& m : machines)
        if (m.failure)
            return true;
    return false;
}

ProjectCheck CheckProject(const ProjectState& project, const CompileSettings& settings, Messages& messages)
{
    ProjectCheck check;
    if (!project.isOpen()) {
        check.imageFailure = "no project is open";
        return check;
    }
    auto builder = std::make_unique<TIT>(settings.fileName, settings.version);
    for (int i = 0; i < 4; ++i) {
        // Each slot matches the machine at the same index of kCompileOrder.
        MachineCheck& m = check.machines[size_t(i)];
        m.machine = kCompileOrder[i];
        try {
            // A timer machine whose main machine failed is checked on its own.
            CompileMachineText(*builder, project, m.machine, m.errors, messages);
        } catch (const CompileFailure& failure) {
            m.failure = failure.describe();
            // The limit and the blamed item are kept apart from the full line so the caller can
            // show them separately.
            m.failureLimit = failure.limit();
            m.failureItem = failure.itemId;
        }
    }
    // The label and image layout are checked only when no machine had errors or a failure;
    // otherwise imageFailure stays empty.
    if (!check.hasErrors() && !check.hasFailures()) {
        try {
            CheckLabelCompiles(project);
            builder->LayoutImage(project.variables, project.labelData, settings.onlineTimerInterval,
                                 settings.offlineTimerInterval);
        } catch (const CompileFailure& failure) {
            check.imageFailure = failure.describe();
        }
    }
    return check;
}

} // namespace qvt
