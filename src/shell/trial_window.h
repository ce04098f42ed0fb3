#pragma once

#include "core/display_list.h"
#include "core/display_painter.h"
#include "core/file_dialogs.h"
#include "core/messages.h"
#include "editor/trial_picture.h"
#include "editor/trial_session.h"

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace qvt {

class CanvasMeasurer;
class DesignCanvas;
class LabelPreviewer;

// "Emulated terminal" note: said once, in the window, above everything else.
inline constexpr std::string_view kTrialNote =
    "This window emulates the terminal by the designer's own rules; real timings and device behaviour may differ.";

// The terminal's 20 x 8 display: the screen in a fixed-width font, the input
// field and its cursor.
class TerminalDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TerminalDisplay(QWidget* parent = nullptr);
    void Show(const ScreenLines& lines, const InputField& field);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Twenty columns by eight lines and the frame round them.
    QSize ScreenSize() const;

    ScreenLines lines_;
    InputField field_;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
};

// The terminal's key of a physical key: F1..F5, digits, Enter, Esc (C),
// Backspace (D), space (S) and the arrows; none for any other.
std::optional<TerminalKey> KeyOfKeyboard(int qtKey);

// The trial-run window: the terminal (display, keypad, Scan box), the
// program's picture with the running item, the run's controls and the panels
// (watch, specials, host, flash records, trace, label). It drives a
// TrialSession and runs the program in slices from its event loop, so it
// answers while the program runs.
class TrialRunWindow : public QWidget {
    Q_OBJECT
public:
    TrialRunWindow(Messages& messages, FileDialogs& dialogs, QWidget* parent = nullptr);
    ~TrialRunWindow() override;

    // Runs `program` from its start, keeping the mode and the breakpoints of
    // the same machines; `titleNote` goes into the window's title.
    void SetProgram(std::shared_ptr<const TrialProgram> program, const QString& titleNote = {});

    TrialSession* session() { return session_.get(); }
    const DisplayList& picture() const { return picture_; }
    MachineId shownMachine() const { return shownMachine_; }
    DesignCanvas& canvas() { return *canvas_; }
    TerminalDisplay& display() { return *display_; }

    // Commands.
    void PressKey(TerminalKey key);
    void Scan(const QString& text);
    void RunCommand();
    void PauseCommand();
    void StepCommand();
    void ResetCommand();
    void SetModeCommand(TerminalMode mode);
    void AdvanceCommand(); // asks for the milliseconds
    void FireTimerCommand();
    void AnswerHost(int stateNumber, const std::string& text, bool withText);
    void ForceCommand(int variable); // asks for the value
    bool ExportFlashCsv();           // asks for the file
    bool SaveScriptCommand();        // asks for the file
    bool LoadScriptCommand();        // asks for the file
    // Sets or clears the breakpoint of the item under a picture point.
    void ClickPicture(QPoint picturePoint);

    // Runs the program until it waits, pauses or stops, as the event loop
    // would in slices (for tests and the benchmark).
    void Settle();

    // What the panels show, for tests.
    QString statusText() const;
    QString stopText() const;
    QTableWidget& watchTable() { return *watch_; }
    QTableWidget& flashTable() { return *flashTable_; }
    QPlainTextEdit& traceView() { return *traceView_; }
    QComboBox& traceFilter() { return *traceFilter_; }
    QComboBox& hostAnswers() { return *hostAnswers_; }
    QLabel& hostSent() { return *hostSent_; }
    QTabWidget& panels() { return *panels_; }
    const DisplayList& labelPreview() const { return labelPicture_; }
    QString clockText() const;

    // The CSV of the flash records (UTF-8, a header line, CR LF line ends).
    std::string FlashCsv() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildTerminal();
    QWidget* BuildControls();
    QWidget* BuildWatch();
    QWidget* BuildSpecials();
    QWidget* BuildHost();
    QWidget* BuildFlash();
    QWidget* BuildTrace();
    QWidget* BuildLabel();

    void Schedule();
    void Pump();
    // Shows what the session says changed.
    void Refresh();
    void RefreshPicture();
    void RefreshWatch(bool all);
    void RefreshFlash();
    void RefreshTrace(bool all);
    void RefreshHost();
    void RefreshLabel();
    void RefreshStatus();
    void UpdateTitle();

    Messages& messages_;
    FileDialogs& dialogs_;
    std::shared_ptr<const TrialProgram> program_;
    std::unique_ptr<TrialSession> session_;
    std::unique_ptr<PainterFontMetrics> metrics_;
    std::unique_ptr<CanvasMeasurer> measurer_;
    std::unique_ptr<TrialPictures> pictures_;
    std::unique_ptr<LabelPreviewer> previewer_;
    QString titleNote_;
    TerminalMode mode_ = TerminalMode::Online;

    DisplayList picture_;
    MachineId shownMachine_ = MachineId::Online;
    DisplayList labelPicture_;

    TerminalDisplay* display_ = nullptr;
    QLineEdit* scanBox_ = nullptr;
    DesignCanvas* canvas_ = nullptr;
    QLabel* machineLabel_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* stop_ = nullptr;
    QLabel* clock_ = nullptr;
    QComboBox* modeBox_ = nullptr;
    QTabWidget* panels_ = nullptr;
    QTableWidget* watch_ = nullptr;
    std::array<QCheckBox*, 5> switches_{};
    std::array<QLabel*, 2> lamps_{};
    std::array<QSpinBox*, 5> counters_{};
    QLineEdit* serialLine_ = nullptr;
    QLineEdit* ps2Line_ = nullptr;
    QPlainTextEdit* serialOut_ = nullptr;
    QLabel* hostSent_ = nullptr;
    QComboBox* hostAnswers_ = nullptr;
    QLineEdit* hostText_ = nullptr;
    QCheckBox* hostWithText_ = nullptr;
    QPushButton* hostAnswer_ = nullptr;
    QTableWidget* flashTable_ = nullptr;
    QComboBox* traceFilter_ = nullptr;
    QLineEdit* traceSearch_ = nullptr;
    QPlainTextEdit* traceView_ = nullptr;
    size_t traceShown_ = 0;
    DesignCanvas* labelCanvas_ = nullptr;
    QTimer* pump_ = nullptr;
    QTimer* unflash_ = nullptr;
    bool updatingSpecials_ = false;
};

} // namespace qvt
