/*
 * Runs a trial program in a simulated terminal window: a 20-by-8 character display with a keypad,
 * a picture of the machine being run with its breakpoints, and side panels for variables, digital
 * and counter inputs, serial and PS2 input, host answers, flash records, the trace and the last
 * printed label. Every command submits an event to the TrialSession and calls Schedule; a
 * zero-interval single-shot timer then calls Pump, which lets the session work once and calls
 * Refresh, and restarts while the session reports more to do. Refresh takes the session's change
 * bits and redraws only the panels they name, with all bits set meaning a full redraw. Until
 * SetProgram creates a session, every command returns at once.
 */
#include "shell/trial_window.h"

#include "core/atomic_file.h"
#include "core/cp1254.h"
#include "core/read_file.h"
#include "editor/canvas_measurer.h"
#include "editor/item_texts.h"
#include "editor/machine_picture.h"
#include "label/label_preview.h"
#include "model/item.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "shell/design_canvas.h"
#include "terminal/terminal_values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace qvt {

namespace {

// Lines of the trace the view keeps; the whole trace stays in the session
// and is saved whole.
constexpr int kTraceViewLines = 5000;

// Colours of the simulated display; kChangedValue marks watch values that just changed until the
// unflash_ timer clears them.
const QColor kDisplayBackground(170, 190, 140);
const QColor kDisplayInk(20, 30, 20);
const QColor kChangedValue(255, 230, 120);

// Turns terminal bytes, which are in code page 1254, into a QString; every byte string the window
// shows goes through here.
QString DisplayText(std::string_view bytes)
{
    return fromCp1254(bytes);
}

// The trace filter's entries after "All events", in combo order: filter index k picks
// kTraceKinds[k - 1]. Start and end have no entry, so those lines show only under "All events".
// The names must match TraceEventName's.
const char* const kTraceKinds[] = {"step", "set", "screen", "flash", "serial", "sync", "print", "ignored", "note"};

// Gives the name a trace filter compares against kTraceKinds; a value outside the enum gives an
// empty name, which matches no filter.
std::string_view TraceEventName(TraceEvent::Kind kind)
{
    using Kind = TraceEvent::Kind;
    switch (kind) {
    case Kind::Start: return "start";
    case Kind::Step: return "step";
    case Kind::Set: return "set";
    case Kind::Screen: return "screen";
    case Kind::Flash: return "flash";
    case Kind::Serial: return "serial";
    case Kind::Sync: return "sync";
    case Kind::Print: return "print";
    case Kind::Ignored: return "ignored";
    case Kind::Note: return "note";
    case Kind::End: return "end";
    }
    return {};
}

// A line edit that keeps its Enter: a plain one passes it on to the window
// once it has said returnPressed, and the window would take it for the
// terminal's E.
class EntryLine : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler runs first, so returnPressed has already been emitted when the event is
    // accepted.
    void keyPressEvent(QKeyEvent* event) override
    {
        QLineEdit::keyPressEvent(event);
        // Accepting Return or Enter stops the event from reaching TrialRunWindow::keyPressEvent,
        // where KeyOfKeyboard would turn it into a terminal Enter.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

} // namespace

// --- The display ------------------------------------------------------------------

TerminalDisplay::TerminalDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName("display");
    // Cells are sized from the 18-point canvas font: the width of 'M' and the line height plus 2
    // pixels of spacing.
    const QFontMetrics fm(FontFor(FontRole::Canvas, 18));
    cellWidth_ = fm.horizontalAdvance(QLatin1Char('M'));
    cellHeight_ = fm.height() + 2;
    // Each line starts as 20 spaces, so the first paint shows a blank screen rather than nothing.
    lines_.fill(std::string(20, ' '));
    // paintEvent fills the whole rect itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(ScreenSize());
}

QSize TerminalDisplay::ScreenSize() const
{
    // 20 columns by 8 rows plus an 8-pixel margin on each side; with cells of 11 by 22 pixels this
    // gives 236 by 192.
    return {cellWidth_ * 20 + 16, cellHeight_ * 8 + 16};
}

QSize TerminalDisplay::sizeHint() const
{
    return ScreenSize();
}

// Keeps copies of the screen and the input field and asks for a repaint.
void TerminalDisplay::Show(const ScreenLines& lines, const InputField& field)
{
    lines_ = lines;
    field_ = field;
    update();
}

void TerminalDisplay::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), kDisplayBackground);
    painter.setFont(FontFor(FontRole::Canvas, 18));
    painter.setPen(kDisplayInk);
    const QFontMetrics fm(painter.font());
    // Each character is drawn in its own cell, so the grid stays fixed whatever the glyph widths;
    // characters past column 20 are not drawn.
    for (int row = 0; row < 8; ++row) {
        const QString line = DisplayText(lines_[size_t(row)]);
        for (int column = 0; column < line.size() && column < 20; ++column)
            painter.drawText(8 + column * cellWidth_, 8 + row * cellHeight_ + fm.ascent(), QString(line[column]));
    }
    // The field's row and column are 1-based. A field at column 5 holding "12" puts the cursor at
    // cell 5 - 1 + 2 = 6; the clamp to 19 keeps a full field's cursor on the last cell.
    if (field_.active) {
        // The cursor stands after the field's text, on the field's line.
        const int column = std::min(19, field_.column - 1 + int(field_.text.size()));
        const int row = field_.row - 1;
        // The cursor is a 2-pixel bar 3 pixels above the top of the next row.
        painter.fillRect(8 + column * cellWidth_, 8 + (row + 1) * cellHeight_ - 3, cellWidth_, 2, kDisplayInk);
    }
}

// F1 to F5 and the digits depend on Qt's key codes and TerminalKey's values both running in order:
// Qt's F3 gives F1 + 2. Keys with no terminal meaning give nullopt, so the caller can pass them
// on.
std::optional<TerminalKey> KeyOfKeyboard(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F5)
        return TerminalKey(int(TerminalKey::F1) + (qtKey - Qt::Key_F1));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return TerminalKey(int(TerminalKey::Digit0) + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TerminalKey::Enter;
    case Qt::Key_Escape: return TerminalKey::Cancel;
    case Qt::Key_Backspace: return TerminalKey::Delete;
    case Qt::Key_Space: return TerminalKey::Space;
    case Qt::Key_Up: return TerminalKey::Up;
    case Qt::Key_Down: return TerminalKey::Down;
    case Qt::Key_Left: return TerminalKey::Left;
    case Qt::Key_Right: return TerminalKey::Right;
    default: return std::nullopt;
    }
}

// --- The window -------------------------------------------------------------------

TrialRunWindow::TrialRunWindow(Messages& messages, FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), messages_(messages), dialogs_(dialogs),
      metrics_(std::make_unique<PainterFontMetrics>()), measurer_(std::make_unique<CanvasMeasurer>(*metrics_)),
      previewer_(std::make_unique<LabelPreviewer>(*metrics_))
{
    setObjectName("TrialRunWindow");
    // Closing only hides the window, so the session and its breakpoints live on for the next show.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Zero-interval single shot: Pump runs once control is back in the event loop, and Schedule
    // starts it only when idle, so many submits share one pending pump.
    pump_ = new QTimer(this);
    pump_->setSingleShot(true);
    pump_->setInterval(0);
    connect(pump_, &QTimer::timeout, this, &TrialRunWindow::Pump);
    // Single shot of 600 ms; each start by RefreshWatch pushes the clearing back, and its timeout
    // clears the highlight of every value cell.
    unflash_ = new QTimer(this);
    unflash_->setSingleShot(true);
    unflash_->setInterval(600);
    connect(unflash_, &QTimer::timeout, this, [this] {
        for (int row = 0; row < watch_->rowCount(); ++row)
            if (QTableWidgetItem* value = watch_->item(row, 1))
                value->setBackground(QBrush());
    });
    BuildLayout();
    resize(1200, 800);
    // With no program yet, the title is just "Trial run".
    UpdateTitle();
}

TrialRunWindow::~TrialRunWindow() = default;

void TrialRunWindow::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QString::fromUtf8(kTrialNote.data(), int(kTrialNote.size())), this);
    note->setObjectName("note");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(BuildControls());

    // Three panes: the terminal, the machine picture with its labels, and the tabbed panels;
    // stretch factor 1 on pane 1 gives extra width to the picture.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(BuildTerminal());

    auto* middle = new QWidget(split);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    machineLabel_ = new QLabel(middle);
    machineLabel_->setObjectName("machine");
    middleLayout->addWidget(machineLabel_);
    canvas_ = new DesignCanvas(middle);
    canvas_->setObjectName("picture");
    // The keys belong to the terminal; the picture takes only clicks.
    canvas_->setFocusPolicy(Qt::NoFocus);
    canvas_->SetPicture(&picture_);
    // Left clicks toggle a breakpoint on the item under the cursor; other buttons are ignored.
    connect(canvas_, &DesignCanvas::mousePressed, this, [this](QPoint p, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            ClickPicture(p);
    });
    middleLayout->addWidget(canvas_, 1);
    stop_ = new QLabel(middle);
    stop_->setObjectName("stop");
    stop_->setStyleSheet("color: #c00000; font-weight: bold");
    stop_->setWordWrap(true);
    middleLayout->addWidget(stop_);
    split->addWidget(middle);

    panels_ = new QTabWidget(split);
    panels_->setObjectName("panels");
    panels_->addTab(BuildWatch(), "Watch");
    panels_->addTab(BuildSpecials(), "Specials");
    panels_->addTab(BuildHost(), "Host");
    panels_->addTab(BuildFlash(), "Flash records");
    panels_->addTab(BuildTrace(), "Trace");
    panels_->addTab(BuildLabel(), "Label");
    split->addWidget(panels_);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    layout->addWidget(status_);
}

QWidget* TrialRunWindow::BuildControls()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Every control button takes no focus: a focused button would take Space or Enter as its own
    // click instead of leaving them to the window's keyPressEvent.
    const auto button = [&](const char* name, const char* text, auto slot) {
        auto* b = new QPushButton(tr(text), bar);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button("Run", "Run", [this] { RunCommand(); });
    button("Pause", "Pause", [this] { PauseCommand(); });
    button("Step", "Step", [this] { StepCommand(); });
    button("Reset", "Reset", [this] { ResetCommand(); });
    modeBox_ = new QComboBox(bar);
    modeBox_->setObjectName("mode");
    modeBox_->addItems({"Online", "Offline"});
    modeBox_->setFocusPolicy(Qt::NoFocus);
    // activated fires only on a user's choice, not on SetModeCommand's setCurrentIndex, so the two
    // don't call each other; index 0 is Online and 1 Offline.
    connect(modeBox_, &QComboBox::activated, this,
            [this](int index) { SetModeCommand(index == 0 ? TerminalMode::Online : TerminalMode::Offline); });
    row->addWidget(modeBox_);
    row->addSpacing(16);
    clock_ = new QLabel(bar);
    clock_->setObjectName("clock");
    row->addWidget(clock_);
    button("Advance", "Advance\u2026", [this] { AdvanceCommand(); });
    button("FireTimer", "Fire timer now", [this] { FireTimerCommand(); });
    row->addStretch(1);
    button("LoadScript", "Load script\u2026", [this] { LoadScriptCommand(); });
    button("SaveScript", "Save script\u2026", [this] { SaveScriptCommand(); });
    return bar;
}

QWidget* TrialRunWindow::BuildTerminal()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    display_ = new TerminalDisplay(box);
    column->addWidget(display_, 0, Qt::AlignHCenter);

    auto* keypad = new QGridLayout();
    const auto key = [&](TerminalKey k, int r, int c) {
        // The key's label comes from KeyLabel as Latin-1 and also names the button, as "key_" plus
        // the label.
        const QString label = QString::fromLatin1(KeyLabel(k).data(), int(KeyLabel(k).size()));
        auto* b = new QPushButton(label, box);
        b->setObjectName("key_" + label);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(40);
        connect(b, &QPushButton::clicked, this, [this, k] { PressKey(k); });
        keypad->addWidget(b, r, c);
    };
    for (int i = 0; i < 5; ++i)
        key(TerminalKey(int(TerminalKey::F1) + i), 0, i);
    key(TerminalKey::Up, 1, 1);
    key(TerminalKey::Left, 2, 0);
    key(TerminalKey::Down, 2, 1);
    key(TerminalKey::Right, 2, 2);
    key(TerminalKey::Cancel, 1, 4);
    key(TerminalKey::Delete, 2, 4);
    // Digits 1 to 9 form a 3-by-3 block under the arrows: d = 5 goes to row 3 + 4 / 3 = 4, column
    // 4 % 3 = 1. Zero sits below them between Space and Enter.
    for (int d = 1; d <= 9; ++d)
        key(TerminalKey(int(TerminalKey::Digit0) + d), 3 + (d - 1) / 3, (d - 1) % 3);
    key(TerminalKey::Space, 6, 0);
    key(TerminalKey::Digit0, 6, 1);
    key(TerminalKey::Enter, 6, 2);
    column->addLayout(keypad);

    auto* scanRow = new QHBoxLayout();
    scanRow->addWidget(new QLabel(tr("Scan"), box));
    // An EntryLine, so Enter here sends the scan without also pressing the terminal's Enter.
    scanBox_ = new EntryLine(box);
    scanBox_->setObjectName("scan");
    connect(scanBox_, &QLineEdit::returnPressed, this, [this] {
        Scan(scanBox_->text());
        scanBox_->clear();
    });
    scanRow->addWidget(scanBox_);
    column->addLayout(scanRow);
    column->addStretch(1);
    return box;
}

QWidget* TrialRunWindow::BuildWatch()
{
    watch_ = new QTableWidget(0, 2, this);
    watch_->setObjectName("watch");
    watch_->setHorizontalHeaderLabels({"Variable", "Value"});
    watch_->verticalHeader()->hide();
    watch_->horizontalHeader()->setStretchLastSection(true);
    watch_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row per variable from 1 to kVariableCount - 1, so row r shows variable r + 1. Creating
    // the cells now lets later code set their text without null checks.
    watch_->setRowCount(kVariableCount - 1);
    for (int i = 1; i < kVariableCount; ++i) {
        watch_->setItem(i - 1, 0, new QTableWidgetItem());
        watch_->setItem(i - 1, 1, new QTableWidgetItem());
    }
    // Double-clicking a row asks for a new value of its variable, using the same row-to-variable
    // offset.
    connect(watch_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ForceCommand(row + 1); });
    return watch_;
}

QWidget* TrialRunWindow::BuildSpecials()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    int row = 0;
    grid->addWidget(new QLabel(tr("Digital inputs"), page), row, 0);
    auto* inputs = new QHBoxLayout();
    for (int i = 0; i < 5; ++i) {
        switches_[size_t(i)] = new QCheckBox(QString::number(i + 1), page);
        switches_[size_t(i)]->setObjectName(QString("din%1").arg(i + 1));
        // updatingSpecials_ is set while RefreshWatch copies the terminal's inputs back into these
        // boxes; without the check, each setChecked would emit toggled and submit the value again
        // as a new event. Input numbers are 1-based.
        connect(switches_[size_t(i)], &QCheckBox::toggled, this, [this, i](bool on) {
            if (!updatingSpecials_ && session_) {
                session_->Submit(TerminalEvent::DigitalIn(i + 1, on));
                Schedule();
            }
        });
        inputs->addWidget(switches_[size_t(i)]);
    }
    grid->addLayout(inputs, row++, 1);
    grid->addWidget(new QLabel(tr("Digital outputs"), page), row, 0);
    auto* outputs = new QHBoxLayout();
    for (int i = 0; i < 2; ++i) {
        lamps_[size_t(i)] = new QLabel(QString::number(i + 1), page);
        lamps_[size_t(i)]->setObjectName(QString("dout%1").arg(i + 1));
        lamps_[size_t(i)]->setAlignment(Qt::AlignCenter);
        lamps_[size_t(i)]->setFixedSize(28, 28);
        outputs->addWidget(lamps_[size_t(i)]);
    }
    outputs->addStretch(1);
    grid->addLayout(outputs, row++, 1);
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(tr("Counter %1").arg(i + 1), page), row, 0);
        counters_[size_t(i)] = new QSpinBox(page);
        counters_[size_t(i)]->setObjectName(QString("counter%1").arg(i + 1));
        // The full int range, so any counter value the terminal holds is shown without clamping.
        counters_[size_t(i)]->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        // editingFinished fires on Enter or loss of focus, so one value is submitted per edit
        // rather than one per arrow step.
        connect(counters_[size_t(i)], &QSpinBox::editingFinished, this, [this, i] {
            if (!updatingSpecials_ && session_) {
                session_->Submit(TerminalEvent::Counter(i + 1, counters_[size_t(i)]->value()));
                Schedule();
            }
        });
        grid->addWidget(counters_[size_t(i)], row++, 1);
    }
    // Builds an input line that sends its text as code page 1254, as PS2 data or as serial data,
    // then clears it. Unlike Scan, an empty line is still submitted.
    const auto line = [&](const QString& label, const char* name, bool ps2) {
        grid->addWidget(new QLabel(label, page), row, 0);
        auto* edit = new EntryLine(page);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::returnPressed, this, [this, edit, ps2] {
            if (!session_)
                return;
            const std::string text = toCp1254(edit->text());
            session_->Submit(ps2 ? TerminalEvent::Ps2(text) : TerminalEvent::Serial(text));
            edit->clear();
            Schedule();
        });
        grid->addWidget(edit, row++, 1);
        return edit;
    };
    serialLine_ = line(tr("Send Serial Data"), "serial", false);
    ps2Line_ = line(tr("Send PS2 Data"), "ps2", true);
    grid->addWidget(new QLabel(tr("Serial out"), page), row, 0);
    serialOut_ = new QPlainTextEdit(page);
    serialOut_->setObjectName("serialOut");
    serialOut_->setReadOnly(true);
    grid->addWidget(serialOut_, row++, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TrialRunWindow::BuildHost()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    hostSent_ = new QLabel(page);
    hostSent_->setObjectName("hostSent");
    hostSent_->setWordWrap(true);
    column->addWidget(hostSent_);
    column->addWidget(new QLabel(tr("Answer with the state"), page));
    hostAnswers_ = new QComboBox(page);
    hostAnswers_->setObjectName("hostAnswers");
    column->addWidget(hostAnswers_);
    hostWithText_ = new QCheckBox(tr("and the text"), page);
    hostWithText_->setObjectName("hostWithText");
    column->addWidget(hostWithText_);
    hostText_ = new EntryLine(page);
    hostText_->setObjectName("hostText");
    column->addWidget(hostText_);
    hostAnswer_ = new QPushButton(tr("Answer"), page);
    hostAnswer_->setObjectName("hostAnswer");
    connect(hostAnswer_, &QPushButton::clicked, this, [this] {
        // currentData holds the state number SetProgram stored with the entry, not the row index;
        // the text goes along only when the box is ticked.
        if (hostAnswers_->currentIndex() >= 0)
            AnswerHost(hostAnswers_->currentData().toInt(), toCp1254(hostText_->text()), hostWithText_->isChecked());
    });
    column->addWidget(hostAnswer_);
    column->addStretch(1);
    return page;
}

QWidget* TrialRunWindow::BuildFlash()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    // Eleven columns, in the order RefreshFlash and FlashCsv write them: tag, two sources, time,
    // state, the counters and the key.
    flashTable_ = new QTableWidget(0, 11, page);
    flashTable_->setObjectName("flash");
    flashTable_->setHorizontalHeaderLabels(
        {"Tag", "Source 1", "Source 2", "Time", "State", "C1", "C2", "C3", "C4", "C5", "Key"});
    flashTable_->verticalHeader()->hide();
    flashTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(flashTable_);
    auto* exportButton = new QPushButton(tr("Export CSV\u2026"), page);
    exportButton->setObjectName("exportCsv");
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportFlashCsv(); });
    column->addWidget(exportButton, 0, Qt::AlignRight);
    return page;
}

QWidget* TrialRunWindow::BuildTrace()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* filters = new QHBoxLayout();
    traceFilter_ = new QComboBox(page);
    traceFilter_->setObjectName("traceFilter");
    traceFilter_->addItem(tr("All events"));
    for (const char* kind : kTraceKinds)
        traceFilter_->addItem(QString::fromLatin1(kind));
    filters->addWidget(traceFilter_);
    traceSearch_ = new EntryLine(page);
    traceSearch_->setObjectName("traceSearch");
    traceSearch_->setPlaceholderText(tr("containing"));
    filters->addWidget(traceSearch_, 1);
    column->addLayout(filters);
    traceView_ = new QPlainTextEdit(page);
    traceView_->setObjectName("trace");
    traceView_->setReadOnly(true);
    // The view drops its oldest lines beyond kTraceViewLines; the session's trace itself is kept
    // whole.
    traceView_->setMaximumBlockCount(kTraceViewLines);
    traceView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(traceView_);
    // A change of filter or search text rebuilds the view from the whole trace.
    connect(traceFilter_, &QComboBox::currentIndexChanged, this, [this] { RefreshTrace(true); });
    connect(traceSearch_, &QLineEdit::textChanged, this, [this] { RefreshTrace(true); });
    return page;
}

QWidget* TrialRunWindow::BuildLabel()
{
    labelCanvas_ = new DesignCanvas(this);
    labelCanvas_->setObjectName("labelPreview");
    labelCanvas_->setFocusPolicy(Qt::NoFocus);
    labelCanvas_->SetPicture(&labelPicture_);
    return labelCanvas_;
}

void TrialRunWindow::SetProgram(std::shared_ptr<const TrialProgram> program, const QString& titleNote)
{
    program_ = std::move(program);
    titleNote_ = titleNote;
    // Breakpoints move from the old session to the new one; on a fresh session each toggle sets a
    // breakpoint once, so loading a program keeps them.
    std::set<std::pair<MachineId, int>> breakpoints;
    if (session_)
        breakpoints = session_->breakpoints();
    session_ = std::make_unique<TrialSession>(program_, mode_);
    for (const auto& [machine, id] : breakpoints)
        session_->ToggleBreakpoint(machine, id);
    // Reset comes after the breakpoints are set, so they are in place before the run starts.
    session_->Reset();
    // Pictures exist only for a program with a project; without them the picture pane stays empty
    // and the host list falls back to plain numbers.
    pictures_.reset();
    if (program_->project)
        pictures_ = std::make_unique<TrialPictures>(*program_->project, *metrics_, measurer_.get());

    // The host's answers: the state numbers of the Online machine, each with
    // its item's title.
    hostAnswers_->clear();
    std::map<int, QString> states;
    if (pictures_ && pictures_->items(MachineId::Online)) {
        const VariableTable& variables = program_->project->variables;
        // Only input menus, read-key menus and sync items carry a state number; when several share
        // a number, the first one visited gives its title.
        pictures_->items(MachineId::Online)->ForEachItem([&](const TitcItem& item) {
            int state = -1;
            if (const auto* input = dynamic_cast<const TItcInputMenu*>(&item))
                state = input->stateNumber;
            else if (const auto* menu = dynamic_cast<const TItcReadKeyMenu*>(&item))
                state = menu->stateNumber;
            else if (const auto* sync = dynamic_cast<const TItcSync*>(&item))
                state = sync->stateNumber;
            if (state >= 0 && !states.count(state))
                states[state] = DisplayText(ItemTexts(item, variables).title);
        });
    }
    for (const auto& [state, title] : states)
        hostAnswers_->addItem(QString("%1  %2").arg(state).arg(title.trimmed()), state);
    // With no such items, every state from 0 to 255 is offered as a bare number.
    if (states.empty())
        for (int state = 0; state < 256; ++state)
            hostAnswers_->addItem(QString::number(state), state);

    for (int i = 1; i < kVariableCount; ++i)
        watch_->item(i - 1, 0)->setText(DisplayText(session_->variableName(i)));
    UpdateTitle();
    // The old session's trace lines are dropped from the view before Refresh shows the new
    // session's.
    traceShown_ = 0;
    traceView_->clear();
    Refresh();
    // Starts the pump, so the new session begins running without a command.
    Schedule();
}

void TrialRunWindow::UpdateTitle()
{
    QString title = tr("Trial run");
    if (program_ && program_->project && !program_->project->projectFileName.empty())
        title += " - " + QString::fromLocal8Bit(program_->project->projectFileName.c_str());
    if (!titleNote_.isEmpty())
        title += " (" + titleNote_ + ")";
    setWindowTitle(title);
}

// --- Commands ---------------------------------------------------------------------

void TrialRunWindow::PressKey(TerminalKey key)
{
    if (!session_)
        return;
    // The event waits in the session until the pump runs; nothing changes on screen before then.
    session_->Submit(TerminalEvent::Key(key));
    Schedule();
}

void TrialRunWindow::Scan(const QString& text)
{
    // An empty scan is not sent.
    if (!session_ || text.isEmpty())
        return;
    session_->Submit(TerminalEvent::Type(toCp1254(text)));
    Schedule();
}

void TrialRunWindow::RunCommand()
{
    if (!session_)
        return;
    session_->Run();
    Schedule();
}

void TrialRunWindow::PauseCommand()
{
    if (!session_)
        return;
    // Pause and Step only refresh: they don't start the pump, so nothing more runs until another
    // command schedules it.
    session_->Pause();
    Refresh();
}

void TrialRunWindow::StepCommand()
{
    if (!session_)
        return;
    session_->StepOnce();
    Refresh();
}

void TrialRunWindow::ResetCommand()
{
    if (!session_)
        return;
    session_->Reset();
    // The trace view is emptied and traceShown_ zeroed so RefreshTrace does not keep lines from
    // before the reset.
    traceShown_ = 0;
    traceView_->clear();
    Refresh();
    Schedule();
}

void TrialRunWindow::SetModeCommand(TerminalMode mode)
{
    // The mode is kept even with no session, so the session SetProgram creates next starts in it.
    mode_ = mode;
    // Keeps the combo in step when the mode is set other than from the combo.
    modeBox_->setCurrentIndex(mode == TerminalMode::Online ? 0 : 1);
    if (!session_)
        return;
    session_->SetMode(mode);
    traceShown_ = 0;
    traceView_->clear();
    Refresh();
    Schedule();
}

void TrialRunWindow::AdvanceCommand()
{
    if (!session_)
        return;
    // The prompt starts at 1000 ms; a negative answer is refused, and zero goes through as a wait
    // of zero.
    int ms = 1000;
    if (!messages_.AskInteger(ms, "Advance the clock by (milliseconds)"))
        return;
    if (ms < 0) {
        messages_.ShowError("The clock only goes forward.");
        return;
    }
    session_->Submit(TerminalEvent::Wait(ms));
    Schedule();
}

void TrialRunWindow::FireTimerCommand()
{
    if (!session_)
        return;
    // FireTimerNow reports false when no timer can fire now, and the message names both cases.
    if (!session_->FireTimerNow()) {
        messages_.ShowError("The timer fires only while the program waits, and only when this mode has a timer.");
        return;
    }
    Schedule();
}

void TrialRunWindow::AnswerHost(int stateNumber, const std::string& text, bool withText)
{
    if (!session_)
        return;
    session_->Submit(TerminalEvent::Host(stateNumber, withText ? std::optional<std::string>(text) : std::nullopt));
    Schedule();
}

void TrialRunWindow::ForceCommand(int variable)
{
    // The range matches the watch rows, 1 to kVariableCount - 1.
    if (!session_ || variable <= 0 || variable >= kVariableCount)
        return;
    if (variable == kLabelVariable) {
        messages_.ShowError("Label cannot be set.");
        return;
    }
    // A stopped session offers an empty value instead of reading the terminal.
    std::string text =
        session_->state() == RunState::Stopped ? std::string() : session_->terminal().VariableText(variable);
    if (!messages_.AskText(text, "Value of " + std::string(session_->variableName(variable))))
        return;
    session_->Force(variable, text);
    // The forced value goes in through the pump, and Refresh shows the watch at once.
    Schedule();
    Refresh();
}

std::string TrialRunWindow::FlashCsv() const
{
    // Fields holding a comma, a quote or a line break are quoted with inner quotes doubled: a"b,c
    // becomes "a""b,c". Numbers are never quoted.
    const auto field = [](std::string_view bytes) {
        QString text = DisplayText(bytes);
        if (text.contains(',') || text.contains('"') || text.contains('\n') || text.contains('\r'))
            text = '"' + text.replace("\"", "\"\"") + '"';
        return text;
    };
    // The header is always written with CRLF line ends; with no session or a stopped one, it is
    // the only line.
    QString csv = "tag,source1,source2,time,state,counter1,counter2,counter3,counter4,counter5,key\r\n";
    if (session_ && session_->state() != RunState::Stopped) {
        for (const FlashRecord& r : session_->terminal().flash()) {
            csv += QString::number(r.tag) + ',' + field(r.var1) + ',' + field(r.var2) + ',' + field(r.time) + ','
                   + QString::number(r.state);
            for (std::int32_t c : r.counters)
                csv += ',' + QString::number(c);
            csv += ',' + field(r.key) + "\r\n";
        }
    }
    // The CSV is written as UTF-8 bytes.
    const QByteArray utf8 = csv.toUtf8();
    return {utf8.constData(), size_t(utf8.size())};
}

bool TrialRunWindow::ExportFlashCsv()
{
    const std::optional<std::string> path =
        dialogs_.getSaveFileName("Export flash records", "CSV files (*.csv)", "csv", "flash.csv", true);
    if (!path)
        return false;
    FileWriteFailure failure;
    // On a write failure the failure's reason is shown; the function returns false there and when
    // the dialog is cancelled.
    if (!WriteFileAtomically(*path, FlashCsv(), &failure)) {
        messages_.ShowError("Could not write " + *path + ": " + failure.reason);
        return false;
    }
    return true;
}

bool TrialRunWindow::SaveScriptCommand()
{
    if (!session_)
        return false;
    const std::optional<std::string> path =
        dialogs_.getSaveFileName("Save the session as a script", "Scripts (*.txt)", "txt", "session.txt", true);
    if (!path)
        return false;
    // The note is only information: the script is still saved, with those steps as comments.
    if (!session_->exactReplay())
        messages_.ShowInfo("Info", "A timer fired at once or a forced value cannot be said in a script; they are "
                                   "kept as comments, and a replay runs without them.");
    FileWriteFailure failure;
    if (!WriteFileAtomically(*path, session_->Script(), &failure)) {
        messages_.ShowError("Could not write " + *path + ": " + failure.reason);
        return false;
    }
    return true;
}

bool TrialRunWindow::LoadScriptCommand()
{
    if (!session_)
        return false;
    const std::optional<std::string> path =
        dialogs_.getOpenFileName("Replay a script", "Scripts (*.txt);;All files (*)", "txt");
    if (!path)
        return false;
    const std::optional<std::string> text = ReadWholeFile(*path);
    // The message is set beforehand for a read failure; LoadScript is not called then, and
    // otherwise it gets the string to report its own failure.
    std::string error = "cannot read the file";
    if (!text || !session_->LoadScript(*text, error)) {
        messages_.ShowError(*path + ": " + error);
        return false;
    }
    // The view is emptied so the replay's trace is shown from its start.
    traceShown_ = 0;
    traceView_->clear();
    Refresh();
    Schedule();
    return true;
}

void TrialRunWindow::ClickPicture(QPoint p)
{
    if (!session_ || !pictures_)
        return;
    const int id = pictures_->ItemAt(shownMachine_, p.x(), p.y());
    // An id of zero or less means no item is under the click.
    if (id <= 0)
        return;
    // The breakpoint goes on shownMachine_, the machine RefreshPicture last drew.
    session_->ToggleBreakpoint(shownMachine_, id);
    Refresh();
}

void TrialRunWindow::keyPressEvent(QKeyEvent* event)
{
    // Ctrl and Alt combinations go to the base handler, so window shortcuts keep working and never
    // become terminal keys.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (const std::optional<TerminalKey> key = KeyOfKeyboard(event->key())) {
        PressKey(*key);
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Running ----------------------------------------------------------------------

void TrialRunWindow::Schedule()
{
    // Only one pump is pending at a time; submits made before it fires are handled together.
    if (!pump_->isActive())
        pump_->start();
}

void TrialRunWindow::Pump()
{
    if (!session_)
        return;
    // One session pump per timer tick with a Refresh after each, so a long run gives the event
    // loop a turn between pumps.
    const bool more = session_->Pump();
    Refresh();
    if (more)
        pump_->start();
}

void TrialRunWindow::Settle()
{
    if (!session_)
        return;
    // Unlike Pump, this drains the session in one go without returning to the event loop, then
    // refreshes once.
    pump_->stop();
    while (session_->Pump()) {
    }
    Refresh();
}

// --- Showing ----------------------------------------------------------------------

void TrialRunWindow::Refresh()
{
    if (!session_)
        return;
    // The change bits from the session; all bits set asks for a full redraw.
    const std::uint32_t changes = session_->TakeChanges();
    const bool all = changes == ~0U;
    // The display is left alone once the program has stopped, so its last screen stays, unless a
    // full redraw is asked for. A session with a refusal shows a blank screen.
    if (session_->state() != RunState::Stopped || all) {
        if (session_->refusal().empty())
            display_->Show(session_->terminal().screen(), session_->terminal().field());
        else
            display_->Show(ScreenLines{}, InputField{});
    }
    // The picture depends on the running item and the last step, which change with the run or the
    // trace.
    if (changes & (kChangedRun | kChangedTrace))
        RefreshPicture();
    if (changes & kChangedVariables)
        RefreshWatch(all);
    if (changes & kChangedFlash)
        RefreshFlash();
    if (changes & kChangedTrace)
        RefreshTrace(all);
    if (changes & kChangedSerial)
        serialOut_->setPlainText([&] {
            QStringList lines;
            for (const std::string& s : session_->serialOut())
                lines << DisplayText(s);
            return lines.join('\n');
        }());
    if (changes & kChangedPrint)
        RefreshLabel();
    // Host and status are cheap and depend on the run state, so they are redrawn every time.
    RefreshHost();
    RefreshStatus();
}

void TrialRunWindow::RefreshPicture()
{
    // The picture follows the machine the session is showing; ClickPicture uses the same value.
    shownMachine_ = session_->shownMachine();
    machineLabel_->setText(QString::fromLatin1(machineName(shownMachine_)));
    if (!pictures_ || !pictures_->has(shownMachine_)) {
        picture_.Clear();
        canvas_->PictureChanged();
        return;
    }
    TrialMarks marks;
    const StepInfo now = session_->running();
    // The running mark is set only when the current step belongs to the shown machine.
    if (now.valid && now.machine == shownMachine_)
        marks.runningId = now.id;
    marks.stopped = session_->state() == RunState::Stopped;
    const StepInfo& last = session_->lastStep();
    // The last step's item and its exit are marked only when that step was on the shown machine.
    if (last.valid && last.machine == shownMachine_) {
        marks.exitItemId = last.id;
        marks.exit = std::string(last.exit);
    }
    for (const auto& [machine, id] : session_->breakpoints())
        if (machine == shownMachine_)
            marks.breakpoints.insert(id);
    pictures_->Build(picture_, shownMachine_, marks);
    canvas_->PictureChanged();
    // Scrolls so the running item stays in view.
    if (marks.runningId > 0)
        if (const TitcItem* item = pictures_->items(shownMachine_)->ItemById(marks.runningId))
            canvas_->ScrollToCell(item->row, item->column);
}

void TrialRunWindow::RefreshWatch(bool all)
{
    // A stopped session with a refusal has no terminal values worth showing.
    if (session_->state() == RunState::Stopped && !session_->refusal().empty())
        return;
    const std::set<int> changed = session_->TakeChangedVariables();
    const VirtualTerminal& t = session_->terminal();
    for (int i = 1; i < kVariableCount; ++i) {
        // On a full redraw every row is rewritten without a highlight; otherwise only the changed
        // rows are rewritten, highlighted, and the unflash_ timer restarted.
        const bool isChanged = changed.count(i) != 0;
        if (!all && !isChanged)
            continue;
        QTableWidgetItem* value = watch_->item(i - 1, 1);
        value->setText(DisplayText(t.VariableText(i)));
        if (isChanged && !all) {
            value->setBackground(kChangedValue);
            unflash_->start();
        }
    }
    // Set so the input boxes' signals don't send these values back to the session.
    updatingSpecials_ = true;
    for (int i = 0; i < 5; ++i) {
        switches_[size_t(i)]->setChecked(t.VariableNumber(kFirstDigitalIn + i) != 0);
        // A counter being edited is not overwritten while it has focus.
        if (!counters_[size_t(i)]->hasFocus())
            counters_[size_t(i)]->setValue(int(t.VariableNumber(kFirstCounter + i)));
    }
    for (int i = 0; i < 2; ++i) {
        const bool on = t.VariableNumber(kFirstDigitalOut + i) != 0;
        // A 28-pixel box with a 14-pixel radius draws as a circle: yellow when on, grey when off.
        lamps_[size_t(i)]->setStyleSheet(on ? "background: #ffd000; border: 1px solid black; border-radius: 14px"
                                            : "background: #606060; border: 1px solid black; border-radius: 14px");
        lamps_[size_t(i)]->setToolTip(on ? "on" : "off");
    }
    updatingSpecials_ = false;
}

void TrialRunWindow::RefreshFlash()
{
    if (!session_->refusal().empty())
        return;
    const std::vector<FlashRecord>& flash = session_->terminal().flash();
    // Records normally only grow. When there are fewer than the table shows, as after a reset, the
    // table is emptied and rebuilt; otherwise only new rows are added: with 3 rows and 5 records,
    // rows 3 and 4.
    if (int(flash.size()) < flashTable_->rowCount())
        flashTable_->setRowCount(0);
    for (int row = flashTable_->rowCount(); row < int(flash.size()); ++row) {
        const FlashRecord& r = flash[size_t(row)];
        flashTable_->insertRow(row);
        QStringList cells{QString::number(r.tag), DisplayText(r.var1), DisplayText(r.var2), DisplayText(r.time),
                          QString::number(r.state)};
        for (std::int32_t c : r.counters)
            cells << QString::number(c);
        cells << DisplayText(r.key);
        for (int c = 0; c < cells.size(); ++c)
            flashTable_->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void TrialRunWindow::RefreshTrace(bool all)
{
    const std::vector<TrialTraceLine>& trace = session_->trace();
    // A full rebuild on request, or when the trace is shorter than what was shown, as after a
    // reset.
    if (all || traceShown_ > trace.size()) {
        traceView_->clear();
        traceShown_ = 0;
    }
    const int filter = traceFilter_->currentIndex();
    const QString search = traceSearch_->text();
    // Only the lines the view keeps are worth formatting.
    size_t from = traceShown_;
    QStringList lines;
    // Walks from the newest line back to traceShown_, keeping matches until the view's limit and
    // prepending to keep the order. With 12000 new matching lines, only the last 5000 are
    // formatted.
    for (size_t i = trace.size(); i > from && lines.size() < kTraceViewLines; --i) {
        const TrialTraceLine& line = trace[i - 1];
        if (filter > 0 && std::string_view(kTraceKinds[filter - 1]) != TraceEventName(line.kind))
            continue;
        const QString text = QString::fromUtf8(line.json.data(), int(line.json.size()));
        if (!search.isEmpty() && !text.contains(search, Qt::CaseInsensitive))
            continue;
        lines.prepend(text);
    }
    // Counts every line up to the end, even those filtered out, so the next call looks only at
    // newer lines.
    traceShown_ = trace.size();
    if (!lines.isEmpty())
        traceView_->appendPlainText(lines.join('\n'));
}

void TrialRunWindow::RefreshHost()
{
    // The host can be answered only while the program waits for the host.
    const bool atSync = session_->state() == RunState::Waiting && session_->terminal().waiting() == WaitKind::Host;
    if (atSync)
        hostSent_->setText(tr("The terminal sent state %1 with the text \"%2\".")
                               .arg(session_->syncState())
                               .arg(DisplayText(session_->syncText())));
    else
        hostSent_->setText(tr("The terminal waits for no answer."));
    hostAnswer_->setEnabled(atSync);
}

void TrialRunWindow::RefreshLabel()
{
    const std::optional<TrialPrint>& print = session_->lastPrint();
    // With no print yet or no project, the preview keeps what it shows.
    if (!print || !program_->project)
        return;
    // The label window's preview compiles the label with each variable at
    // its initial value; here those are the values of the moment it printed.
    VariableTable variables = program_->project->variables;
    // A copy of the project's variables whose initial values are the values at the moment of the
    // print.
    for (int i = 1; i < kVariableCount; ++i)
        variables[size_t(i)].initialValue = print->values[size_t(i)];
    // A label that fails to build leaves an empty preview.
    if (!previewer_->BuildFromLabelText(program_->project->labelText, variables, kPrinterDotsPerInch, labelPicture_))
        labelPicture_.Clear();
    labelCanvas_->PictureChanged();
    // Each new print brings the Label tab to the front.
    panels_->setCurrentWidget(labelCanvas_);
}

QString TrialRunWindow::clockText() const
{
    if (!session_ || !session_->refusal().empty())
        return {};
    // The year is zero-padded to four digits and the other fields to two; empty with no session or
    // with a refusal.
    const CivilTime t = CivilTimeOf(session_->terminal().clock());
    return QString::asprintf("%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(t.year), t.month, t.day, t.hour,
                             t.minute, t.second);
}

QString TrialRunWindow::stopText() const
{
    // Returns the text RefreshStatus last put on the stop label.
    return stop_->text();
}

QString TrialRunWindow::statusText() const
{
    // Returns the text RefreshStatus last put on the status line.
    return status_->text();
}

void TrialRunWindow::RefreshStatus()
{
    clock_->setText(clockText());
    // A refusal means the session did not run the program: the status says so and the refusal
    // shows in red.
    if (!session_->refusal().empty()) {
        status_->setText(tr("Not running"));
        stop_->setText(DisplayText(session_->refusal()));
        return;
    }
    const StepInfo now = session_->running();
    // Empty when no step is running, so the messages below then end without an item.
    const QString item =
        now.valid ? tr("%1 item %2").arg(QString::fromLatin1(machineName(now.machine))).arg(now.id) : QString();
    QString text;
    switch (session_->state()) {
    // A running session that holds before its next item reads as paused before it.
    case RunState::Running: text = session_->holding() ? tr("Paused before %1").arg(item) : tr("Running"); break;
    case RunState::Waiting:
        text = session_->terminal().waiting() == WaitKind::Host ? tr("Waiting for the host at %1").arg(item)
                                                                : tr("Waiting for a key at %1").arg(item);
        break;
    case RunState::Paused: text = tr("Stopped at the breakpoint of %1").arg(item); break;
    case RunState::Stopped: text = tr("Stopped at %1").arg(item); break;
    }
    status_->setText(text);
    QString stop;
    // The stop text is set only for a stopped program and is cleared in every other state.
    if (session_->state() == RunState::Stopped) {
        stop = tr("The program stopped: %1").arg(DisplayText(session_->terminal().stopText()));
        // The two faults Compile's warnings can prove before a run: name the
        // rule, so the user finds the same fault in the warnings.
        const StopReason reason = session_->terminal().stopReason();
        if (reason == StopReason::EndlessLoop)
            stop += tr(" (warning W2 endless-loop)");
        else if (reason == StopReason::TimerDidNotReturn)
            stop += tr(" (warning W3 timer-no-return)");
    }
    stop_->setText(stop);
}

} // namespace qvt
