/*
 * The label design window builds a tool bar of actions, a property panel, the label surface and a
 * print preview, and routes all of them through a LabelDocument that holds the design and its undo
 * stack. Surface mouse signals and panel edits go into the document, and its changed signal comes
 * back to DocumentChanged, which refills the panel and rebuilds both display lists. editorsArmed_
 * keeps the window's own refilling of boxes from being sent back as edits. Unsaved changes are
 * judged by comparing built label text, and Exit, Escape and the close box all pass through one
 * question.
 */
#include "shell/label_window.h"

#include "core/cp1254.h"
#include "core/headless_messages.h"
#include "label/label_commands.h"
#include "label/label_design_file.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "shell/command_images.h"
#include "shell/label_picture_widget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QValidator>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <initializer_list>

namespace qvt {

namespace {

// Decodes the bytes with Qt's file-name decoding rather than as UTF-8 or Latin-1, so paths in the
// local encoding come out right.
QString LocalPath(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

// The barcode type box's tooltip; the bytes are UTF-8 and are read with fromUtf8.
const char kBarcodeTypeHint[] = "ITF25 : Alan Değerleri Nümerik ve Toplam Uzunluk Çift Hane sayı olmalıdır. "
                                "CODE39 : Alfanümerik Alan destekler.";

// The least width of the property panel. FormCreate widens it when its contents need more.
constexpr int kPanelWidth = 200;

// Tool buttons with half the horizontal padding of the style.
class CompactToolButtonStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ToolButton)
            result.setWidth(std::max(size.width() + 2, result.width() - (result.width() - size.width()) / 2));
        return result;
    }
};

// Turns each line break (CR LF, CR or LF) of what is typed or pasted into one
// space.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        // Text without a line break passes unchanged, so ordinary typing costs no copy.
        if (!input.contains(QLatin1Char('\r')) && !input.contains(QLatin1Char('\n')))
            return Acceptable;
        QString flat;
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            // The CR of a CR LF pair is dropped and its LF later becomes the space. Each dropped
            // CR before the cursor moves the cursor back one: "ab\r\ncd" with pos 6 becomes "ab
            // cd" with pos 5.
            if (c == QLatin1Char('\r') && i + 1 < input.size() && input[i + 1] == QLatin1Char('\n')) {
                if (i < pos)
                    --newPos;
                continue;
            }
            flat += c == QLatin1Char('\r') || c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
        }
        input = flat;
        pos = std::min(newPos, int(flat.size()));
        // The input is never rejected, only rewritten, so a paste always goes in.
        return Acceptable;
    }
};

// The longest input the machines read into each variable, by variable index:
// a value of that length is what a barcode of the variable prints when it
// has no initial value.
std::map<int, int> InputLengthsOf(const ProjectState& project)
{
    std::map<int, int> lengths;
    // With no machine texts the map stays empty. The barcode sample then gives an empty value for
    // any variable without an initial value.
    if (!project.machineTexts)
        return lengths;
    for (const MachineText& text : *project.machineTexts) {
        SilentMessages quiet;
        try {
            const TitcItemsList items(text, quiet);
            for (std::int32_t id = 1; id <= kMaxItemId; ++id) {
                // dynamic_cast yields null for any item that is not an input menu, so only inputs
                // count.
                const auto* input = dynamic_cast<const TItcInputMenu*>(items.ItemById(id));
                if (!input)
                    continue;
                // The terminal reads 20 characters for a length of 0; a real
                // number has its integer digits in the format.
                int length = input->inputSize != 0 ? input->inputSize : 20;
                // For example, inputSize 8 with format 0x64 has 3 in bits 5 to 7 and 4 in the low
                // five bits, so the length is 12.
                if (((input->inputFormat >> 5) & 7) == 3)
                    length += input->inputFormat & 0x1F;
                // Several inputs into one variable keep the longest, clamped to 1..255. operator[]
                // starts a new entry at 0, so the first length always wins over it.
                int& known = lengths[input->target];
                known = std::max(known, std::clamp(length, 1, 255));
            }
        } catch (const std::exception&) {
            // A machine that does not read tells nothing about its inputs.
        }
    }
    return lengths;
}

PixelRect United(const PixelRect& a, const PixelRect& b)
{
    // A rectangle with no width or height counts as nothing, so the union with it is the other
    // rectangle. When both are empty, b is returned.
    if (a.Width() <= 0 || a.Height() <= 0)
        return b;
    if (b.Width() <= 0 || b.Height() <= 0)
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

TFEtiketDuzenle::TFEtiketDuzenle(ProjectState& project, Messages& messages, FileDialogs& dialogs,
                                 PrinterOutput& printer, PrinterPortMap ports, QWidget* parent, double pixelsPerMm)
    : QDialog(parent), project_(project), messages_(messages), dialogs_(dialogs), printer_(printer),
      ports_(std::move(ports)), pixelsPerMm_(pixelsPerMm)
{
    setObjectName("TFEtiketDuzenle");
    // A non-positive argument means use the screen. At 96 logical dots per inch that is about 3.78
    // pixels per millimetre.
    if (pixelsPerMm_ <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        pixelsPerMm_ = (screen ? screen->logicalDotsPerInch() : 96.0) / 25.4;
    }
    // The document and the previewer are built from *metrics_, so the metrics are made first.
    metrics_ = std::make_unique<PainterFontMetrics>();
    document_ = std::make_unique<LabelDocument>(project_.variables, *metrics_, pixelsPerMm_);
    previewer_ = std::make_unique<LabelPreviewer>(*metrics_);
    // Every document change comes back through DocumentChanged, which refills the panel and
    // redraws both pictures.
    connect(document_.get(), &LabelDocument::changed, this, &TFEtiketDuzenle::DocumentChanged);

    // The third argument picks a picture through commandImage. The five tool actions are checkable
    // so that the group below can keep one of them down.
    aSec_ = MakeAction("aSec", "Select", 10, true);
    aAlan_ = MakeAction("aAlan", "Variable", 34, true);
    aYazi_ = MakeAction("aYazi", "Text", 31, true);
    aYatay_ = MakeAction("aYatay", "Line", 32, true);
    aBarkod_ = MakeAction("aBarkod", "BarCode", 29, true);
    aSil_ = MakeAction("aSil", "Delete", 33);
    aTemizle_ = MakeAction("aTemizle", "Clear", 28);
    aExport_ = MakeAction("aExport", "Export", 23);
    aImport_ = MakeAction("aImport", "Import", 22);
    // The shared list gives Compile the Variable tool's picture; here it has
    // the one the main window's Compile shows.
    aCompile_ = MakeAction("aCompile", "Compile", 4);
    aSakla_ = MakeAction("aSakla", "Save", 1);
    aCik_ = MakeAction("aCik", "Exit", 0);
    aCik_->setToolTip(QStringLiteral("Çık"));

    // Undo and Redo keep their short captions on the tool bar; the step they
    // take back or do again is named in their tooltips.
    QUndoStack& stack = document_->undoStack();
    aUndo_ = MakeAction("aUndo", "Undo", kUndoImage);
    aUndo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    aRedo_ = MakeAction("aRedo", "Redo", kRedoImage);
    aRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(aUndo_, &QAction::triggered, &stack, &QUndoStack::undo);
    connect(aRedo_, &QAction::triggered, &stack, &QUndoStack::redo);
    connect(&stack, &QUndoStack::indexChanged, this, &TFEtiketDuzenle::UndoStepsChanged);
    connect(&stack, &QUndoStack::cleanChanged, this, &TFEtiketDuzenle::UndoStepsChanged);
    // Called once so that Undo and Redo start disabled, with tooltips that match the empty stack,
    // before any stack signal fires.
    UndoStepsChanged();
    aSil_->setShortcut(QKeySequence::Delete);
    aSakla_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    // An exclusive group lets only one tool be checked at a time. tool() reads which one is down.
    tools_ = new QActionGroup(this);
    tools_->setExclusive(true);
    for (QAction* a : {aSec_, aAlan_, aYazi_, aBarkod_, aYatay_})
        tools_->addAction(a);
    aSec_->setChecked(true);
    // With nothing selected the panel shows the editors of the tool that is down, so a new tool
    // choice lays the panel out again.
    connect(tools_, &QActionGroup::triggered, this, [this] { LayOutPanel(); });

    connect(aSil_, &QAction::triggered, this, &TFEtiketDuzenle::aSilExecute);
    connect(aTemizle_, &QAction::triggered, this, &TFEtiketDuzenle::aTemizleExecute);
    connect(aExport_, &QAction::triggered, this, &TFEtiketDuzenle::aExportExecute);
    connect(aImport_, &QAction::triggered, this, &TFEtiketDuzenle::aImportExecute);
    connect(aCompile_, &QAction::triggered, this, &TFEtiketDuzenle::aCompileExecute);
    connect(aSakla_, &QAction::triggered, this, &TFEtiketDuzenle::aSaklaExecute);
    connect(aCik_, &QAction::triggered, this, &TFEtiketDuzenle::aCikExecute);

    // BuildLayout creates the boxes that FormCreate fills, so it must run first.
    BuildLayout();
    FormCreate();
}

TFEtiketDuzenle::~TFEtiketDuzenle()
{
    // The pictures' widgets go with the window; the document must not tell
    // them anything on its way out.
    disconnect(document_.get(), nullptr, this, nullptr);
}

void TFEtiketDuzenle::UndoStepsChanged()
{
    const QUndoStack& stack = document_->undoStack();
    // For example, with a step named "Move" the Undo tip reads "Undo Move (Ctrl+Z)". With nothing
    // to undo it reads "Undo (Ctrl+Z)". shortcut() gives only the first key, so Redo names Ctrl+Y.
    const auto describe = [](QAction* action, bool can, const QString& word, const QString& step) {
        action->setEnabled(can);
        QString tip = can && !step.isEmpty() ? word + QLatin1Char(' ') + step : word;
        tip += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
        action->setToolTip(tip);
    };
    describe(aUndo_, stack.canUndo(), QStringLiteral("Undo"), stack.undoText());
    describe(aRedo_, stack.canRedo(), QStringLiteral("Redo"), stack.redoText());
}

bool TFEtiketDuzenle::eventFilter(QObject* watched, QEvent* event)
{
    // The text boxes have an undo of their own, which would fork the history
    // of the drawing: their Undo and Redo keys and menu entries are the
    // window's.
    if (event->type() == QEvent::ShortcutOverride) {
        // The whole combination, modifiers included, is compared with every shortcut of Undo and
        // Redo.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : {aUndo_, aRedo_})
            for (const QKeySequence& key : action->shortcuts())
                if (key == pressed) {
                    // Left unaccepted, the key goes on to the window's shortcut.
                    event->ignore();
                    return true;
                }
    }
    // Spin boxes have the filter on the box itself and on their inner line edit, so the watched
    // object may be either. findChild reaches the inner edit from the box.
    if (event->type() == QEvent::ContextMenu) {
        QLineEdit* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit)
            edit = watched->findChild<QLineEdit*>();
        if (edit) {
            // The menu belongs to this call and is deleted when exec returns.
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            for (QAction* entry : menu->actions()) {
                // The standard entries are found by Qt's object names and replaced in place with
                // the window's actions, so the menu's Undo and Redo step the drawing's history.
                if (entry->objectName() == QLatin1String("edit-undo"))
                    menu->insertAction(entry, aUndo_);
                else if (entry->objectName() == QLatin1String("edit-redo"))
                    menu->insertAction(entry, aRedo_);
                else
                    continue;
                menu->removeAction(entry);
            }
            menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QAction* TFEtiketDuzenle::MakeAction(const char* name, const char* caption, int image, bool checkable)
{
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setIcon(commandImage(image));
    action->setCheckable(checkable);
    // Added to the dialog, the action's shortcut works anywhere in the window, not only where a
    // tool bar shows it.
    addAction(action);
    return action;
}

void TFEtiketDuzenle::BuildLayout()
{
    setWindowTitle(fromCp1254(kLabelWindowCaption));
    resize(750, 560);
    setSizeGripEnabled(true);

    BuildToolBar();
    QWidget* panel = BuildPropertyPanel();
    QWidget* surfaceArea = BuildSurfaceArea();
    QWidget* previewArea = BuildPreviewArea();

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("Splitter");
    splitter->addWidget(surfaceArea);
    splitter->addWidget(previewArea);
    // Spare width is shared 3 to 2 between the surface and the preview.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* body = new QHBoxLayout;
    body->addWidget(panel);
    body->addWidget(splitter, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(toolBar_);
    outer->addLayout(body, 1);

    // The connections need every box of the panel, so they come last.
    ConnectEditors();
}

void TFEtiketDuzenle::BuildToolBar()
{
    // Fourteen tools with their captions fill the window's width; the style's
    // padding beside each caption is what gives way, so that no caption is
    // squeezed and none is pushed behind the bar's extension arrow.
    compactButtons_ = new CompactToolButtonStyle;
    // A widget does not own a style set on it, so the window does and deletes it with itself.
    compactButtons_->setParent(this);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("ToolBar");
    toolBar_->setIconSize(QSize(24, 24));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A null entry marks a separator.
    const std::pair<QAction*, const char*> buttons[] = {
        {aSec_, "bSec"},       {aAlan_, "bAlan"},       {aYazi_, "bYazi"},  {aBarkod_, "bBarkod"},
        {aYatay_, "bCizgi"},   {nullptr, nullptr},      {aSil_, "bSil"},    {aTemizle_, "bTemizle"},
        {aUndo_, "bUndo"},     {aRedo_, "bRedo"},       {nullptr, nullptr}, {aExport_, "bExport"},
        {aImport_, "bImport"}, {aCompile_, "bCompile"}, {nullptr, nullptr}, {aSakla_, "bSakla"},
        {nullptr, nullptr},    {aCik_, "bCik"}};
    for (const auto& [action, name] : buttons) {
        if (!action) {
            toolBar_->addSeparator();
            continue;
        }
        toolBar_->addAction(action);
        // Each added action gets a button whose object name is the old control's name, so it can
        // be found by that name.
        if (QWidget* button = toolBar_->widgetForAction(action)) {
            button->setObjectName(QString::fromLatin1(name));
            button->setStyle(compactButtons_);
            button->setMinimumHeight(44);
        }
    }
}

QWidget* TFEtiketDuzenle::BuildPropertyPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelProperties");
    panel->setFixedWidth(kPanelWidth);
    auto* grid = new QGridLayout;
    auto spin = [&](const char* name) {
        auto* s = new QSpinBox(panel);
        s->setObjectName(QString::fromLatin1(name));
        // The range is 0..0 until DocumentChanged sets the maxima from the surface size.
        s->setRange(0, 0);
        return s;
    };
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    eX_ = spin("eX");
    eY_ = spin("eY");
    eX1_ = spin("eX1");
    eY1_ = spin("eY1");
    eFont_ = new QComboBox(panel);
    eFont_->setObjectName("eFont");
    eAlan_ = new QComboBox(panel);
    eAlan_->setObjectName("eAlan");
    // Only the popup list is widened, so that long "default | name" entries fit while the box
    // keeps the panel's width.
    eAlan_->view()->setMinimumWidth(200);
    eYazi_ = new QLineEdit(panel);
    eYazi_->setObjectName("eYazi");
    lx_ = label("lx", "X");
    ly_ = label("ly", "Y");
    lx1_ = label("lx1", "X1");
    ly1_ = label("ly1", "Y1");
    lfont_ = label("lfont", "Font");
    lAlan_ = label("lAlan", "Variable");
    lYazi_ = label("lYazi", "Text");
    const std::pair<QLabel*, QWidget*> rows[] = {{lx_, eX_},       {ly_, eY_},       {lx1_, eX1_},    {ly1_, eY1_},
                                                 {lfont_, eFont_}, {lAlan_, eAlan_}, {lYazi_, eYazi_}};
    int row = 0;
    for (const auto& [l, editor] : rows) {
        grid->addWidget(l, row, 0);
        grid->addWidget(editor, row, 1);
        // The buddy lets each caption's mnemonic move focus to its editor.
        l->setBuddy(editor);
        ++row;
    }

    auto* property = new QGroupBox(QStringLiteral("Label Property"), panel);
    property->setObjectName("GroupLabelProperty");
    auto* form = new QFormLayout(property);
    eEtiketTipi_ = new QComboBox(property);
    eEtiketTipi_->setObjectName("eEtiketTipi");
    eEtiketTipi_->setMaxVisibleItems(12);
    eYon_ = new QComboBox(property);
    eYon_->setObjectName("eYon");
    eBarkodTipi_ = new QComboBox(property);
    eBarkodTipi_->setObjectName("eBarkodTipi");
    eBarkodTipi_->setToolTip(QString::fromUtf8(kBarcodeTypeHint));
    form->addRow(QStringLiteral("Type"), eEtiketTipi_);
    form->addRow(QStringLiteral("Direction"), eYon_);
    form->addRow(QStringLiteral("BarCode Type"), eBarkodTipi_);

    bYazdir_ = new QPushButton(QStringLiteral("Test Print"), panel);
    bYazdir_->setObjectName("bYazdir");
    prsecim_ = new QGroupBox(panel);
    prsecim_->setObjectName("prsecim");
    auto* ports = new QHBoxLayout(prsecim_);
    prLpt1_ = new QRadioButton(QStringLiteral("Lpt1:"), prsecim_);
    prLpt1_->setObjectName("prLpt1");
    prCom1_ = new QRadioButton(QStringLiteral("Com1:"), prsecim_);
    prCom1_->setObjectName("prCom1");
    ports->addWidget(prLpt1_);
    ports->addWidget(prCom1_);
    // LPT1 is chosen until the user picks COM1; bYazdirClick reads the choice.
    prLpt1_->setChecked(true);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(grid);
    panelLayout->addStretch(1);
    panelLayout->addWidget(property);
    panelLayout->addWidget(bYazdir_);
    panelLayout->addWidget(prsecim_);
    return panel;
}

QWidget* TFEtiketDuzenle::BuildSurfaceArea()
{
    // The widget keeps a reference to surfacePicture_, which DocumentChanged rebuilds in place.
    surface_ = new LabelPictureWidget(surfacePicture_, true);
    surface_->setObjectName("Pb");
    connect(surface_, &LabelPictureWidget::pressed, this, &TFEtiketDuzenle::SurfacePressed);
    connect(surface_, &LabelPictureWidget::moved, this, &TFEtiketDuzenle::SurfaceMoved);
    connect(surface_, &LabelPictureWidget::released, this, &TFEtiketDuzenle::SurfaceReleased);
    // The turned ruler runs down the left side and gets the surface height as its length. The
    // captions set here are replaced once the label type gives a size.
    LEn_ = new RulerLabel(QStringLiteral("LEn"), true, nullptr);
    LEn_->setText(QStringLiteral("Widht"));
    LBoy_ = new RulerLabel(QStringLiteral("LBoy"), false, nullptr);
    LBoy_->setText(QStringLiteral("Height"));
    auto* surfaceHolder = new QWidget;
    auto* surfaceGrid = new QGridLayout(surfaceHolder);
    surfaceGrid->setSpacing(2);
    surfaceGrid->addWidget(LBoy_, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    surfaceGrid->addWidget(LEn_, 1, 0, Qt::AlignRight | Qt::AlignTop);
    surfaceGrid->addWidget(surface_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // Stretching the empty third row and column keeps the surface and its rulers pinned to the top
    // left.
    surfaceGrid->setRowStretch(2, 1);
    surfaceGrid->setColumnStretch(2, 1);
    surfaceScroll_ = new QScrollArea;
    surfaceScroll_->setObjectName("SurfaceScroll");
    surfaceScroll_->setWidget(surfaceHolder);
    surfaceScroll_->setWidgetResizable(true);
    return surfaceScroll_;
}

QWidget* TFEtiketDuzenle::BuildPreviewArea()
{
    // The preview takes no mouse, so it emits no signals and is not connected.
    preview_ = new LabelPictureWidget(previewPicture_, false);
    preview_->setObjectName("Preview");
    preview_->setToolTip(QStringLiteral("What the printer prints: the test print's printer stream, each "
                                        "variable at its initial value, as the label leaves the printer."));
    auto* previewHolder = new QWidget;
    auto* previewCentre = new QVBoxLayout(previewHolder);
    previewCentre->addWidget(preview_, 0, Qt::AlignLeft | Qt::AlignTop);
    previewCentre->addStretch(1);
    previewScroll_ = new QScrollArea;
    previewScroll_->setObjectName("PreviewScroll");
    previewScroll_->setWidget(previewHolder);
    previewScroll_->setWidgetResizable(true);
    auto* previewBox = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* previewTitle = new QLabel(QStringLiteral("Print preview"), previewBox);
    previewTitle->setObjectName("PreviewTitle");
    previewLayout->addWidget(previewTitle);
    previewLayout->addWidget(previewScroll_, 1);
    return previewBox;
}

void TFEtiketDuzenle::ConnectEditors()
{
    using Editor = LabelDocument::Editor;
    const std::pair<QSpinBox*, Editor> spins[] = {
        {eX_, Editor::X}, {eY_, Editor::Y}, {eX1_, Editor::X1}, {eY1_, Editor::Y1}};
    for (const auto& [s, source] : spins)
        connect(s, &QSpinBox::valueChanged, this, [this, source = source] { EditorChanged(source); });
    connect(eFont_, &QComboBox::currentIndexChanged, this, [this] { EditorChanged(Editor::Font); });
    connect(eAlan_, &QComboBox::currentIndexChanged, this, [this] { EditorChanged(Editor::Variable); });
    connect(eYazi_, &QLineEdit::textChanged, this, [this] { EditorChanged(Editor::Text); });
    for (QComboBox* c : {eEtiketTipi_, eYon_, eBarkodTipi_})
        connect(c, &QComboBox::currentIndexChanged, this, &TFEtiketDuzenle::LabelPropertyChanged);
    connect(bYazdir_, &QPushButton::clicked, this, &TFEtiketDuzenle::bYazdirClick);

    // The list mixes spin boxes and a line edit, so its element type is given as QWidget* for the
    // braced list to compile.
    for (QWidget* box : std::initializer_list<QWidget*>{eX_, eY_, eX1_, eY1_, eYazi_}) {
        box->installEventFilter(this);
        // A spin box keeps its own undo in its inner line edit, which needs the filter as well.
        if (auto* inner = box->findChild<QLineEdit*>())
            inner->installEventFilter(this);
    }
    // A label text prints on one line: a line break typed or pasted becomes a
    // space, as the printer would be sent one.
    eYazi_->setValidator(new OneLineValidator(eYazi_));
}

void TFEtiketDuzenle::FormCreate()
{
    const std::string folder = project_.defaultFolder.empty() ? DefaultFolder() : project_.defaultFolder;
    if (!folder.empty())
        QDir().mkpath(LocalPath(folder));

    // Filling and resetting the boxes emits change signals. Disarmed, they are not sent to the
    // document as edits.
    editorsArmed_ = false;
    for (std::string_view type : kLabelTypes)
        eEtiketTipi_->addItem(fromCp1254(type));
    for (std::string_view direction : kDirections)
        eYon_->addItem(fromCp1254(direction));
    for (std::string_view barcode : kBarcodeTypes)
        eBarkodTipi_->addItem(fromCp1254(barcode));
    for (const char* font : {"3", "4", "5"})
        eFont_->addItem(QString::fromLatin1(font));
    // The list holds the variables kFirstString..kLastFloat in order, so entry i is variable
    // kFirstString + i. chosenVariable and LayOutPanel rely on that mapping.
    for (int i = kFirstString; i <= kLastFloat; ++i)
        eAlan_->addItem(fromCp1254(project_.variables[i].defaultName + " | " + project_.variables[i].name));
    for (QComboBox* c : {eEtiketTipi_, eYon_, eBarkodTipi_, eFont_, eAlan_})
        c->setCurrentIndex(0);
    editorsArmed_ = true;
    // The panel is as wide as the longest size name and caption need with
    // the fonts at hand, and no narrower than it was drawn.
    if (QWidget* panel = findChild<QWidget*>("PanelProperties"))
        panel->setFixedWidth(std::max(kPanelWidth, panel->minimumSizeHint().width()));

    // A barcode is drawn for its variable's initial value, or else for a
    // value as long as the machines read into it.
    document_->SetBarcodeSample([this, lengths = InputLengthsOf(project_)](std::string_view name) {
        const VariableTable& vars = project_.variables;
        // A variable's initial value, when it has one, is the sample.
        if (std::string value = InitialValueOf(vars, DefaultNameOf(vars, name)); !value.empty())
            return value;
        const auto it = lengths.find(project_.FindVariable(name));
        if (it == lengths.end())
            return std::string();
        // The digits repeat from the start, so a length of 12 gives "123456789012".
        static constexpr std::string_view kDigits = "1234567890";
        std::string digits;
        for (int i = 0; i < it->second; ++i)
            digits += kDigits[size_t(i) % kDigits.size()];
        return digits;
    });
    // The first call fills the panel, rulers and both pictures before any label is loaded.
    DocumentChanged();
}

void TFEtiketDuzenle::LoadLabel(const std::string& labelText)
{
    // The text as given is kept for SaveLabel.
    savedLabelText_ = labelText;
    document_->LoadLabelText(labelText, messages_);
    // The baseline is the document's own rebuild of the text rather than the text as loaded. A
    // label that rebuilds differently therefore still starts unchanged.
    savedBuild_ = document_->LabelText();
    PressSelectTool();
}

bool TFEtiketDuzenle::HasUnsavedChanges() const
{
    return document_->LabelText() != savedBuild_;
}

QWidget* TFEtiketDuzenle::surface() const
{
    return surface_;
}
QWidget* TFEtiketDuzenle::preview() const
{
    return preview_;
}
const DisplayList& TFEtiketDuzenle::surfacePicture() const
{
    return surfacePicture_;
}
const DisplayList& TFEtiketDuzenle::previewPicture() const
{
    return previewPicture_;
}

LabelDocument::Tool TFEtiketDuzenle::tool() const
{
    // The checks run in a fixed order, and Select is the answer when no other tool is down.
    if (aAlan_->isChecked())
        return LabelDocument::Tool::Field;
    if (aYazi_->isChecked())
        return LabelDocument::Tool::Text;
    if (aBarkod_->isChecked())
        return LabelDocument::Tool::Barcode;
    if (aYatay_->isChecked())
        return LabelDocument::Tool::Line;
    return LabelDocument::Tool::Select;
}

void TFEtiketDuzenle::ShowInTextBox(const QString& text)
{
    // A text read from a file keeps its line breaks until the user edits it;
    // only typing and pasting go through the one-line rule.
    const QValidator* oneLine = eYazi_->validator();
    eYazi_->setValidator(nullptr);
    eYazi_->setText(text);
    eYazi_->setValidator(oneLine);
}

void TFEtiketDuzenle::PressSelectTool()
{
    aSec_->setChecked(true);
    LayOutPanel();
}

std::string TFEtiketDuzenle::chosenVariable() const
{
    // chosenVariable returns an empty name when no entry is chosen (index -1) or the index is past
    // the listed variables.
    const int i = eAlan_->currentIndex();
    if (i < 0 || i > kLastFloat - kFirstString)
        return {};
    return project_.variables[size_t(kFirstString) + size_t(i)].name;
}

LabelDocument::EditorValues TFEtiketDuzenle::editorValues() const
{
    LabelDocument::EditorValues v;
    v.x = eX_->value();
    v.y = eY_->value();
    v.x1 = eX1_->value();
    v.y1 = eY1_->value();
    // A font the list does not offer (from a file) stays the element's own.
    const Tbase* selected = document_->selectedElement();
    const TLettered* l = selected ? lettered(*selected) : nullptr;
    // Index -1 happens when LayOutPanel found no entry for the element's font. The element's own
    // font, or 3 with no selection, is kept then.
    v.fontNo = eFont_->currentIndex() >= 0 ? eFont_->currentText().toInt() : (l ? l->FontNo : 3);
    // With no variable chosen, v.variable is left unset.
    if (eAlan_->currentIndex() >= 0)
        v.variable = chosenVariable();
    v.text = toCp1254(eYazi_->text());
    return v;
}

void TFEtiketDuzenle::SurfacePressed(int x, int y)
{
    const LabelDocument::Tool t = tool();
    // Placing text from an empty box first puts a default word in it. Disarmed, the box change is
    // not sent to any selected element.
    if (t == LabelDocument::Tool::Text && eYazi_->text().isEmpty()) {
        editorsArmed_ = false;
        ShowInTextBox(QStringLiteral("Talvek"));
        editorsArmed_ = true;
    }
    LabelDocument::Placement placement;
    placement.fontNo = eFont_->currentIndex() >= 0 ? eFont_->currentText().toInt() : 3;
    placement.variable = chosenVariable();
    placement.text = toCp1254(eYazi_->text());
    // Only the two limit results stop the press here; Caught and Missed go on to the tool check
    // below.
    switch (document_->MousePress(t, x, y, placement)) {
    case LabelDocument::Press::SlotLimit:
        messages_.ShowError("Maximum 30 Variable");
        PressSelectTool();
        return;
    // The tool stays down after this error.
    case LabelDocument::Press::ElementLimit: messages_.ShowError("Unexpected matrix error"); return;
    case LabelDocument::Press::Caught:
    case LabelDocument::Press::Missed: break;
    }
    // Any placing tool drops back to Select after one press, while a Select press keeps Select.
    if (t != LabelDocument::Tool::Select)
        PressSelectTool();
}

void TFEtiketDuzenle::SurfaceMoved(int x, int y, bool leftButtonOnly)
{
    // A drag needs the left button alone, a non-empty design and a drag that the document started
    // on press.
    if (leftButtonOnly && !document_->design().Elements.empty() && document_->dragging()) {
        document_->MouseDrag(x, y);
        return;
    }
    // Over a square that resizes, the cursor says which way.
    Qt::CursorShape shape = Qt::CrossCursor;
    const Tbase* selected = document_->selectedElement();
    switch (document_->ResizeHandleAt(x, y)) {
    case LabelDocument::Corner::TopLeft:
    case LabelDocument::Corner::BottomRight:
        // A selected barcode shows the vertical cursor at every corner; the other kinds show the
        // diagonal that matches the corner.
        shape = selected && selected->kind() == ElementKind::Barcode ? Qt::SizeVerCursor : Qt::SizeFDiagCursor;
        break;
    case LabelDocument::Corner::TopRight:
    case LabelDocument::Corner::BottomLeft:
        shape = selected && selected->kind() == ElementKind::Barcode ? Qt::SizeVerCursor : Qt::SizeBDiagCursor;
        break;
    case LabelDocument::Corner::None: break;
    }
    // The cursor is set only when its shape changes, not on every move.
    if (surface_->cursor().shape() != shape)
        surface_->setCursor(shape);
}

void TFEtiketDuzenle::SurfaceReleased()
{
    document_->MouseRelease();
}

void TFEtiketDuzenle::EditorChanged(LabelDocument::Editor source)
{
    // Values that the window writes into the boxes itself, or edits with nothing selected, do not
    // reach the document.
    if (!editorsArmed_ || !document_->selectedElement())
        return;
    document_->EditProperty(source, editorValues());
}

void TFEtiketDuzenle::LabelPropertyChanged()
{
    if (!editorsArmed_)
        return;
    document_->SetLabelProperties(toCp1254(eEtiketTipi_->currentText()), toCp1254(eYon_->currentText()),
                                  toCp1254(eBarkodTipi_->currentText()));
}

void TFEtiketDuzenle::DocumentChanged()
{
    const LabelDesign& d = document_->design();
    // The previous state is saved and restored rather than set to true, so a call made inside a
    // disarmed section leaves it disarmed.
    const bool armed = editorsArmed_;
    editorsArmed_ = false;

    // findText gives -1 for a value the list lacks, and the box then shows no entry.
    eEtiketTipi_->setCurrentIndex(eEtiketTipi_->findText(fromCp1254(d.LabelType)));
    eYon_->setCurrentIndex(eYon_->findText(fromCp1254(d.Direction)));
    eBarkodTipi_->setCurrentIndex(eBarkodTipi_->findText(fromCp1254(d.BarcodeType)));

    // The size names give the rulers their millimetres: the first number
    // down the side, the second across the top, exchanged for "Vertical".
    if (auto mm = labelSizeMm(d.LabelType)) {
        QString side = QString::number(mm->first), top = QString::number(mm->second);
        if (d.Direction == "Vertical")
            std::swap(side, top);
        LEn_->setText(side);
        LBoy_->setText(top);
    }
    LEn_->SetLength(d.SurfaceHeight);
    LBoy_->SetLength(d.SurfaceWidth);
    surface_->setFixedSize(d.SurfaceWidth, d.SurfaceHeight);
    // The new maxima can clamp a box's value and emit valueChanged, which is why the editors are
    // disarmed here.
    eX_->setMaximum(d.SurfaceWidth);
    eX1_->setMaximum(d.SurfaceWidth);
    eY_->setMaximum(d.SurfaceHeight);
    eY1_->setMaximum(d.SurfaceHeight);
    LayOutPanel();
    editorsArmed_ = armed;

    document_->surface().Build(d, surfacePicture_);
    const Tbase* selected = document_->selectedElement();
    const PixelRect bounds = selected ? document_->surface().BoundsOf(d, *selected) : PixelRect{};
    // During a drag only the union of the old and new bounds is repainted. An element moving from
    // 10..30 to 20..40 repaints 10..40.
    if (document_->dragging() && selected) {
        const PixelRect dirty = United(lastSelectedBounds_, bounds);
        surface_->update(QRect(dirty.left, dirty.top, dirty.Width(), dirty.Height()));
    } else {
        surface_->update();
    }
    // The bounds are kept for the next drag step's union.
    lastSelectedBounds_ = bounds;

    // The previewer is given dots per inch, the pixels per millimetre times 25.4.
    previewCompiles_ = previewer_->BuildFromLabelText(document_->LabelText(), project_.variables, pixelsPerMm_ * 25.4,
                                                      previewPicture_);
    // At least 1x1, so an empty preview list still gives the widget a valid size.
    preview_->setFixedSize(std::max(1, previewPicture_.width), std::max(1, previewPicture_.height));
    preview_->update();
    // A test print prints what is drawn now, whenever it compiles.
    bYazdir_->setEnabled(previewCompiles_);
}

void TFEtiketDuzenle::LayOutPanel()
{
    const bool armed = editorsArmed_;
    editorsArmed_ = false;
    const Tbase* e = document_->selectedElement();
    bool showX = false, showY = false, showX1 = false, showY1 = false, showFont = false, showVariable = false,
         showText = false;
    // The captions are reset each time, because a line renames X, Y and X1 and those names must
    // not stay for other kinds.
    lx_->setText(QStringLiteral("X"));
    ly_->setText(QStringLiteral("Y"));
    lx1_->setText(QStringLiteral("X1"));
    ly1_->setText(QStringLiteral("Y1"));
    if (e) {
        const ElementKind kind = e->kind();
        showX = showY = true;
        showFont = kind != ElementKind::Line;
        showVariable = kind == ElementKind::Field || kind == ElementKind::Barcode;
        showText = kind == ElementKind::Text;
        showX1 = kind == ElementKind::Line;
        // Y1 shows for lines and barcodes; its caption reads "Heigth" in both cases.
        showY1 = kind == ElementKind::Line || kind == ElementKind::Barcode;
        if (kind == ElementKind::Line) {
            lx_->setText(QStringLiteral("Left"));
            ly_->setText(QStringLiteral("Top"));
            lx1_->setText(QStringLiteral("Length"));
        }
        if (showY1)
            ly1_->setText(QStringLiteral("Heigth"));

        const LabelDocument::EditorValues v = document_->EditorValuesOf(*e);
        eX_->setValue(v.x);
        eY_->setValue(v.y);
        eX1_->setValue(v.x1);
        eY1_->setValue(v.y1);
        // Lines have no font, so the font box is left as it is for them.
        if (kind != ElementKind::Line)
            eFont_->setCurrentIndex(eFont_->findText(QString::number(v.fontNo)));
        if (v.variable) {
            int found = -1;
            // The name is looked up among the listed variables. Not found, the index stays -1 and
            // the box shows no entry.
            for (int i = kFirstString; i <= kLastFloat && found < 0; ++i)
                if (project_.variables[size_t(i)].name == *v.variable)
                    found = i - kFirstString;
            eAlan_->setCurrentIndex(found);
        }
        if (kind == ElementKind::Text) {
            const QString text = fromCp1254(v.text);
            // The text is set only when it differs, since setText moves the cursor to the end and
            // would disturb typing.
            if (eYazi_->text() != text)
                ShowInTextBox(text);
        }
    } else {
        // Nothing selected: the editors of what the tool down will place.
        const LabelDocument::Tool t = tool();
        showFont =
            t == LabelDocument::Tool::Field || t == LabelDocument::Tool::Text || t == LabelDocument::Tool::Barcode;
        showVariable = t == LabelDocument::Tool::Field || t == LabelDocument::Tool::Barcode;
        showText = t == LabelDocument::Tool::Text;
    }
    const std::pair<QWidget*, QWidget*> pairs[] = {{lx_, eX_},       {ly_, eY_},       {lx1_, eX1_},    {ly1_, eY1_},
                                                   {lfont_, eFont_}, {lAlan_, eAlan_}, {lYazi_, eYazi_}};
    // The flags follow the order of pairs, one entry for each caption and editor pair.
    const bool shown[] = {showX, showY, showX1, showY1, showFont, showVariable, showText};
    for (size_t i = 0; i < std::size(pairs); ++i) {
        pairs[i].first->setVisible(shown[i]);
        pairs[i].second->setVisible(shown[i]);
    }
    editorsArmed_ = armed;
}

void TFEtiketDuzenle::ShowDesignFile(const std::string& path)
{
    designFile_ = path;
    // The window title shows the path of the current design file in brackets after the caption.
    setWindowTitle(fromCp1254(kLabelWindowCaption) + QLatin1String(" [") + LocalPath(path) + QLatin1Char(']'));
}

void TFEtiketDuzenle::aSilExecute()
{
    // The question is asked only when something is selected. The surface is repainted either way.
    if (document_->selectedElement() && messages_.AskYesNo("Warning", "Delete the item?") == AnswerYes)
        document_->DeleteSelected();
    surface_->update();
}

void TFEtiketDuzenle::aTemizleExecute()
{
    // An empty design is cleared without asking.
    if (document_->design().Elements.empty() || messages_.AskYesNo("Warning", "Delete the all item?") == AnswerYes)
        document_->Clear();
    surface_->update();
}

bool TFEtiketDuzenle::SaveToDesignFile()
{
    // With no current design file, the path is asked for first. A cancelled dialog returns false
    // and nothing is written.
    if (designFile_.empty()) {
        auto path = dialogs_.getSaveFileName("Design FileName", kLabelDesignFilter, kLabelDesignExtension, "", false);
        if (!path)
            return false;
        ShowDesignFile(*path);
    }
    ExportDesign(document_->design(), designFile_, project_.variables, messages_);
    return true;
}

void TFEtiketDuzenle::aExportExecute()
{
    // A Yes without a current design file is answered by the export dialog
    // below, which asks for the file's name.
    if (HasUnsavedChanges() && messages_.AskYesNo("Warning", "Do you want to save change to current file?") == AnswerYes
        && !designFile_.empty())
        SaveToDesignFile();
    // A new path is always asked for, and the chosen file becomes the current design file.
    auto path = dialogs_.getSaveFileName("Design FileName", kLabelDesignFilter, kLabelDesignExtension, "", false);
    if (!path)
        return;
    ShowDesignFile(*path);
    ExportDesign(document_->design(), designFile_, project_.variables, messages_);
}

void TFEtiketDuzenle::aImportExecute()
{
    // A Yes whose save is cancelled stops the import, so unsaved work is not replaced.
    if (HasUnsavedChanges() && messages_.AskYesNo("Warning", "Would you like to save changes?") == AnswerYes
        && !SaveToDesignFile())
        return;
    auto path = dialogs_.getOpenFileName("Select the design file...", kLabelDesignFilter, kLabelDesignExtension);
    if (!path)
        return;
    ShowDesignFile(*path);
    document_->Import(*path, messages_);
}

void TFEtiketDuzenle::aCompileExecute()
{
    CompileSavedLabel(project_, messages_, true);
}

void TFEtiketDuzenle::aSaklaExecute()
{
    // A value still being typed counts.
    if (QWidget* focus = focusWidget(); focus && focus != surface_)
        surface_->setFocus(Qt::OtherFocusReason);
    const std::optional<std::string> text = TryBuildLabelText(document_->design(), project_.variables);
    SaveLabel(project_, text, savedLabelText_, messages_);
    // The baseline moves only when the text could be built, so a failed build still counts as
    // unsaved.
    if (text)
        savedBuild_ = *text;
}

void TFEtiketDuzenle::bYazdirClick()
{
    // The port comes from the radio buttons, and LPT1 when COM1 is not checked.
    const PrinterPort port = prCom1_->isChecked() ? PrinterPort::COM1 : PrinterPort::LPT1;
    TestPrint(document_->LabelText(), project_.variables, port, ports_, printer_, messages_);
}

void TFEtiketDuzenle::aCikExecute()
{
    close();
}

bool TFEtiketDuzenle::FormCloseQuery()
{
    // Without changes the window closes without asking.
    return !HasUnsavedChanges()
           || messages_.AskYesNo("Warning", "Are you sure to exit without saving change ?") == AnswerYes;
}

void TFEtiketDuzenle::closeEvent(QCloseEvent* event)
{
    // closing_ marks a close that has already been answered. QDialog::closeEvent calls reject(),
    // which must not ask again.
    if (!closing_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}

void TFEtiketDuzenle::reject()
{
    // Escape and the close box ask first, as Exit does.
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

void ShowLabelWindow(ProjectState& project, Messages& messages, FileDialogs& dialogs, QWidget* parent)
{
    // The printer lives on the stack beside the window, which holds it by reference, and both end
    // when exec returns.
    SystemPrinterOutput printer;
    TFEtiketDuzenle window(project, messages, dialogs, printer, PrinterPortMap{}, parent);
    window.LoadLabel(project.labelText);
    window.exec();
}

} // namespace qvt
