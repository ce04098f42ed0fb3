/*
 * Builds and runs the modal design window for one state machine, with tool pages on top, the
 * canvas and a hidden property panel in the middle, and an error list below. Create opens the
 * MachineDocument first and returns null when that fails; otherwise the window owns the document,
 * the font metrics, the measurer and a MachineEditor built on them. Canvas mouse events, keys and
 * context-menu commands go to the editor, which answers with a Gesture; Show applies it and feeds
 * any question's answer back to the editor. Document signals repaint the canvas, move the markers
 * and queue routing messages. Compile fills the error list and the warning overlay.
 */
#include "shell/design_window.h"

#include "compiler/compile_errors.h"
#include "core/cp1254.h"
#include "editor/canvas_measurer.h"
#include "editor/machine_picture.h"
#include "model/item_kinds.h"
#include "shell/command_images.h"
#include "shell/design_canvas.h"
#include "shell/property_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qvt {

namespace {

constexpr std::string_view kSaveQuestion = "Would you like to save changes?";
constexpr std::string_view kDesignFilter =
    "Visual QVT Design File|*.zmk|Visual QVT Design Export file|*.zmkexp|All Files|*.*";

} // namespace

// An unlisted machine value gives an empty title.
QString DesignWindowTitle(MachineId machine)
{
    switch (machine) {
    case MachineId::Online: return QStringLiteral("Online State Machine");
    case MachineId::Offline: return QStringLiteral("Offline State Machine");
    case MachineId::OnlineTimer: return QStringLiteral("Online/Timer State Machine");
    case MachineId::OfflineTimer: return QStringLiteral("Offline/Timer State Machine");
    }
    return {};
}

// Decides which tool buttons a machine shows. Online hides only the timer return, Offline also
// hides Sync, and both timer machines hide Input, ReadKey and Sync. Any other kind on any machine
// is allowed.
bool MachineAllowsKind(MachineId machine, std::int32_t kind)
{
    switch (machine) {
    case MachineId::Online: return kind != KindTmrReturn;
    case MachineId::Offline: return kind != KindSync && kind != KindTmrReturn;
    case MachineId::OnlineTimer:
    case MachineId::OfflineTimer: return kind != KindInput && kind != KindReadKey && kind != KindSync;
    }
    return true;
}

std::unique_ptr<TFTasarim> TFTasarim::Create(ProjectState& project, MachineId machine, Messages& messages,
                                             FileDialogs& dialogs, const ErrorList& errors, QWidget* parent)
{
    // The metrics and measurer exist before the document because it is opened with the measurer.
    // On failure they are destroyed here, and no window is made.
    auto metrics = std::make_unique<PainterFontMetrics>();
    auto measurer = std::make_unique<CanvasMeasurer>(*metrics);
    std::unique_ptr<MachineDocument> document = MachineDocument::Open(project, machine, messages, measurer.get());
    if (!document)
        return nullptr;
    std::unique_ptr<TFTasarim> window(new TFTasarim(project, machine, messages, dialogs, std::move(document),
                                                    std::move(metrics), std::move(measurer), parent));
    // Runs after construction, once errorList_ exists, with the compiler's errors only.
    window->FillErrorList(errors);
    return window;
}

// editor_ is built from *document_ and *metrics_, so both must already hold their moved values
// when it is constructed. The window itself serves as the editor's CellView.
TFTasarim::TFTasarim(ProjectState& project, MachineId machine, Messages& messages, FileDialogs& dialogs,
                     std::unique_ptr<MachineDocument> document, std::unique_ptr<PainterFontMetrics> metrics,
                     std::unique_ptr<TextMeasurer> measurer, QWidget* parent)
    : QDialog(parent), project_(project), machine_(machine), messages_(messages), dialogs_(dialogs),
      metrics_(std::move(metrics)), measurer_(std::move(measurer)), document_(std::move(document)),
      editor_(std::make_unique<MachineEditor>(*document_, *metrics_, static_cast<CellView*>(this)))
{
    setObjectName("TFTasarim");
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    BuildLayout();
    UpdateTitle();

    // Placed at (5, 5) over the main window, 20 pixels narrower and 22 lower.
    if (parent) {
        const QRect frame = parent->frameGeometry();
        // Placed over a parent, the window is never smaller than 640 by 480. Placed on the screen
        // instead, it has no such minimum.
        setGeometry(frame.left() + 5, frame.top() + 5, std::max(640, frame.width() - 20),
                    std::max(480, frame.height() - 22));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        setGeometry(available.left() + 5, available.top() + 5, available.width() - 20, available.height() - 22);
    }

    // Both selection and content changes repaint the picture; only the modified flag updates the
    // title's star.
    connect(document_.get(), &MachineDocument::selectionChanged, this, &TFTasarim::OnDocumentChanged);
    connect(document_.get(), &MachineDocument::contentChanged, this, &TFTasarim::OnDocumentChanged);
    connect(document_.get(), &MachineDocument::modifiedChanged, this, [this] { UpdateTitle(); });
    // Called once by hand, because no signal has yet set the first picture, scroll range and
    // markers.
    OnDocumentChanged();
    // Row 0, column 0 is selected when the window opens, and the picture has
    // the keys.
    SelectCell(0, 0);
    canvas_->setFocus();
}

TFTasarim::~TFTasarim()
{
    // Signals the document emits while the members are torn down then no longer reach this window.
    document_->disconnect(this);
}

void TFTasarim::BuildLayout()
{
    // Undo and Redo stand on every tool page. Their captions stay short, so
    // that the pages keep their width; the tooltip names the step ("Undo
    // Move Item").
    QUndoStack& stack = document_->undoStack();
    undoAction_ = new QAction(tr("Undo"), this);
    undoAction_->setObjectName("Undo");
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = new QAction(tr("Redo"), this);
    redoAction_->setObjectName("Redo");
    // Redo answers both Ctrl+Y and Ctrl+Shift+Z.
    redoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(undoAction_, &QAction::triggered, &stack, &QUndoStack::undo);
    connect(redoAction_, &QAction::triggered, &stack, &QUndoStack::redo);
    connect(&stack, &QUndoStack::canUndoChanged, undoAction_, &QAction::setEnabled);
    connect(&stack, &QUndoStack::canRedoChanged, redoAction_, &QAction::setEnabled);
    const auto nameStep = [](QAction* action, const QString& verb, const QString& step) {
        // An empty step text leaves the tooltip as the bare verb.
        action->setToolTip(step.isEmpty() ? verb : verb + QLatin1Char(' ') + step);
    };
    connect(&stack, &QUndoStack::undoTextChanged, undoAction_,
            [this, nameStep](const QString& step) { nameStep(undoAction_, tr("Undo"), step); });
    connect(&stack, &QUndoStack::redoTextChanged, redoAction_,
            [this, nameStep](const QString& step) { nameStep(redoAction_, tr("Redo"), step); });
    // The stack's signals fire only on change, so the starting state is copied once here.
    undoAction_->setEnabled(stack.canUndo());
    redoAction_->setEnabled(stack.canRedo());
    nameStep(undoAction_, tr("Undo"), stack.undoText());
    nameStep(redoAction_, tr("Redo"), stack.redoText());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolPages_ = new QTabWidget(this);
    toolPages_->setObjectName("toolPages");
    // The tool pages keep a fixed height, and the middle row takes all the space the window gains.
    toolPages_->setFixedHeight(71);
    // Each page begins with its own Select entry, marked by an empty kind.
    BuildToolPage("Standart", {{"Select", std::nullopt},
                               {"ReadKey", KindReadKey},
                               {"Input", KindInput},
                               {"Sync", KindSync},
                               {"w2Flash", KindWriteToFlash},
                               {"Return", KindTmrReturn}});
    BuildToolPage("Operations", {{"Select", std::nullopt},
                                 {"StrCpy", KindStrCopy},
                                 {"StrCat", KindStrCat},
                                 {"StrLen", KindStrLen},
                                 {"StrPos", KindStrPos},
                                 {"StrCmp", KindStrCmp},
                                 {"Process", KindProcess},
                                 {"NumCmp", KindNumCmp}});
    BuildToolPage("Misc", {{"Select", std::nullopt},
                           {"GetSeq", KindGetSequence},
                           {"GetDate", KindGetDate},
                           {"GetTime", KindGetTime},
                           {"Wdt", KindWdt},
                           {"Now", KindSecOfCentury}});
    // The export page has no tool group: it holds only Export, Import and the shared command
    // buttons.
    auto* exportPage = new QToolBar(toolPages_);
    exportPage->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportPage->addAction(tr("Export"), this, &TFTasarim::ExportCommand)->setObjectName("Export");
    exportPage->addAction(tr("Import"), this, &TFTasarim::ImportCommand)->setObjectName("Import");
    AddCommandButtons(exportPage);
    toolPages_->addTab(exportPage, "Exp/Imp");
    toolPages_->setCurrentIndex(0);
    // Another page puts the Select tool back.
    connect(toolPages_, &QTabWidget::currentChanged, this, [this] { ChooseTool(std::nullopt); });
    layout->addWidget(toolPages_);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    canvas_ = new DesignCanvas(this);
    canvas_->setObjectName("canvas");
    canvas_->SetEditor(editor_.get());
    middle->addWidget(canvas_, 1);
    panel_ = new PropertyPanel(*document_, messages_, this);
    panel_->setObjectName("propertyPanel");
    panel_->setFixedWidth(228);
    // Hidden until a gesture with openPanel shows it.
    panel_->hide();
    middle->addWidget(panel_);
    layout->addLayout(middle, 1);

    errorList_ = new QTableWidget(0, 2, this);
    errorList_->setObjectName("errorList");
    errorList_->setFixedHeight(86);
    errorList_->setHorizontalHeaderLabels({"#", "Error  (double click the error to locate)"});
    errorList_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    errorList_->horizontalHeader()->resizeSection(0, 34);
    errorList_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    errorList_->horizontalHeader()->setStretchLastSection(true);
    errorList_->verticalHeader()->hide();
    errorList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    errorList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    errorList_->hide();
    // The double-clicked row indexes errors first, then findings, as FillErrorList laid them out.
    connect(errorList_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { LocateError(row); });
    layout->addWidget(errorList_);

    // Each mouse event goes to the editor and what it did comes back.
    connect(canvas_, &DesignCanvas::mouseMoved, this, [this](QPoint p) { Show(editor_->MouseMove({p.x(), p.y()})); });
    connect(canvas_, &DesignCanvas::mousePressed, this, &TFTasarim::OnMousePressed);
    connect(canvas_, &DesignCanvas::mouseReleased, this, [this](QPoint p, Qt::MouseButton button) {
        // A release only tells Left from Other, while OnMousePressed also tells Right apart.
        Show(editor_->MouseRelease({p.x(), p.y()}, button == Qt::LeftButton ? MouseButton::Left : MouseButton::Other));
    });
    connect(canvas_, &DesignCanvas::mouseDoubleClicked, this, [this](QPoint p) {
        Show(editor_->MouseDoubleClick({p.x(), p.y()}));
    });

    // Undo, redo and zoom keys work wherever the focus is in the window.
    addAction(undoAction_);
    addAction(redoAction_);
    // These actions have no text and sit on no toolbar; they exist only for their shortcuts.
    auto addZoom = [this](QList<QKeySequence> keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    // Ctrl+= is accepted too, since on many layouts the plus needs Shift.
    addZoom({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { canvas_->ZoomIn(); });
    addZoom({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { canvas_->ZoomOut(); });
    // Ctrl+0 goes back to zoom 1, anchored at the view's centre.
    addZoom({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { canvas_->SetZoom(1.0); });
}

QToolBar* TFTasarim::BuildToolPage(const QString& title,
                                   const std::vector<std::pair<const char*, std::optional<ItemKind>>>& tools)
{
    auto* bar = new QToolBar(toolPages_);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each page's buttons are a group of their own, so that the Select button
    // of every page shows pressed while Select is the tool.
    auto* group = new QActionGroup(bar);
    // Pressing one tool in the group releases the others on the same page.
    group->setExclusive(true);
    for (const auto& [caption, kind] : tools) {
        auto* action = new QAction(QString::fromLatin1(caption), bar);
        action->setObjectName(QString::fromLatin1(caption));
        // "Wdt" and "Now" set the tool but do not stay pressed.
        const bool plain = kind == KindWdt || kind == KindSecOfCentury;
        action->setCheckable(!plain);
        if (!plain)
            group->addAction(action);
        const std::optional<ItemKind> tool = kind;
        connect(action, &QAction::triggered, this, [this, tool] { ChooseTool(tool); });
        bar->addAction(action);
        // The buttons are kept so that toolButton and ShowTool can press them when the editor
        // changes the tool.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!kind) {
            // Every page's Select starts pressed, matching the editor's starting tool.
            action->setChecked(true);
            selectButtons_.push_back(button);
        } else {
            toolButtons_.emplace_back(*kind, button);
            // A kind the machine does not allow is hidden but still registered in toolButtons_.
            action->setVisible(MachineAllowsKind(machine_, *kind));
        }
    }
    AddCommandButtons(bar);
    toolPages_->addTab(bar, title);
    return bar;
}

void TFTasarim::AddCommandButtons(QToolBar* bar)
{
    bar->addSeparator();
    // The same undoAction_ and redoAction_ objects are added to every page, so their state and
    // tooltips change everywhere at once.
    QAction* compile = bar->addAction(commandImage(5), tr("Compile"), this, &TFTasarim::CompileCommand);
    compile->setToolTip("Compile program");
    compile->setObjectName("Compile");
    // Try only emits tryRequested; the trial run belongs to whoever is connected to it.
    QAction* tryIt = bar->addAction(commandImage(4), tr("Try"), this, &TFTasarim::tryRequested);
    tryIt->setToolTip("Try the machine as drawn on a virtual terminal");
    tryIt->setObjectName("Try");
    bar->addAction(commandImage(1), tr("Save"), this, &TFTasarim::SaveCommand)->setObjectName("Save");
    // close goes through QDialog's close event to reject, so Exit asks about saving like the close
    // box.
    bar->addAction(commandImage(0), QStringLiteral("    Exit     "), this, &QDialog::close)->setObjectName("Exit");
    bar->addSeparator();
    bar->addAction(undoAction_);
    bar->addAction(redoAction_);
}

QToolButton* TFTasarim::toolButton(std::optional<ItemKind> kind) const
{
    // With no kind, the first page's Select button is returned, or null if no page was built yet.
    if (!kind)
        return selectButtons_.empty() ? nullptr : selectButtons_.front();
    for (const auto& [k, button] : toolButtons_)
        if (k == *kind)
            return button;
    // A kind with no button gives null.
    return nullptr;
}

void TFTasarim::ChooseTool(std::optional<ItemKind> kind)
{
    editor_->ChooseTool(kind);
    ShowTool();
}

void TFTasarim::ShowTool()
{
    const std::optional<ItemKind> kind = editor_->tool();
    // Every page has its own group, so every page's Select is pressed here.
    if (!kind) {
        for (QToolButton* button : selectButtons_)
            button->defaultAction()->setChecked(true);
    } else if (QToolButton* button = toolButton(kind); button && button->defaultAction()->isCheckable()) {
        button->defaultAction()->setChecked(true);
    }
}

void TFTasarim::UpdateTitle()
{
    // A trailing star marks unsaved changes.
    setWindowTitle(DesignWindowTitle(machine_) + (document_->isModified() ? QStringLiteral(" *") : QString()));
}

void TFTasarim::OnDocumentChanged()
{
    // The picture is built again when it is next painted; routing's complaints
    // about connections it cannot draw are shown once the event that changed
    // the machine has been handled. The warning markers follow their items.
    if (!findings_.empty())
        PlaceMarkers();
    canvas_->PictureChanged();
    // By name: a queued call of a slot leaves nothing behind that the
    // analyzer could count as a leak.
    QMetaObject::invokeMethod(this, "ShowRoutingMessages", Qt::QueuedConnection);
}

void TFTasarim::ShowRoutingMessages()
{
    for (const std::string& message : editor_->TakeRoutingMessages())
        messages_.ShowError(message);
}

bool TFTasarim::RevealCell(int row, int column)
{
    // The scroll range must already cover a row or column just inserted.
    canvas_->PictureChanged();
    // The result is the canvas's: true when nothing had to scroll.
    return canvas_->ScrollToCell(row, column);
}

void TFTasarim::Show(const Gesture& gesture)
{
    // A gesture without a cursor leaves the current one in place.
    if (gesture.cursor) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        switch (*gesture.cursor) {
        case MouseCursor::Arrow: shape = Qt::ArrowCursor; break;
        case MouseCursor::Hand: shape = Qt::PointingHandCursor; break;
        case MouseCursor::Drag: shape = Qt::DragMoveCursor; break;
        case MouseCursor::Forbidden: shape = Qt::ForbiddenCursor; break;
        }
        canvas_->viewport()->setCursor(shape);
    }
    if (gesture.toolReset)
        ShowTool();
    // An open panel follows the selection, while a hidden panel opens only when the gesture asks
    // for it.
    if (gesture.showSelection && panel_->isVisible())
        panel_->ShowItem(document_->selectedItemId());
    if (gesture.openPanel) {
        panel_->show();
        panel_->ShowItem(document_->selectedItemId());
    }
    if (gesture.question == Question::None)
        return;
    const QuestionText question = TextOf(gesture.question);
    // This question only informs; no answer goes back to the editor.
    if (gesture.question == Question::EntryItemStays) {
        messages_.ShowInfo(question.title, question.text);
        return;
    }
    const bool yes = messages_.AskYesNo(question.title, question.text) == AnswerYes;
    // The answer returns to the editor, and the gesture it gives is shown in turn, which may ask a
    // further question.
    Show(editor_->Answer(gesture.question, yes));
}

void TFTasarim::SelectCell(int row, int column)
{
    Show(editor_->SelectCell(row, column));
}

void TFTasarim::OnMousePressed(QPoint p, Qt::MouseButton button)
{
    const Gesture gesture = editor_->MousePress({p.x(), p.y()}, button == Qt::LeftButton    ? MouseButton::Left
                                                                : button == Qt::RightButton ? MouseButton::Right
                                                                                            : MouseButton::Other);
    Show(gesture);
    // The menu opens only after the press's gesture has been applied, so its commands act on the
    // selection the press made.
    if (gesture.openMenu)
        ShowContextMenu(p);
}

void TFTasarim::ShowContextMenu(QPoint picturePoint)
{
    QMenu menu(this);
    menu.addAction(tr("Delete Item"), this, &TFTasarim::DeleteItemCommand);
    menu.addAction(tr("Delete Connection"), this, &TFTasarim::DeleteConnectionCommand);
    menu.addSeparator();
    menu.addAction(tr("Mark This Item As Entry Point"), this, &TFTasarim::MarkEntryPointCommand);
    menu.addSeparator();
    menu.addAction(tr("Insert Row To Up"), this, [this] { InsertRowOrColumnCommand(true, true); });
    menu.addAction(tr("Insert Row To Down"), this, [this] { InsertRowOrColumnCommand(false, true); });
    menu.addAction(tr("Insert Column To Left"), this, [this] { InsertRowOrColumnCommand(true, false); });
    menu.addAction(tr("Insert Column To Right"), this, [this] { InsertRowOrColumnCommand(false, false); });
    menu.addSeparator();
    menu.addAction(tr("Delete Row"), this, [this] { DeleteRowOrColumnCommand(true); });
    menu.addAction(tr("Delete Column"), this, [this] { DeleteRowOrColumnCommand(false); });
    // The press point goes from picture to viewport to screen, so the menu opens where the click
    // was; exec blocks until a choice or dismissal.
    menu.exec(canvas_->viewport()->mapToGlobal(canvas_->ToViewport(picturePoint)));
}

void TFTasarim::DeleteItemCommand()
{
    Show(editor_->Command(ContextCommand::DeleteItem));
}

void TFTasarim::DeleteConnectionCommand()
{
    Show(editor_->Command(ContextCommand::DeleteConnection));
}

void TFTasarim::MarkEntryPointCommand()
{
    Show(editor_->Command(ContextCommand::MarkEntryPoint));
}

void TFTasarim::InsertRowOrColumnCommand(bool before, bool isRow)
{
    // before means above for rows and left for columns.
    const ContextCommand command =
        isRow ? (before ? ContextCommand::InsertRowAbove : ContextCommand::InsertRowBelow)
              : (before ? ContextCommand::InsertColumnLeft : ContextCommand::InsertColumnRight);
    Show(editor_->Command(command));
}

void TFTasarim::DeleteRowOrColumnCommand(bool isRow)
{
    Show(editor_->Command(isRow ? ContextCommand::DeleteRow : ContextCommand::DeleteColumn));
}

void TFTasarim::keyPressEvent(QKeyEvent* event)
{
    // Delete and the arrows act on the picture's selection only while the
    // picture has the focus; a control with the focus (the error list, the
    // panel's fields, the page tabs) keeps the keys it does not use.
    const QWidget* focus = focusWidget();
    // The window itself, or no focus at all, also counts as the picture.
    const bool fromPicture = !focus || focus == this || focus == canvas_ || focus == canvas_->viewport();
    std::optional<EditorKey> key;
    switch (event->key()) {
    case Qt::Key_Delete: key = EditorKey::Delete; break;
    case Qt::Key_Left: key = EditorKey::Left; break;
    case Qt::Key_Right: key = EditorKey::Right; break;
    case Qt::Key_Up: key = EditorKey::Up; break;
    case Qt::Key_Down: key = EditorKey::Down; break;
    case Qt::Key_Escape:
        // Esc does not close the design window; Exit and the close box do.
        event->accept();
        return;
    default: break;
    }
    // A key the editor does not handle, or one pressed in another control, goes on to QDialog.
    if (key && fromPicture) {
        const Gesture gesture = editor_->Key(*key);
        if (gesture.handled) {
            event->accept();
            Show(gesture);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TFTasarim::FillErrorList(const ErrorList& errors, std::vector<ProgramFinding> findings)
{
    errors_ = errors;
    findings_ = std::move(findings);
    // Clearing first discards the previous items before the rows are laid out again.
    errorList_->setRowCount(0);
    // Compiler errors come first, then findings, numbered 1 onward across both.
    const int rows = errors.count() + int(findings_.size());
    errorList_->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignCenter);
        errorList_->setItem(i, 0, number);
        if (i < errors.count()) {
            // Compiler errors carry only a code; their text comes from ErrorText, converted from
            // code page 1254.
            errorList_->setItem(i, 1, new QTableWidgetItem(fromCp1254(std::string(ErrorText(errors[i].code)))));
            continue;
        }
        const ProgramFinding& f = findings_[size_t(i - errors.count())];
        // Errors get the critical icon, warnings the warning icon, and anything else the
        // information icon.
        const QStyle::StandardPixmap icon = f.severity == FindingSeverity::Error     ? QStyle::SP_MessageBoxCritical
                                            : f.severity == FindingSeverity::Warning ? QStyle::SP_MessageBoxWarning
                                                                                     : QStyle::SP_MessageBoxInformation;
        // Each finding reads as rule, name, a colon and its text.
        errorList_->setItem(i, 1,
                            new QTableWidgetItem(style()->standardIcon(icon),
                                                 QString::fromLatin1(f.rule.data(), qsizetype(f.rule.size())) + ' '
                                                     + QString::fromLatin1(f.name.data(), qsizetype(f.name.size()))
                                                     + ": " + fromCp1254(f.text)));
    }
    // The list shows only when there is at least one row.
    errorList_->setVisible(rows > 0);
    // Called even with no findings, so any old markers are removed.
    PlaceMarkers();
}

void TFTasarim::PlaceMarkers()
{
    // Markers follow their items as they move; they leave with the findings,
    // at the next Compile.
    markers_ = WarningMarkers(document_->items(), machine_, findings_);
    markerOverlay_.Clear();
    // The overlay takes the picture's size so that it scales and clips the same way.
    markerOverlay_.width = editor_->PictureWidth();
    markerOverlay_.height = editor_->PictureHeight();
    DrawWarningMarkers(markers_, markerOverlay_);
    std::vector<DesignCanvas::OverlayTip> tips;
    for (const WarningMarker& m : markers_) {
        QStringList texts;
        for (const std::string& text : m.texts)
            texts << fromCp1254(text);
        // Several findings on one item share a marker, and their texts join on separate lines of
        // one tooltip.
        tips.emplace_back(m.rect, texts.join('\n'));
    }
    // A null overlay when there are no markers also turns the tooltips off.
    canvas_->SetOverlay(markers_.empty() ? nullptr : &markerOverlay_, std::move(tips));
}

void TFTasarim::LocateError(int row)
{
    // The same row order as FillErrorList: errors first, then findings.
    if (row < 0 || row >= errors_.count() + int(findings_.size()))
        return;
    const int id = row < errors_.count() ? errors_[row].id : findings_[size_t(row - errors_.count())].item;
    // If the item no longer exists, nothing is selected.
    if (const TitcItem* item = document_->items().ItemById(id))
        SelectCell(item->row, item->column);
}

void TFTasarim::CompileCommand()
{
    // Clears the old list and markers before the check runs.
    FillErrorList({});
    const CheckResult result = document_->Check();
    // The whole project is looked at (whether a variable is set anywhere,
    // whether the main machine is empty), with this window's items for its
    // machine; only this machine's findings are listed here.
    std::vector<ProgramFinding> findings;
    // Only this machine's findings are kept.
    for (ProgramFinding& f : FindProjectWarnings(project_, *metrics_, &document_->items(), machine_))
        if (f.machine == machine_)
            findings.push_back(std::move(f));
    FillErrorList(result.errors, std::move(findings));
    // A limit of the image is not an item error; say which instead of nothing.
    if (result.failure)
        messages_.ShowError(*result.failure);
}

void TFTasarim::SaveCommand()
{
    document_->Save();
}

void TFTasarim::ExportCommand()
{
    const std::optional<std::string> path =
        dialogs_.getSaveFileName("Design FileName", kDesignFilter, "zmkexp", "", true);
    // A cancelled dialog exports nothing.
    if (path)
        document_->Export(*path);
}

bool TFTasarim::SaveQuestion()
{
    // Returns true when the caller may go on.
    if (!document_->isModified())
        return true;
    const int answer = messages_.AskYesNoCancel("Confirm", kSaveQuestion);
    if (answer == AnswerCancel)
        return false;
    if (answer == AnswerYes)
        return document_->Save();
    // No goes on without saving.
    return true;
}

void TFTasarim::ImportCommand()
{
    if (!SaveQuestion())
        return;
    // Hidden before the dialog, whatever the answer.
    panel_->hide();
    const std::optional<std::string> path =
        dialogs_.getOpenFileName("Select the design file...", kDesignFilter, "zmkexp");
    // Cancelling the file dialog leaves the machine as it was, even if it was just saved.
    if (!path)
        return;
    Show(editor_->Import(*path));
}

void TFTasarim::reject()
{
    // The close box and Exit come here (QDialog's close event rejects); both
    // ask first.
    if (!SaveQuestion())
        return;
    QDialog::done(QDialog::Rejected);
}

} // namespace qvt
