// The designer at work, for the kill check (scripts/kill-check): the main
// window, its autosave and the recovery at start put together as the
// designer's main does, with a script that edits in the design window and the
// variable list, saves those windows and the project now and then, and logs
// every step. Killed with SIGKILL at a random moment, it is started again,
// recovers, and goes on; `--check` then says whether the kill lost anything.
//
//     kill_worker PROJECT LOG              work until killed
//     kill_worker --check PROJECT LOG MS   check what a kill at MS left
//
// Log lines, each written whole with one write(2):
//     T MS HASH   the work as it stands (the project with every unsaved edit)
//     S MS HASH   a project save begins; D MS: it ended
//     A MS / a MS an autosave look begins / ends
//     F MS HASH   the project file as found at start; R MS 1|0: recovered
#include "core/headless_messages.h"
#include "model/item.h"
#include "project/recovery.h"
#include "shell/autosave.h"
#include "shell/design_window.h"
#include "shell/main_form.h"
#include "shell/qt_file_dialogs.h"
#include "shell/variable_list.h"

#include "core/read_file.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace qvt;

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::string hashOf(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex().toStdString();
}

class Log {
public:
    explicit Log(const char* path) : fd_(open(path, O_WRONLY | O_CREAT | O_APPEND, 0644)) {}
    void put(char kind, const std::string& value = {})
    {
        const std::string line = std::string(1, kind) + ' ' + std::to_string(now()) + ' ' + value + '\n';
        if (write(fd_, line.data(), line.size()) != ssize_t(line.size()))
            std::perror("kill_worker: log");
    }

private:
    int fd_;
};

// Every question answered Yes (recover, save), nothing shown: no box waits
// for a hand.
class AnsweringMessages : public SilentMessages {
public:
    int AskYesNo(std::string_view, std::string_view) override { return AnswerYes; }
    int AskYesNoCancel(std::string_view, std::string_view) override { return AnswerYes; }
};

class Script : public QObject {
public:
    Script(ProjectState& project, TMainForm& window, Autosave& autosave, Log& log)
        : project_(project), window_(window), autosave_(autosave), log_(log)
    {
        connect(&steps_, &QTimer::timeout, this, &Script::step);
        connect(&looks_, &QTimer::timeout, this, &Script::look);
        steps_.start(120);
        looks_.start(1000);
    }

    void logWork()
    {
        const std::string work = UnsavedProjectBytes(project_, window_).value_or(ProjectFileBytes(project_));
        if (work != lastWork_)
            log_.put('T', hashOf(work));
        lastWork_ = work;
    }

private:
    void look()
    {
        log_.put('A');
        autosave_.Check();
        log_.put('a');
    }

    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* design = qobject_cast<TFTasarim*>(modal)) {
            if (editsLeft_-- > 0) {
                const int cell = int(random_() % 200);
                design->document().PlaceItem(KindInput, cell / project_.gridColumns, cell % project_.gridColumns);
            } else {
                design->SaveCommand();
                design->close();
            }
        } else if (auto* variables = qobject_cast<TFDegisken*>(modal)) {
            if (editsLeft_-- > 0) {
                const int variable = 1 + int(random_() % 100);
                variables->model().setData(variables->model().indexOf(variable, VariableListModel::ColName),
                                           QStringLiteral("k%1").arg(++marker_));
            } else {
                variables->aSaklaExecute();
                variables->aCikExecute();
            }
        } else if (!modal) {
            editsLeft_ = 3 + int(random_() % 12);
            switch (random_() % 4) {
            case 0: QTimer::singleShot(0, &window_, &TMainForm::aOnlineExecute); break;
            case 1: QTimer::singleShot(0, &window_, &TMainForm::aVariableExecute); break;
            case 2:
                log_.put('S', hashOf(ProjectFileBytes(project_)));
                window_.aKaydetExecute();
                log_.put('D');
                break;
            default: break;
            }
        }
        logWork();
    }

    ProjectState& project_;
    TMainForm& window_;
    Autosave& autosave_;
    Log& log_;
    QTimer steps_;
    QTimer looks_;
    std::mt19937 random_{std::random_device{}()};
    int editsLeft_ = 0;
    int marker_ = int(now() % 100000) * 1000;
    std::string lastWork_;
};

struct Entry {
    char kind;
    qint64 ms;
    std::string value;
};

std::vector<Entry> readLog(const char* path)
{
    std::vector<Entry> entries;
    FILE* file = std::fopen(path, "r");
    if (!file)
        return entries;
    char kind = 0;
    long long ms = 0;
    char value[64] = {};
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        value[0] = 0;
        if (std::sscanf(line, "%c %lld %63s", &kind, &ms, value) >= 2)
            entries.push_back({kind, ms, value});
    }
    std::fclose(file);
    return entries;
}

// What the last run left: its project file must be a whole save, and the
// work it leaves (the recovery copy, or the file when nothing was unsaved)
// must be the work as it stood at some moment within `window` ms of the kill.
int check(const std::string& projectPath, const char* logPath, qint64 killMs, qint64 window)
{
    const std::vector<Entry> log = readLog(logPath);
    size_t start = log.size();
    for (size_t i = log.size(); i-- > 0;)
        if (log[i].kind == 'F') {
            start = i;
            break;
        }
    if (start == log.size()) {
        std::printf("result none: the worker did not start\n");
        return 2;
    }
    std::string phase = "edit";
    std::vector<std::string> files{log[start].value}; // a save may have begun, or ended
    std::vector<std::pair<qint64, std::string>> work;
    for (size_t i = start + 1; i < log.size(); ++i) {
        const Entry& e = log[i];
        if (e.kind == 'T')
            work.emplace_back(e.ms, e.value);
        if (e.kind == 'S') {
            files = {files.back(), e.value};
            phase = "save";
        }
        if (e.kind == 'D') {
            files = {files.back()};
            phase = "edit";
        }
        if (e.kind == 'A')
            phase = "autosave";
        if (e.kind == 'a')
            phase = "edit";
    }
    const std::optional<std::string> fileBytes = ReadWholeFile(projectPath);
    const std::string fileHash = hashOf(fileBytes.value_or(""));
    const bool fileWhole = std::find(files.begin(), files.end(), fileHash) != files.end();

    std::vector<std::string> allowed;
    for (const auto& [ms, hash] : work) {
        if (ms <= killMs - window)
            allowed = {hash};
        else if (ms <= killMs)
            allowed.push_back(hash);
    }
    std::vector<FoundCopy> copies = FindOrphanedCopies(DefaultRecoveryFolder());
    std::string left = fileHash;
    if (copies.size() == 1) {
        const std::optional<std::string> copy =
            ReadWholeFile(QFile::encodeName(DefaultRecoveryFolder() + "/" + copies[0].id + ".zmk").toStdString());
        left = hashOf(copy.value_or(""));
    }
    const bool workKept =
        copies.size() <= 1 && (allowed.empty() || std::find(allowed.begin(), allowed.end(), left) != allowed.end());
    std::printf("result %s phase=%s file=%s copies=%zu work=%s states=%zu\n", fileWhole && workKept ? "ok" : "LOST",
                phase.c_str(), fileWhole ? "whole" : "BROKEN", copies.size(), workKept ? "kept" : "LOST", work.size());
    return fileWhole && workKept ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--check") {
        QCoreApplication app(argc, argv);
        return check(argv[2], argv[3], std::atoll(argv[4]), std::atoll(argv[5]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: kill_worker PROJECT LOG | kill_worker --check PROJECT LOG KILL_MS WINDOW_MS\n");
        return 2;
    }
    QApplication app(argc, argv);
    Log log(argv[2]);
    const std::string projectPath = argv[1];
    log.put('F', hashOf(ReadWholeFile(projectPath).value_or("")));

    RecoveryCopy recovery(DefaultRecoveryFolder());
    ProjectState project;
    AnsweringMessages messages;
    QtFileDialogs dialogs;
    TMainForm window(project, messages, dialogs);
    window.setGeometry(0, 0, 1024, 700);
    window.show();
    Autosave autosave(project, window, recovery, 24 * 3600 * 1000); // looked at by the script, each second
    ProjectSession session{project, messages, dialogs, window};
    const bool recovered = OfferRecovery(session, recovery);
    log.put('R', recovered ? "1" : "0");
    if (!recovered)
        window.OpenProjectFile(projectPath, false);
    if (!project.isOpen() || project.projectFileName != projectPath) {
        std::fprintf(stderr, "kill_worker: %s did not open\n", projectPath.c_str());
        return 2;
    }
    Script script(project, window, autosave, log);
    script.logWork();
    return app.exec();
}
