/*
 * Folds every open editing window's pending edits into a copy of the project and turns it into
 * project file bytes, which a timer feeds to an Autosaver. UnsavedProjectBytes never changes the
 * project it is given. Check skips a tick while a modal window other than an editing window is
 * open.
 */
#include "shell/autosave.h"

#include "label/label_commands.h"
#include "project/project_file.h"
#include "shell/design_window.h"
#include "shell/label_window.h"
#include "shell/variable_list.h"

#include <QApplication>
#include <QDateTime>

namespace qvt {

namespace {

bool isEditingWindow(const QWidget* widget)
{
    return qobject_cast<const TFTasarim*>(widget) || qobject_cast<const TFDegisken*>(widget)
           || qobject_cast<const TFEtiketDuzenle*>(widget);
}

} // namespace

std::optional<std::string> UnsavedProjectBytes(const ProjectState& project, const QWidget& root)
{
    if (!project.isOpen())
        return std::nullopt;
    ProjectState unsaved = project;
    // project.modified alone makes the work count as edited, even when no window has changes.
    bool edited = project.modified;
    for (TFTasarim* window : root.findChildren<TFTasarim*>()) {
        // Only visible windows count; a hidden one contributes nothing.
        if (window->isVisible() && window->document().isModified()) {
            unsaved.machineText(window->document().machine()) = window->document().CurrentText();
            edited = true;
        }
    }
    for (TFDegisken* window : root.findChildren<TFDegisken*>()) {
        if (window->isVisible() && window->model().differsFrom(project.variables)) {
            window->model().writeTo(unsaved.variables);
            edited = true;
        }
    }
    for (TFEtiketDuzenle* window : root.findChildren<TFEtiketDuzenle*>()) {
        if (!window->isVisible() || !window->HasUnsavedChanges())
            continue;
        // The label is built against unsaved.variables, which the loop above has already updated,
        // so this loop has to come after the variables loop; a label that cannot be built keeps
        // the stored labelText and does not count as an edit.
        if (const std::optional<std::string> label =
                TryBuildLabelText(window->document().design(), unsaved.variables)) {
            unsaved.labelText = *label;
            edited = true;
        }
    }
    if (!edited)
        return std::nullopt;
    return ProjectFileBytes(unsaved);
}

Autosave::Autosave(ProjectState& project, QWidget& root, RecoveryCopy& copy, int intervalMs)
    : QObject(&root), project_(project), root_(root), autosaver_(copy)
{
    connect(&timer_, &QTimer::timeout, this, &Autosave::Check);
    timer_.start(intervalMs);
}

void Autosave::Check()
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && !isEditingWindow(modal))
        return;
    // An empty projectFileName goes into the note as a project never saved; the result is ignored
    // because a failed write is tried again at the next tick.
    autosaver_.Update(UnsavedProjectBytes(project_, root_), project_.projectFileName, QDateTime::currentDateTime());
}

} // namespace qvt
