/*
 * Builds trial programs and shows them in a single trial-run window, which it moves between
 * owners. Window creates that window on first use, or otherwise makes it a top-level window of the
 * requested owner while keeping its geometry, and then shows and raises it. TryProject compiles
 * the open project, TryDrawn compiles with one machine taken from a design window's drawing, and
 * TryImage runs a given image. OwnerClosing hands the window back to home_ so it survives an owner
 * that closes.
 */
#include "shell/trial_launcher.h"

#include "editor/trial_session.h"
#include "shell/design_window.h"
#include "shell/trial_window.h"

namespace qvt {

TrialLauncher::TrialLauncher(ProjectState& project, Messages& messages, FileDialogs& dialogs, QWidget* home)
    : QObject(home), project_(project), messages_(messages), dialogs_(dialogs), home_(home)
{}

TrialLauncher::~TrialLauncher() = default;

TrialRunWindow* TrialLauncher::window() const
{
    // Null before the first trial and after the window is destroyed, since window_ is a QPointer.
    return window_;
}

TrialRunWindow& TrialLauncher::Window(QWidget* owner)
{
    // A window owned by a modal design window stays usable beside it.
    if (!window_) {
        window_ = new TrialRunWindow(messages_, dialogs_, owner);
    } else if (window_->parentWidget() != owner) {
        const QRect geometry = window_->geometry();
        // setParent hides the widget and can move it, so the geometry is saved before and put back
        // after.
        window_->setParent(owner, Qt::Window);
        window_->setGeometry(geometry);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return *window_;
}

bool TrialLauncher::TryProject(const ShowMachineErrors& showErrors)
{
    // Without an open project there is nothing to compile, and false tells the caller that no
    // program runs.
    if (!project_.isOpen())
        return false;
    TrialBuild build = BuildTrialProgram(project_, messages_);
    switch (build.outcome) {
    case CompileOutcome::ImageWritten: Window(home_).SetProgram(std::move(build.program)); return true;
    case CompileOutcome::ErrorsInMachine:
        // Machine errors go to the caller's handler only when one is given.
        if (showErrors)
            showErrors(build.machine, build.errors);
        return false;
    case CompileOutcome::CompileFailed: messages_.ShowError(build.reason); return false;
    }
    return false;
}

bool TrialLauncher::TryDrawn(TFTasarim& design)
{
    MachineText drawn;
    const MachineId machine = design.document().machine();
    // A drawing that cannot be turned into machine text stops the trial before compiling.
    if (!design.document().items().SaveToMachineText(drawn))
        return false;
    TrialBuild build = BuildTrialProgram(project_, messages_, std::make_pair(machine, std::move(drawn)));
    switch (build.outcome) {
    case CompileOutcome::ImageWritten: {
        // The note is set only when the design has unsaved changes, telling the window that the
        // program comes from the drawing and not from the saved file.
        const QString note = design.document().isModified()
                                 ? QString("%1 as drawn, not saved").arg(QString::fromLatin1(machineName(machine)))
                                 : QString();
        Window(&design).SetProgram(std::move(build.program), note);
        return true;
    }
    case CompileOutcome::ErrorsInMachine:
        // Unlike TryProject, machine errors are shown here as one message.
        messages_.ShowError(DescribeMachineErrors(build.machine, build.errors));
        return false;
    case CompileOutcome::CompileFailed: messages_.ShowError(build.reason); return false;
    }
    return false;
}

bool TrialLauncher::TryImage(std::vector<std::uint8_t> image, const std::optional<ProjectState>& project,
                             QWidget* owner)
{
    Window(owner ? owner : home_).SetProgram(ImageTrialProgram(std::move(image), project), "the uploaded image");
    return true;
}

void TrialLauncher::DesignWindowClosing(TFTasarim& design)
{
    OwnerClosing(design);
}

void TrialLauncher::OwnerClosing(QWidget& owner)
{
    // Only a window owned by the closing owner moves; its visibility and geometry are kept across
    // the change of parent.
    if (window_ && window_->parentWidget() == &owner) {
        const bool shown = window_->isVisible();
        const QRect geometry = window_->geometry();
        window_->setParent(home_, Qt::Window);
        window_->setGeometry(geometry);
        if (shown)
            window_->show();
    }
}

} // namespace qvt
