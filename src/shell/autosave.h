#pragma once

#include "core/project_state.h"
#include "project/recovery.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <string>

class QWidget;

namespace qvt {

// The project as Save would write it if every open window saved first: the
// design window's machine, the variable list's working copy and the label
// window's label, each only when it differs from what the project holds.
// Nothing when no work is unsaved anywhere. `root` is the window the others
// open over.
std::optional<std::string> UnsavedProjectBytes(const ProjectState& project, const QWidget& root);

// Keeps the designer's recovery copy in step with its unsaved work: looks
// every `intervalMs` and writes the copy when the work changed. A message box
// or prompt being answered holds the copy back until it closes, so that no
// edit is caught half-way.
class Autosave : public QObject {
    Q_OBJECT
public:
    Autosave(ProjectState& project, QWidget& root, RecoveryCopy& copy, int intervalMs = 1000);

    // One look, as the timer takes it.
    void Check();

private:
    ProjectState& project_;
    QWidget& root_;
    Autosaver autosaver_;
    QTimer timer_;
};

} // namespace qvt
