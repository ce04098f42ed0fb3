#pragma once

#include "core/display_list.h"
#include "core/display_painter.h"
#include "core/file_dialogs.h"
#include "core/messages.h"
#include "core/project_state.h"
#include "editor/machine_document.h"
#include "editor/warning_markers.h"
#include "editor/machine_editor.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace qvt {

class DesignCanvas;
class PropertyPanel;
class TextMeasurer;

// The window titles of the four machines.
QString DesignWindowTitle(MachineId machine);

// Whether the machine may hold items of `kind` (the tools it shows).
bool MachineAllowsKind(MachineId machine, std::int32_t kind);

// The design window of one machine: the tool pages, the picture, the property
// panel and the error list. It edits the machine through its document and
// writes it back into the project only on Save or on Yes to the save
// question. Shown modally by the main window.
class TFTasarim : public QDialog, private CellView {
    Q_OBJECT

public:
    // Null after a message when the machine's text cannot be read.
    static std::unique_ptr<TFTasarim> Create(ProjectState& project, MachineId machine, Messages& messages,
                                             FileDialogs& dialogs, const ErrorList& errors = {},
                                             QWidget* parent = nullptr);
    ~TFTasarim() override;

    MachineDocument& document() { return *document_; }
    MachineEditor& editor() { return *editor_; }
    DesignCanvas& canvas() { return *canvas_; }
    PropertyPanel& panel() { return *panel_; }
    QTabWidget& toolPages() { return *toolPages_; }
    QTableWidget& errorList() { return *errorList_; }
    const DisplayList& picture() { return editor_->Picture(); }
    std::optional<ItemKind> currentTool() const { return editor_->tool(); }
    MouseZone mouseZone() const { return editor_->mouseZone(); }
    // The warnings the last Compile found in this machine, listed after its
    // errors, and their markers over the picture.
    const std::vector<ProgramFinding>& findings() const { return findings_; }
    const std::vector<WarningMarker>& markers() const { return markers_; }

    // The tool button of `kind` (none: the Select button of the first page),
    // null when the window has none.
    QToolButton* toolButton(std::optional<ItemKind> kind) const;
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }

    // Commands.
    void SaveCommand();
    void ExportCommand();
    void ImportCommand();
    void CompileCommand();
    void LocateError(int row);
    void ChooseTool(std::optional<ItemKind> kind);

    // Edits of the pop-up menu, on the selected cell.
    void DeleteItemCommand();
    void DeleteConnectionCommand();
    void MarkEntryPointCommand();
    void InsertRowOrColumnCommand(bool before, bool isRow);
    void DeleteRowOrColumnCommand(bool isRow);

    // Selects the cell, scrolls it into view and shows it in a visible panel.
    void SelectCell(int row, int column);

signals:
    // Try: run the machine as drawn on the virtual terminal.
    void tryRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private slots:
    // Called queued, once the event that changed the machine is handled.
    void ShowRoutingMessages();

private:
    TFTasarim(ProjectState& project, MachineId machine, Messages& messages, FileDialogs& dialogs,
              std::unique_ptr<MachineDocument> document, std::unique_ptr<PainterFontMetrics> metrics,
              std::unique_ptr<TextMeasurer> measurer, QWidget* parent);

    void BuildLayout();
    QToolBar* BuildToolPage(const QString& title,
                            const std::vector<std::pair<const char*, std::optional<ItemKind>>>& tools);
    void AddCommandButtons(QToolBar* bar);
    void FillErrorList(const ErrorList& errors, std::vector<ProgramFinding> findings = {});
    void PlaceMarkers();
    // Shows what an event did: the cursor, the tool buttons, the panel, and
    // the question the editor wants asked (whose answer goes back to it).
    void Show(const Gesture& gesture);
    void ShowTool();
    void OnDocumentChanged();
    bool RevealCell(int row, int column) override;
    // The answer to the save question; false when the window must stay.
    bool SaveQuestion();

    void OnMousePressed(QPoint p, Qt::MouseButton button);
    void ShowContextMenu(QPoint picturePoint);
    void UpdateTitle();

    ProjectState& project_;
    MachineId machine_;
    Messages& messages_;
    FileDialogs& dialogs_;
    std::unique_ptr<PainterFontMetrics> metrics_;
    std::unique_ptr<TextMeasurer> measurer_;
    std::unique_ptr<MachineDocument> document_;
    std::unique_ptr<MachineEditor> editor_;

    QTabWidget* toolPages_ = nullptr;
    DesignCanvas* canvas_ = nullptr;
    PropertyPanel* panel_ = nullptr;
    QTableWidget* errorList_ = nullptr;
    std::vector<std::pair<ItemKind, QToolButton*>> toolButtons_;
    std::vector<QToolButton*> selectButtons_;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    ErrorList errors_;
    std::vector<ProgramFinding> findings_;
    std::vector<WarningMarker> markers_;
    DisplayList markerOverlay_;
};

} // namespace qvt
