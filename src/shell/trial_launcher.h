#pragma once

#include "core/file_dialogs.h"
#include "core/messages.h"
#include "core/project_state.h"
#include "project/compile_step.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace qvt {

class TFTasarim;
class TrialRunWindow;

// Opens the one trial-run window and hands it the program to run: the
// project compiled in memory (Try in the main window), a design window's
// machine as drawn (its Try button), or an image a terminal burned.
class TrialLauncher : public QObject {
    Q_OBJECT
public:
    TrialLauncher(ProjectState& project, Messages& messages, FileDialogs& dialogs, QWidget* home);
    ~TrialLauncher() override;

    // Compiles as Compile does, without the save question and without a file:
    // a machine with errors goes to `showErrors` and nothing runs. True when
    // the window shows the program.
    bool TryProject(const ShowMachineErrors& showErrors);
    // The design window's machine as it stands, beside that window.
    bool TryDrawn(TFTasarim& design);
    // An image, with the project it came from for names and pictures;
    // beside `owner` when that is a modal window still open.
    bool TryImage(std::vector<std::uint8_t> image, const std::optional<ProjectState>& project,
                  QWidget* owner = nullptr);

    // A design window (or another modal owner) closes: a trial window living
    // beside it comes home.
    void DesignWindowClosing(TFTasarim& design);
    void OwnerClosing(QWidget& owner);

    TrialRunWindow* window() const;

private:
    TrialRunWindow& Window(QWidget* owner);

    ProjectState& project_;
    Messages& messages_;
    FileDialogs& dialogs_;
    QWidget* home_;
    QPointer<TrialRunWindow> window_;
};

} // namespace qvt
