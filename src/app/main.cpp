#include "core/cp1254.h"
#include "shell/autosave.h"
#include "shell/main_form.h"
#include "core/project_state.h"
#include "core/read_file.h"
#include "project/recovery.h"
#include "shell/qt_file_dialogs.h"
#include "shell/qt_messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

// An error that no command handles is shown in a plain box under the
// application's title; the command that raised it is abandoned and the
// program goes on.
class DesignerApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            QMessageBox::critical(activeWindow(), qvt::fromCp1254(qvt::kApplicationTitle),
                                  QString::fromLocal8Bit(error.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), qvt::fromCp1254(qvt::kApplicationTitle), tr("Unexpected error."));
        }
        return false;
    }
};

// Without a usable display (none set, or one that does not answer) Qt stops
// the program with several lines about platform plug-ins. While the
// application starts, those are held back: a stop is reported in one line and
// ends the program with 1; otherwise they are passed on once it has started.
QtMessageHandler passOn = nullptr;
QList<QPair<QtMsgType, QString>> heldBack;

void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const QString reason = heldBack.isEmpty() ? message : heldBack.constFirst().second;
        std::fprintf(stderr, "qvt-designer: no display to show the designer on (%s)\n",
                     qPrintable(reason.section(QLatin1Char('\n'), 0, 0)));
        std::_Exit(1);
    }
    if (context.category && QByteArrayView(context.category).startsWith("qt.qpa")) {
        heldBack.append({type, message});
        return;
    }
    if (passOn)
        passOn(type, context, message);
}

// A design file (one machine) is imported; anything else is opened as a
// project. The first line tells them apart, whatever the extension says (the
// design window also writes design files as .zmk); a file that cannot be read
// goes by its extension, so that the right command says why.
bool isDesignFile(const QString& path)
{
    if (const std::optional<std::string> bytes = qvt::ReadWholeFile(QFile::encodeName(path).toStdString())) {
        if (bytes->rfind("V100\r\n", 0) == 0 || bytes->rfind("V100\n", 0) == 0 || *bytes == "V100")
            return true;
        if (bytes->rfind("V101", 0) == 0)
            return false;
    }
    return path.endsWith(QLatin1String(".zmkexp"), Qt::CaseInsensitive);
}

void startupDone()
{
    qInstallMessageHandler(passOn);
    for (const auto& [type, message] : std::as_const(heldBack))
        if (passOn)
            passOn(type, QMessageLogContext(), message);
    heldBack.clear();
}

} // namespace

int main(int argc, char** argv)
{
    passOn = qInstallMessageHandler(startupMessages);
    DesignerApplication app(argc, argv);
    startupDone();
    QCoreApplication::setOrganizationName(QStringLiteral("qvt"));
    QCoreApplication::setApplicationName(QStringLiteral("qvt-designer"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qvt.Designer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(qvt::fromCp1254(qvt::kApplicationTitle));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Project (.zmk) to open, or design file (.zmkexp) to import into a "
                                                "machine."),
                                 QStringLiteral("[file]"));
    // Saves a picture of the main window and quits; used for the README.
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window."),
                                  QStringLiteral("file"));
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(screenshot);
    parser.process(app);

    // Declared before the window, whose autosave writes it until the end.
    qvt::RecoveryCopy recovery(qvt::DefaultRecoveryFolder());
    qvt::ProjectState project;
    qvt::QtMessages messages(project);
    qvt::QtFileDialogs dialogs;
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(configFolder);
    qvt::TMainForm window(project, messages, dialogs, configFolder + QStringLiteral("/recent-projects.ini"));
    messages.setParentWindow(&window);
    dialogs.setParentWindow(&window);

    const QStringList arguments = parser.positionalArguments();
    const QString shotFile = parser.value(screenshot);
    if (shotFile.isEmpty()) {
        window.showMaximized();
    } else {
        window.setGeometry(0, 0, 1024, 640);
        window.show();
    }

    std::optional<qvt::Autosave> autosave;
    if (shotFile.isEmpty())
        autosave.emplace(project, window, recovery);

    // Work a crashed designer left is offered first, then the file named on
    // the command line is opened: in one call, since a question's own event
    // loop would run a second one while the first still waits for its
    // answer. Both once the window is up, so that their questions show over
    // it. A recovered project is not dropped unasked.
    qvt::ProjectSession session{project, messages, dialogs, window};
    const QString file = arguments.value(0);
    QTimer::singleShot(0, &window, [&session, &recovery, &window, &autosave, file] {
        if (autosave)
            qvt::OfferRecovery(session, recovery);
        if (file.isEmpty())
            return;
        const std::string path = QFile::encodeName(file).toStdString();
        if (isDesignFile(file))
            window.ImportDesignFile(path);
        else
            window.OpenProjectFile(path);
    });
    if (!shotFile.isEmpty()) {
        // With the Edit menu dropped down; the screen is grabbed so the menu shows too.
        QTimer::singleShot(300, &window, [&window] {
            if (auto* edit = window.findChild<QMenu*>(QStringLiteral("mnuEdit")))
                window.menuBar()->setActiveAction(edit->menuAction());
        });
        QTimer::singleShot(800, &window, [&window, shotFile] {
            const QRect frame = window.frameGeometry();
            const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            if (!shot.save(shotFile))
                std::fprintf(stderr, "qvt-designer: could not write %s\n", qPrintable(shotFile));
            QCoreApplication::quit();
        });
    }
    const int status = app.exec();
    // A clean exit: whatever was unsaved was saved or given up at the save
    // question.
    recovery.Remove();
    return status;
}
