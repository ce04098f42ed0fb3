/*
 * The application's main window: it holds the project-wide commands (new, open, save, close,
 * compile, upload, try, one design window per machine, label, timers, version) and a
 * recent-projects menu. The constructor creates the actions, builds the menus and toolbar, adds
 * the MDI area and a status-bar warning link, and then calls FormCreate, which starts with the
 * project commands disabled. Every project load passes through ApplyLoadResult.
 * SetProjectCommandsEnabled refreshes the title and, while opening_ is set, adds the file to the
 * recent list. Design windows open modally through OpenDesignWindow, and compile, upload and try
 * each hand it the machine that has errors.
 */
#include "shell/main_form.h"

#include "shell/design_window.h"

#include "shell/command_images.h"
#include "shell/label_window.h"
#include "shell/trial_launcher.h"
#include "shell/uploader_window.h"
#include "shell/variable_list.h"
#include "project/compile_step.h"
#include "compiler/program_warnings.h"
#include "core/cp1254.h"
#include "core/display_painter.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace qvt {

namespace {

// Turns a path held as local 8-bit file-name bytes into a QString. localBytes does the reverse, so
// a path survives the trip between std::string and Qt.
QString localPath(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

std::string localBytes(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    return std::string(local.constData(), size_t(local.size()));
}

// Each prefix ends in CRLF, and the caller appends the missing path after it.
inline constexpr std::string_view kMsgFileNotFound = "The project file does not exist:\r\n";
inline constexpr std::string_view kMsgDesignFileNotFound = "The design file does not exist:\r\n";

} // namespace

// Picks one of three titles. With a file name it shows "<caption> - Design Version V1  '<path>'".
// With an open project that has no name it shows "<caption> - 'noname'". With no project it shows
// the caption alone. The file-name test comes first.
QString MainWindowTitle(const ProjectState& project)
{
    const QString caption = fromCp1254(kMainWindowCaption);
    if (!project.projectFileName.empty())
        return caption + QLatin1String(" - Design Version ") + fromCp1254(project.versionText) + QLatin1String("  '")
               + localPath(project.projectFileName) + QLatin1Char('\'');
    if (project.isOpen())
        return caption + QLatin1String(" - 'noname'");
    return caption;
}

// The order is required: BuildMenusAndToolBar places the actions, so they must exist first, and
// FormCreate refreshes the title and may touch recentMenu_, so it runs last. uploader.ini sits in
// the recent list's folder; with an empty list path, uploaderSettingsFile_ stays empty.
TMainForm::TMainForm(ProjectState& project, Messages& messages, FileDialogs& dialogs, QString recentListFile,
                     QWidget* parent)
    : QMainWindow(parent), project_(project), messages_(messages), session_{project, messages, dialogs, *this},
      recent_(recentListFile)
{
    setObjectName("TMainForm");
    if (!recentListFile.isEmpty())
        uploaderSettingsFile_ = QFileInfo(recentListFile).absolutePath() + QStringLiteral("/uploader.ini");

    // The last argument picks the toolbar image, and -1 means no icon. An empty hint leaves the
    // tooltip and status tip unset.
    aYeni = MakeAction("aYeni", "New", "New Project", 3);
    aYukle = MakeAction("aYukle", "Open", "Open project", 2);
    aKaydet = MakeAction("aKaydet", "Save", "", 1);
    aFarkliKaydet = MakeAction("aFarkliKaydet", "Save as..", "", -1);
    aKapat = MakeAction("aKapat", "Close", "", -1);
    aDerle = MakeAction("aDerle", "Compile", "Compile program", 4);
    aQVTYukle = MakeAction("aQVTYukle", "Upload", "Upload to QVT", 6);
    aTry = MakeAction("aTry", "Try", "Try the program on a virtual terminal", 4);
    aTry->setShortcut(QKeySequence(Qt::Key_F9));
    aVariable = MakeAction("aVariable", "Variables", "", 7);
    aOnline = MakeAction("aOnline", "Online", "", 8);
    aOffline = MakeAction("aOffline", "Offline", "", 9);
    aOnTmr = MakeAction("aOnTmr", "On-Tmr", "", 8);
    aOffTmr = MakeAction("aOffTmr", "Off-Tmr", "", 9);
    aEtiket = MakeAction("aEtiket", "Label", "", 27);
    aSetOnTimer = MakeAction("aSetOnTimer", "Set Online Timer", "", 37);
    aSetOffTimer = MakeAction("aSetOffTimer", "Set Offline Timer", "", 37);
    aSetVersion = MakeAction("aSetVersion", "Set Version", "", 10);
    aCik = MakeAction("aCik", "Exit", "", 0);

    aYeni->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    aYukle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    aKaydet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    aFarkliKaydet->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    aCik->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt move Exit to the platform's application menu where one exists.
    aCik->setMenuRole(QAction::QuitRole);

    connect(aYeni, &QAction::triggered, this, &TMainForm::aYeniExecute);
    connect(aYukle, &QAction::triggered, this, &TMainForm::aYukleExecute);
    connect(aKaydet, &QAction::triggered, this, &TMainForm::aKaydetExecute);
    connect(aFarkliKaydet, &QAction::triggered, this, &TMainForm::aFarkliKaydetExecute);
    connect(aKapat, &QAction::triggered, this, &TMainForm::aKapatExecute);
    connect(aDerle, &QAction::triggered, this, &TMainForm::aDerleExecute);
    connect(aQVTYukle, &QAction::triggered, this, &TMainForm::aQVTYukleExecute);
    connect(aTry, &QAction::triggered, this, &TMainForm::aTryExecute);
    connect(aVariable, &QAction::triggered, this, &TMainForm::aVariableExecute);
    connect(aOnline, &QAction::triggered, this, &TMainForm::aOnlineExecute);
    connect(aOffline, &QAction::triggered, this, &TMainForm::aOfflineExecute);
    connect(aOnTmr, &QAction::triggered, this, &TMainForm::aOnTmrExecute);
    connect(aOffTmr, &QAction::triggered, this, &TMainForm::aOffTmrExecute);
    connect(aEtiket, &QAction::triggered, this, &TMainForm::aEtiketExecute);
    connect(aSetOnTimer, &QAction::triggered, this, &TMainForm::aSetOnTimerExecute);
    connect(aSetOffTimer, &QAction::triggered, this, &TMainForm::aSetOffTimerExecute);
    connect(aSetVersion, &QAction::triggered, this, &TMainForm::aSetVersionExecute);
    connect(aCik, &QAction::triggered, this, &TMainForm::aCikExecute);

    // The launcher shares the session's file dialogs and is parented to the window, so Qt frees it
    // with the window.
    trial_ = new TrialLauncher(project_, messages_, session_.dialogs, this);
    BuildMenusAndToolBar();

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("ClientArea");
    // A texture brush tiles from the area's top left corner, one copy of the
    // picture after the other.
    mdiArea_->setBackground(QBrush(backgroundTile()));
    setCentralWidget(mdiArea_);
    warningStatus_ = new QLabel(this);
    warningStatus_->setObjectName("warningStatus");
    warningStatus_->setTextFormat(Qt::RichText);
    warningStatus_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    warningStatus_->hide();
    // firstWarnedMachine_ is set only when the label holds a link. The machine's window opens with
    // compile set, so it runs its compile when it opens.
    connect(warningStatus_, &QLabel::linkActivated, this, [this] {
        if (firstWarnedMachine_)
            OpenDesignWindow(*firstWarnedMachine_, {}, true);
    });
    statusBar()->addWidget(warningStatus_);

    FormCreate();
}

// Tooltips and images are optional: "" skips the tips, and a negative image skips the icon. Text
// is read as Latin-1.
QAction* TMainForm::MakeAction(const char* name, const char* caption, const char* hint, int image)
{
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (*hint) {
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
    }
    if (image >= 0)
        action->setIcon(commandImage(image));
    return action;
}

// The Label command appears only on the toolbar, not in any menu.
void TMainForm::BuildMenusAndToolBar()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName("mnuFile");
    file->addActions({aYeni, aYukle});
    file->addSeparator();
    file->addActions({aKaydet, aFarkliKaydet});
    file->addSeparator();
    file->addAction(aKapat);
    file->addSeparator();
    file->addActions({aDerle, aQVTYukle, aTry});
    file->addSeparator();
    // The Recent submenu must exist before RebuildRecentMenu fills it.
    recentMenu_ = file->addMenu(tr("Recent Projects"));
    recentMenu_->setObjectName("mnuRecent");
    RebuildRecentMenu();

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName("mnuEdit");
    edit->addAction(aVariable);
    edit->addSeparator();
    edit->addActions({aOnline, aOffline});
    edit->addSeparator();
    edit->addActions({aOnTmr, aOffTmr});
    edit->addSeparator();
    edit->addActions({aSetOnTimer, aSetOffTimer, aSetVersion});

    QMenu* program = menuBar()->addMenu(tr("&Program"));
    program->setObjectName("mnuProgram");
    program->addAction(aCik);

    QToolBar* tools = addToolBar(tr("Commands"));
    tools->setObjectName("ToolBar1");
    tools->setMovable(false);
    tools->setIconSize(QSize(24, 24));
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->addActions({aYeni, aYukle, aKaydet});
    tools->addSeparator();
    tools->addActions({aVariable, aOnline, aOffline, aOnTmr, aOffTmr, aEtiket});
    tools->addSeparator();
    tools->addActions({aQVTYukle, aTry});
    tools->addSeparator();
    tools->addAction(aCik);
    // Separators have no button worth sizing, and widgetForAction may return null, so both cases
    // are skipped before the minimum size is set.
    for (QAction* action : tools->actions())
        if (QWidget* button = tools->widgetForAction(action); button && !action->isSeparator())
            button->setMinimumSize(50, 44);
}

// Entries are numbered from 1 with an & accelerator. Ampersands in the path are doubled so they
// show as text: "A&B.itf" as entry 1 becomes "&1 A&&B.itf". Each lambda captures its path by
// value, which keeps it valid after the list changes. An empty list disables the submenu.
void TMainForm::RebuildRecentMenu()
{
    recentMenu_->clear();
    int number = 1;
    for (const std::string& path : recent_.paths()) {
        QString shown = localPath(path);
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* entry = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(number++).arg(shown));
        connect(entry, &QAction::triggered, this, [this, path] { OpenProjectFile(path); });
    }
    recentMenu_->setEnabled(!recent_.paths().empty());
}

// These defaults apply even when no project is open. The title refresh inside
// SetProjectCommandsEnabled happens before them, which is harmless because a title without a file
// name does not show the version.
void TMainForm::FormCreate()
{
    TMainForm::SetProjectCommandsEnabled(false);
    project_.versionText = "V1";
    project_.onlineTimerInterval = 1000;
    project_.offlineTimerInterval = 1000;
}

void TMainForm::RefreshTitle()
{
    setWindowTitle(MainWindowTitle(project_));
}

// New, Open, Exit and the timer and version setters stay enabled at all times. Only the commands
// that act on an open project are switched. A file is recorded only while opening_ is set, so New
// (empty name) and Close never add a recent entry.
void TMainForm::SetProjectCommandsEnabled(bool enabled)
{
    for (QAction* action : {aKaydet, aFarkliKaydet, aKapat, aDerle, aQVTYukle, aTry, aVariable, aOnline, aOffline,
                            aOnTmr, aOffTmr, aEtiket})
        action->setEnabled(enabled);
    RefreshTitle();
    if (enabled && opening_)
        RememberProjectFile();
}

void TMainForm::RememberProjectFile()
{
    recent_.add(project_.projectFileName);
    RebuildRecentMenu();
}

bool TMainForm::FormCloseQuery()
{
    return ConfirmDiscardChanges(session_);
}

// Closing goes ahead only when the user has saved or agreed to discard changes.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// When the file is missing, it is reported and dropped from the recent list so the stale entry
// goes away. opening_ wraps the load, so a successful Opened result records the file through
// SetProjectCommandsEnabled. The load is given the absolute path.
void TMainForm::OpenProjectFile(const std::string& path, bool askToSave)
{
    if (askToSave && !ConfirmDiscardChanges(session_))
        return;
    const QFileInfo file(localPath(path));
    if (!file.exists()) {
        messages_.ShowError(std::string(kMsgFileNotFound) + path);
        recent_.remove(path);
        RebuildRecentMenu();
        return;
    }
    opening_ = true;
    ApplyLoadResult(LoadProjectFile(localBytes(file.absoluteFilePath()), project_, messages_));
    opening_ = false;
}

// The file must exist before any question is asked. The chosen index is checked against the four
// machines, and a cancelled choice (nullopt) or an index outside them ends the import.
// OpenDesignWindow refuses when no project is open, so a new project is created first in that
// case.
void TMainForm::ImportDesignFile(const std::string& path)
{
    if (!QFileInfo::exists(localPath(path))) {
        messages_.ShowError(std::string(kMsgDesignFileNotFound) + path);
        return;
    }
    const std::string file = toCp1254(QFileInfo(localPath(path)).fileName());
    const std::string question =
        "Import " + file + " into which machine of " + (project_.isOpen() ? "the open project?" : "a new project?");
    const MachineId machines[] = {MachineId::Online, MachineId::Offline, MachineId::OnlineTimer,
                                  MachineId::OfflineTimer};
    std::vector<std::string> names;
    for (MachineId machine : machines)
        names.emplace_back(machineName(machine));
    const std::optional<int> chosen = messages_.AskChoice("Import", question, names);
    if (!chosen || *chosen < 0 || *chosen >= int(names.size()))
        return;
    if (!project_.isOpen()) {
        project_.newProject();
        SetProjectCommandsEnabled(true);
    }
    OpenDesignWindow(machines[*chosen], {}, false, path);
}

// A format error leaves the commands in whatever state they were and only refreshes the title. A
// load error disables them.
void TMainForm::ApplyLoadResult(LoadResult result)
{
    switch (result) {
    case LoadResult::Opened: SetProjectCommandsEnabled(true); break;
    case LoadResult::FormatError: RefreshTitle(); break;
    case LoadResult::LoadError: SetProjectCommandsEnabled(false); break;
    }
}

void TMainForm::aYeniExecute()
{
    if (!ConfirmDiscardChanges(session_))
        return;
    project_.newProject();
    SetProjectCommandsEnabled(true);
}

// opening_ is raised around the dialog-driven open so that a successful load adds the file to the
// recent list.
void TMainForm::aYukleExecute()
{
    opening_ = true;
    OpenProject(session_);
    opening_ = false;
}

// The file is recorded only after a successful save, so a name picked in Save As also lands in the
// recent list.
void TMainForm::aKaydetExecute()
{
    if (SaveProject(session_, false))
        RememberProjectFile();
}

void TMainForm::aFarkliKaydetExecute()
{
    if (SaveProject(session_, true))
        RememberProjectFile();
}

void TMainForm::aKapatExecute()
{
    if (!ConfirmDiscardChanges(session_))
        return;
    project_.closeProject();
    SetProjectCommandsEnabled(false);
}

// Nothing happens when no project is open or when Create returns null. The import runs before the
// compile, so the compile sees the imported text. The lambda's raw pointer stays valid because the
// window lives until this function returns, and the launcher hears about the close before the
// window is freed.
void TMainForm::OpenDesignWindow(MachineId machine, const ErrorList& errors, bool compile,
                                 const std::string& importPath)
{
    if (!project_.isOpen())
        return;
    std::unique_ptr<TFTasarim> window = TFTasarim::Create(project_, machine, messages_, session_.dialogs, errors, this);
    if (!window)
        return;
    if (!importPath.empty())
        window->document().Import(importPath);
    if (compile)
        window->CompileCommand();
    connect(window.get(), &TFTasarim::tryRequested, this, [this, design = window.get()] { trial_->TryDrawn(*design); });
    window->exec();
    trial_->DesignWindowClosing(*window);
    // The machine's text may have been saved into the project.
    RefreshTitle();
}

// The warning count and the "Compiled." message appear only when every machine compiled.
void TMainForm::aDerleExecute()
{
    // The first machine with errors opens in its design window, which lists them.
    const auto showErrors = [this](MachineId machine, const ErrorList& errors) { OpenDesignWindow(machine, errors); };
    if (CompileStep(session_, showErrors)) {
        ShowWarningCount();
        messages_.ShowInfo("Info", "Compiled.");
    }
}

// Every finding that is not a Note counts as a warning. With one warning and two notes, the text
// is "1 warning, 2 notes"; with none of either, it is "No warnings". The first finding that names
// a machine, of any severity, becomes the link target. The target is reset on each run, so an old
// link never outlives a clean compile.
void TMainForm::ShowWarningCount()
{
    const PainterFontMetrics metrics;
    int warnings = 0, notes = 0;
    firstWarnedMachine_.reset();
    for (const ProgramFinding& f : FindProjectWarnings(project_, metrics)) {
        warnings += f.severity != FindingSeverity::Note;
        notes += f.severity == FindingSeverity::Note;
        if (f.machine && !firstWarnedMachine_)
            firstWarnedMachine_ = f.machine;
    }
    QString text = warnings == 1 ? QString("1 warning") : QString("%1 warnings").arg(warnings);
    if (notes != 0)
        text += notes == 1 ? QString(", 1 note") : QString(", %1 notes").arg(notes);
    if (warnings == 0 && notes == 0)
        text = "No warnings";
    warningStatus_->setText(firstWarnedMachine_ ? "<a href=\"machine\">" + text + "</a>" : text);
    warningStatus_->setToolTip(
        firstWarnedMachine_ ? QString("Open the %1 machine").arg(machineName(*firstWarnedMachine_)) : QString());
    warningStatus_->show();
}

// A project that was never saved is passed to the uploader as "noname.itf".
void TMainForm::aQVTYukleExecute()
{
    // The same compile as Compile; the uploader sends what it wrote.
    const auto showErrors = [this](MachineId machine, const ErrorList& errors) { OpenDesignWindow(machine, errors); };
    if (!CompileStep(session_, showErrors))
        return;
    ShowWarningCount();
    const std::string fileName = project_.projectFileName.empty() ? "noname.itf" : project_.projectFileName;
    ShowUploader(fileName, messages_, uploaderSettingsFile_, this, trial_, &project_);
}

void TMainForm::aTryExecute()
{
    // The same compile as Compile, in memory; the first machine with errors
    // opens in its design window.
    const auto showErrors = [this](MachineId machine, const ErrorList& errors) { OpenDesignWindow(machine, errors); };
    trial_->TryProject(showErrors);
}

void TMainForm::aVariableExecute()
{
    ShowVariableList(project_, messages_, this);
}

void TMainForm::aOnlineExecute()
{
    OpenDesignWindow(MachineId::Online);
}

void TMainForm::aOfflineExecute()
{
    OpenDesignWindow(MachineId::Offline);
}

void TMainForm::aOnTmrExecute()
{
    OpenDesignWindow(MachineId::OnlineTimer);
}

void TMainForm::aOffTmrExecute()
{
    OpenDesignWindow(MachineId::OfflineTimer);
}

// The copy is taken before the window opens, so the comparison afterwards shows whether the window
// stored new label text.
void TMainForm::aEtiketExecute()
{
    // The label is saved with the project: a label the window stored is a
    // change the save question must not let go unasked.
    const std::string before = project_.labelText;
    ShowLabelWindow(project_, messages_, session_.dialogs, this);
    if (project_.labelText != before)
        project_.modified = true;
}

// The value is edited in place and stored only when AskInteger returns true, so a cancelled dialog
// leaves the interval unchanged.
void TMainForm::aSetOnTimerExecute()
{
    int interval = project_.onlineTimerInterval;
    if (messages_.AskInteger(interval, "Online Timer Interval"))
        StoreProjectValue(project_, project_.onlineTimerInterval, interval);
}

void TMainForm::aSetOffTimerExecute()
{
    int interval = project_.offlineTimerInterval;
    if (messages_.AskInteger(interval, "Offline Timer Interval"))
        StoreProjectValue(project_, project_.offlineTimerInterval, interval);
}

void TMainForm::aSetVersionExecute()
{
    // The title shows the version, so it changes with it at once.
    std::string version = project_.versionText;
    if (messages_.AskText(version, "Version")) {
        StoreProjectValue(project_, project_.versionText, version);
        RefreshTitle();
    }
}

// close() goes through closeEvent, so Exit asks about unsaved changes just as closing the window
// does.
void TMainForm::aCikExecute()
{
    close();
}

} // namespace qvt
