/*
 * Wraps QFileDialog in the open and save dialogs that the core code asks for. Filters and titles
 * arrive in code page 1254 and are converted, and the chosen path goes back in the local file name
 * encoding. setUp prepares the dialog's title, filter, default suffix, native mode and start
 * folder. run shows the dialog and stores the folder of the chosen file in lastFolder_, so the
 * next dialog starts there. Start folders always pass through StartFolder, which falls back to the
 * home folder.
 */
#include "shell/qt_file_dialogs.h"

#include "core/cp1254.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <array>

namespace qvt {

QString toQtFilter(std::string_view filter)
{
    // The filter alternates names and pattern lists, so parts come in pairs: "A|*.a;*.b" splits to
    // ["A", "*.a;*.b"] and becomes "A (*.a *.b)".
    const QStringList parts = fromCp1254(filter).split(QLatin1Char('|'));
    QStringList filters;
    // The loop stops before a name that has no pattern list after it, so an odd last part is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        filters << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

QString StartFolder(const QString& remembered)
{
    // File systems whose entries are made up by the kernel when they are read.
    static constexpr std::array<std::string_view, 19> kMadeUp = {
        "proc",      "sysfs",      "devtmpfs",    "devpts",   "cgroup",    "cgroup2", "debugfs",
        "tracefs",   "securityfs", "pstore",      "bpf",      "configfs",  "fusectl", "mqueue",
        "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "rpc_pipefs"};
    const QFileInfo folder(remembered);
    if (remembered.isEmpty() || !folder.isDir())
        return QDir::homePath();
    // The storage lookup uses the resolved path, so a link into /proc is judged by the file system
    // it points to. The unresolved absolute path is what is returned.
    const QString path = folder.canonicalFilePath();
    const QStorageInfo storage(path);
    const QByteArray type = storage.fileSystemType();
    // A path whose storage cannot be determined is treated like a made-up file system.
    if (!storage.isValid()
        || std::find(kMadeUp.begin(), kMadeUp.end(), std::string_view(type.constData(), size_t(type.size())))
               != kMadeUp.end())
        return QDir::homePath();
    return folder.absoluteFilePath();
}

QtFileDialogs::QtFileDialogs(QWidget* parentWindow, bool nativeDialogs) : parent_(parentWindow), native_(nativeDialogs)
{}

void QtFileDialogs::setUp(QFileDialog& dialog, std::string_view title, std::string_view filter,
                          std::string_view defaultExtension) const
{
    dialog.setWindowTitle(fromCp1254(title));
    dialog.setNameFilter(toQtFilter(filter));
    const QString extension = QString::fromLatin1(defaultExtension.data(), qsizetype(defaultExtension.size()));
    dialog.setDefaultSuffix(extension);
    // The filter of the default extension is the one chosen at first (the
    // design window's dialogs list project files first but want design
    // export files).
    if (!extension.isEmpty()) {
        const QString pattern = QLatin1String("*.") + extension;
        for (const QString& name : dialog.nameFilters())
            if (name.section(QLatin1Char('('), -1).chopped(1).split(QLatin1Char(' ')).contains(pattern)) {
                dialog.selectNameFilter(name);
                break;
            }
    }
    dialog.setOption(QFileDialog::DontUseNativeDialog, !native_);
    // Until a dialog has been accepted once, the process's current folder is the candidate.
    dialog.setDirectory(StartFolder(lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_));
}

std::optional<std::string> QtFileDialogs::run(QFileDialog& dialog)
{
    // On cancel, or when nothing is selected, lastFolder_ keeps its previous value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    lastFolder_ = QFileInfo(chosen).absolutePath();
    // Converts the path to the local 8-bit file name encoding rather than to code page 1254.
    const QByteArray local = QFile::encodeName(chosen);
    return std::string(local.constData(), size_t(local.size()));
}

std::optional<std::string> QtFileDialogs::getOpenFileName(std::string_view title, std::string_view filter,
                                                          std::string_view defaultExtension)
{
    QFileDialog dialog(parent_);
    setUp(dialog, title, filter, defaultExtension);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

std::optional<std::string> QtFileDialogs::getSaveFileName(std::string_view title, std::string_view filter,
                                                          std::string_view defaultExtension,
                                                          std::string_view initialName, bool confirmOverwrite)
{
    QFileDialog dialog(parent_);
    setUp(dialog, title, filter, defaultExtension);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!initialName.empty()) {
        // An absolute initial name also sets the start folder, replacing the one setUp chose. A
        // relative name only fills in the file name box.
        const QFileInfo initial(QFile::decodeName(QByteArray(initialName.data(), qsizetype(initialName.size()))));
        if (initial.isAbsolute())
            dialog.setDirectory(StartFolder(initial.absolutePath()));
        dialog.selectFile(initial.fileName());
    }
    return run(dialog);
}

} // namespace qvt
