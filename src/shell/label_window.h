#pragma once

#include "core/display_list.h"
#include "core/display_painter.h"
#include "core/file_dialogs.h"
#include "core/messages.h"
#include "core/project_state.h"
#include "label/label_document.h"
#include "label/label_preview.h"
#include "label/label_printer.h"
#include "shell/label_ruler.h"

#include <QDialog>

#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStyle;
class QToolBar;

namespace qvt {

class LabelPictureWidget;

inline constexpr std::string_view kLabelWindowCaption = "Label Desing";

// The label window: the project's label drawn on a white surface at its real
// size on the screen, its tools and property editors, and beside it the print
// preview, drawn from the very printer stream a test print sends. The label
// itself lives in a LabelDocument; the window passes mouse and editor events
// to it and draws what it says changed. Nothing reaches the project before
// Save.
class TFEtiketDuzenle : public QDialog {
    Q_OBJECT

public:
    // `pixelsPerMm` 0 takes the screen's.
    TFEtiketDuzenle(ProjectState& project, Messages& messages, FileDialogs& dialogs, PrinterOutput& printer,
                    PrinterPortMap ports, QWidget* parent = nullptr, double pixelsPerMm = 0);
    ~TFEtiketDuzenle() override;

    // Loads the label text, as when the window opens for it; the text becomes
    // SavedLabelText.
    void LoadLabel(const std::string& labelText);

    LabelDocument& document() { return *document_; }
    double pixelsPerMm() const { return pixelsPerMm_; }
    const std::string& savedLabelText() const { return savedLabelText_; }
    const std::string& currentDesignFile() const { return designFile_; }
    // The label text Save would store differs from the one last saved.
    bool HasUnsavedChanges() const;
    QWidget* surface() const;
    QWidget* preview() const;
    const DisplayList& surfacePicture() const;
    const DisplayList& previewPicture() const;

    // Commands.
    void aSilExecute();
    void aTemizleExecute();
    void aExportExecute();
    void aImportExecute();
    void aCompileExecute();
    void aSaklaExecute();
    void bYazdirClick();
    void aCikExecute();

    // The window's actions and widgets, by their inherited names.
    QAction* aSec() const { return aSec_; }
    QAction* aAlan() const { return aAlan_; }
    QAction* aYazi() const { return aYazi_; }
    QAction* aYatay() const { return aYatay_; }
    QAction* aBarkod() const { return aBarkod_; }
    QAction* aSil() const { return aSil_; }
    QAction* aTemizle() const { return aTemizle_; }
    QAction* aExport() const { return aExport_; }
    QAction* aImport() const { return aImport_; }
    QAction* aCompile() const { return aCompile_; }
    QAction* aSakla() const { return aSakla_; }
    QAction* aCik() const { return aCik_; }
    QAction* aUndo() const { return aUndo_; }
    QAction* aRedo() const { return aRedo_; }

    QSpinBox* eX() const { return eX_; }
    QSpinBox* eY() const { return eY_; }
    QSpinBox* eX1() const { return eX1_; }
    QSpinBox* eY1() const { return eY1_; }
    QComboBox* eFont() const { return eFont_; }
    QComboBox* eAlan() const { return eAlan_; }
    QLineEdit* eYazi() const { return eYazi_; }
    QLabel* lx() const { return lx_; }
    QLabel* ly() const { return ly_; }
    QLabel* lx1() const { return lx1_; }
    QLabel* ly1() const { return ly1_; }
    QLabel* lfont() const { return lfont_; }
    QLabel* lAlan() const { return lAlan_; }
    QLabel* lYazi() const { return lYazi_; }
    QComboBox* eEtiketTipi() const { return eEtiketTipi_; }
    QComboBox* eYon() const { return eYon_; }
    QComboBox* eBarkodTipi() const { return eBarkodTipi_; }
    QPushButton* bYazdir() const { return bYazdir_; }
    QGroupBox* prsecim() const { return prsecim_; }
    QRadioButton* prLpt1() const { return prLpt1_; }
    QRadioButton* prCom1() const { return prCom1_; }
    RulerLabel* LEn() const { return LEn_; }
    RulerLabel* LBoy() const { return LBoy_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void FormCreate();
    bool FormCloseQuery();
    QAction* MakeAction(const char* name, const char* caption, int image, bool checkable = false);
    // The parts are built in the order the focus goes through them.
    void BuildLayout();
    void BuildToolBar();
    QWidget* BuildPropertyPanel();
    QWidget* BuildSurfaceArea();
    QWidget* BuildPreviewArea();
    void ConnectEditors();
    void UndoStepsChanged();

    LabelDocument::Tool tool() const;
    void PressSelectTool();
    void ShowInTextBox(const QString& text);
    void SurfacePressed(int x, int y);
    void SurfaceMoved(int x, int y, bool leftButtonOnly);
    void SurfaceReleased();
    void EditorChanged(LabelDocument::Editor source);
    void LabelPropertyChanged();
    LabelDocument::EditorValues editorValues() const;
    std::string chosenVariable() const;

    // Brings selectors, surface, rulers, editors and preview up to the document.
    void DocumentChanged();
    void LayOutPanel();
    void ShowDesignFile(const std::string& path);
    // Writes the design into the current design file, asking for one first
    // when there is none. False when the user cancelled.
    bool SaveToDesignFile();

    ProjectState& project_;
    Messages& messages_;
    FileDialogs& dialogs_;
    PrinterOutput& printer_;
    PrinterPortMap ports_;
    double pixelsPerMm_;

    std::unique_ptr<PainterFontMetrics> metrics_;
    std::unique_ptr<LabelDocument> document_;
    std::unique_ptr<LabelPreviewer> previewer_;
    DisplayList surfacePicture_;
    DisplayList previewPicture_;
    bool previewCompiles_ = false;
    // Bounds of the selected element as last drawn, so a drag repaints only
    // where it was and where it is.
    PixelRect lastSelectedBounds_{};

    std::string savedLabelText_;
    // The label text the design built when it was loaded or last saved: what
    // "unsaved" is measured against (a label text written elsewhere need not
    // come back byte for byte).
    std::string savedBuild_;
    std::string designFile_;
    bool editorsArmed_ = true;
    bool closing_ = false;

    QAction* aSec_ = nullptr;
    QAction* aAlan_ = nullptr;
    QAction* aYazi_ = nullptr;
    QAction* aYatay_ = nullptr;
    QAction* aBarkod_ = nullptr;
    QAction* aSil_ = nullptr;
    QAction* aTemizle_ = nullptr;
    QAction* aExport_ = nullptr;
    QAction* aImport_ = nullptr;
    QAction* aCompile_ = nullptr;
    QAction* aSakla_ = nullptr;
    QAction* aCik_ = nullptr;
    QAction* aUndo_ = nullptr;
    QAction* aRedo_ = nullptr;
    QSpinBox* eX_ = nullptr;
    QSpinBox* eY_ = nullptr;
    QSpinBox* eX1_ = nullptr;
    QSpinBox* eY1_ = nullptr;
    QComboBox* eFont_ = nullptr;
    QComboBox* eAlan_ = nullptr;
    QLineEdit* eYazi_ = nullptr;
    QLabel* lx_ = nullptr;
    QLabel* ly_ = nullptr;
    QLabel* lx1_ = nullptr;
    QLabel* ly1_ = nullptr;
    QLabel* lfont_ = nullptr;
    QLabel* lAlan_ = nullptr;
    QLabel* lYazi_ = nullptr;
    QComboBox* eEtiketTipi_ = nullptr;
    QComboBox* eYon_ = nullptr;
    QComboBox* eBarkodTipi_ = nullptr;
    QPushButton* bYazdir_ = nullptr;
    QGroupBox* prsecim_ = nullptr;
    QRadioButton* prLpt1_ = nullptr;
    QRadioButton* prCom1_ = nullptr;
    RulerLabel* LEn_ = nullptr;
    RulerLabel* LBoy_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QStyle* compactButtons_ = nullptr;
    QActionGroup* tools_ = nullptr;
    LabelPictureWidget* surface_ = nullptr;
    LabelPictureWidget* preview_ = nullptr;
    QScrollArea* surfaceScroll_ = nullptr;
    QScrollArea* previewScroll_ = nullptr;
};

// Opens the label window on the project's label text, modally; the window is
// freed when it closes.
void ShowLabelWindow(ProjectState& project, Messages& messages, FileDialogs& dialogs, QWidget* parent);

} // namespace qvt
