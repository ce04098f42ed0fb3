/*
 * Keeps each running designer's unsaved work on disk as a recovery copy and offers orphaned copies
 * back at start. A RecoveryCopy owns one id in the folder: Write takes that id's lock first
 * (making the folder on the way), then writes the note and the copy, and Remove deletes both and
 * lets the lock go. FindOrphanedCopies finds notes whose lock can still be taken, so copies of
 * running designers are skipped. OfferRecovery asks about each one, loads a Yes into the session
 * and hands it to the RecoveryCopy through Adopt, while KeepAside moves refused or unreadable
 * copies to "kept". Autosaver sits on top and writes only when the bytes or the path changed since
 * its last write.
 */
#include "project/recovery.h"

#include "core/atomic_file.h"
#include "core/cp1254.h"
#include "core/read_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <algorithm>

namespace qvt {

namespace {

// The note's line prefixes; readNote skips them by sizeof minus one to leave out the terminating
// NUL, so "path=" (sizeof 6) gives a value starting at offset 5.
constexpr char kNotePath[] = "path=";
constexpr char kNoteTime[] = "time=";
constexpr char kKeptFolder[] = "kept";

// Turns a QString path into the local 8-bit bytes that the std::string file helpers and
// projectFileName use; localPath below turns them back.
std::string localBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString localPath(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

// For example, folder "/r", id "copy-x" and ".zmk" give "/r/copy-x.zmk"; every file of a copy is
// named this way, so the finder can rebuild the other names from a note's name.
QString filePath(const QString& folder, const QString& id, const char* extension)
{
    return folder + QLatin1Char('/') + id + QLatin1String(extension);
}

// Stale only when its owner is gone: a designer may hold its lock for days.
std::shared_ptr<QLockFile> tryLock(const QString& path)
{
    // A shared_ptr lets one held lock pass from FindOrphanedCopies into a FoundCopy and on into
    // RecoveryCopy::Adopt without being released; tryLock(0) does not wait and fails at once while
    // another process holds the file.
    auto lock = std::make_shared<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

std::string noteBytes(const std::string& projectPath, const QDateTime& time)
{
    // Percent-encoding keeps a newline inside the path from breaking the line format; '/' is left
    // as it is.
    const QByteArray path = QByteArray(projectPath.data(), qsizetype(projectPath.size())).toPercentEncoding("/");
    return std::string(kNotePath) + path.toStdString() + '\n' + kNoteTime
           + time.toString(Qt::ISODateWithMs).toStdString() + '\n';
}

std::optional<RecoveryNote> readNote(const QString& path)
{
    const std::optional<std::string> bytes = ReadWholeFile(localBytes(path));
    if (!bytes)
        return std::nullopt;
    RecoveryNote note;
    bool hasPath = false;
    // Lines are split on LF alone; unknown lines are ignored, and a repeated key overwrites the
    // earlier value.
    for (const QByteArray& line : QByteArray::fromStdString(*bytes).split('\n')) {
        if (line.startsWith(kNotePath)) {
            note.projectPath = QByteArray::fromPercentEncoding(line.mid(qsizetype(sizeof kNotePath) - 1)).toStdString();
            hasPath = true;
        } else if (line.startsWith(kNoteTime)) {
            note.time = QDateTime::fromString(QString::fromLatin1(line.mid(qsizetype(sizeof kNoteTime) - 1)),
                                              Qt::ISODateWithMs);
        }
    }
    // An empty value after "path=" is still accepted and means a project never saved; a missing
    // path line or an unparseable time makes the note unreadable.
    if (!hasPath || !note.time.isValid())
        return std::nullopt;
    return note;
}

} // namespace

QString DefaultRecoveryFolder()
{
    // A relative value is ignored, the same as an unset one.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QLatin1String("/.local/state");
    return state + QLatin1String("/qvt-designer/recovery");
}

// A fresh UUID per designer keeps two designers that start together on distinct files; the "copy-"
// prefix is what FindOrphanedCopies filters on.
RecoveryCopy::RecoveryCopy(QString folder)
    : folder_(std::move(folder)), id_(QLatin1String("copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

// A designer that ends without Remove() (a crash) leaves its copy behind;
// the lock goes with the process either way.
RecoveryCopy::~RecoveryCopy() = default;

QString RecoveryCopy::copyPath() const
{
    return filePath(folder_, id_, ".zmk");
}

QString RecoveryCopy::notePath() const
{
    return filePath(folder_, id_, ".note");
}

bool RecoveryCopy::exists() const
{
    // Either file is enough, so a note left without its copy still counts and gets removed.
    return QFileInfo::exists(copyPath()) || QFileInfo::exists(notePath());
}

bool RecoveryCopy::Lock()
{
    // Once the lock is taken it is kept, and later writes skip the folder and lock work; a failed
    // attempt leaves lock_ null and is tried again at the next Write.
    if (lock_ && lock_->isLocked())
        return true;
    if (!QDir().mkpath(folder_))
        return false;
    // Copies hold the user's work: only the user reads them.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    lock_ = tryLock(filePath(folder_, id_, ".lock"));
    return lock_ != nullptr;
}

bool RecoveryCopy::Write(std::string_view projectBytes, const std::string& projectPath, const QDateTime& time)
{
    // Short-circuiting keeps the order lock, note, copy: when the note cannot be written, the copy
    // is not touched.
    return Lock() && WriteFileAtomically(localBytes(notePath()), noteBytes(projectPath, time))
           && WriteFileAtomically(localBytes(copyPath()), projectBytes);
}

void RecoveryCopy::Remove()
{
    // The copy before its note, so that no copy stands without one.
    QFile::remove(copyPath());
    QFile::remove(notePath());
    // Remove may run with no lock held (nothing written yet, or the lock failed); it then only
    // deletes files, which may not exist.
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

void RecoveryCopy::Adopt(FoundCopy found)
{
    // The copy held so far goes under its old id before the switch; afterwards lock_ is the found
    // copy's lock, so other designers' finders skip it.
    Remove();
    id_ = found.id;
    lock_ = std::move(found.lock);
}

std::vector<FoundCopy> FindOrphanedCopies(const QString& folder)
{
    std::vector<FoundCopy> found;
    const QDir dir(folder);
    // chopped(5) drops ".note" and leaves the id.
    for (const QString& name : dir.entryList({QStringLiteral("copy-*.note")}, QDir::Files, QDir::Name)) {
        const QString id = name.chopped(5);
        // The lock is taken before anything is read, so files of a designer that still holds its
        // lock are never touched.
        std::shared_ptr<QLockFile> lock = tryLock(filePath(folder, id, ".lock"));
        if (!lock)
            continue; // its designer is running
        const QString copy = filePath(folder, id, ".zmk");
        const std::optional<RecoveryNote> note = readNote(filePath(folder, id, ".note"));
        if (!QFileInfo::exists(copy)) {
            QFile::remove(filePath(folder, id, ".note"));
            lock->unlock();
            continue;
        }
        // A note that cannot be read still leaves the work worth offering.
        found.push_back({id, note.value_or(RecoveryNote{{}, QFileInfo(copy).lastModified()}), std::move(lock)});
    }
    // Stable, so copies with equal times keep their name order.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundCopy& a, const FoundCopy& b) { return a.note.time > b.note.time; });
    return found;
}

QString KeepAside(const FoundCopy& found, const QString& folder)
{
    const QString kept = folder + QLatin1Char('/') + QLatin1String(kKeptFolder);
    if (!QDir().mkpath(kept))
        return {};
    const QString project = found.note.projectPath.empty()
                                ? QStringLiteral("noname")
                                : QFileInfo(localPath(found.note.projectPath)).completeBaseName();
    // For example, "/p/b.c.zmk" gives the stem "kept/b.c-" plus the local time; if that name is
    // taken, "-2", "-3" and so on are tried.
    const QString stem = kept + QLatin1Char('/') + project + QLatin1Char('-')
                         + found.note.time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem + QLatin1String(".zmk");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n) + QLatin1String(".zmk");
    if (!QFile::rename(filePath(folder, found.id, ".zmk"), target))
        return {};
    // The note goes only after the move succeeds, so a failed rename leaves a complete pair to
    // offer at the next start.
    QFile::remove(filePath(folder, found.id, ".note"));
    if (found.lock)
        found.lock->unlock();
    return target;
}

std::string RecoveryQuestion(const RecoveryNote& note)
{
    const std::string project = note.projectPath.empty() ? "noname" : toCp1254(localPath(note.projectPath));
    const std::string time = note.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    return "Recover the unsaved changes of " + project + " from " + time + "?";
}

bool OfferRecovery(ProjectSession& session, RecoveryCopy& own)
{
    ProjectState& project = session.project;
    // The vector keeps each found copy's lock for the whole loop; a QLockFile unlocks when it is
    // destroyed, so copies not reached go back to being orphans afterwards.
    for (FoundCopy& found : FindOrphanedCopies(own.folder())) {
        const int answer = session.messages.AskYesNo(kConfirmTitle, RecoveryQuestion(found.note));
        if (answer == AnswerNo)
            KeepAside(found, own.folder());
        if (answer != AnswerYes)
            continue; // a closed box leaves the copy for the next start
        const std::string copy = localBytes(filePath(own.folder(), found.id, ".zmk"));
        // LoadProjectFile takes the copy's own path as projectFileName, which is why the note's
        // path replaces it below.
        if (LoadProjectFile(copy, project, session.messages) != LoadResult::Opened) {
            // Not a project any more; kept for whoever wants to look.
            project.closeProject();
            session.view.SetProjectCommandsEnabled(false);
            KeepAside(found, own.folder());
            continue;
        }
        // A modified project gets the save question and keeps being autosaved until it is saved.
        project.projectFileName = found.note.projectPath;
        project.modified = true;
        own.Adopt(std::move(found));
        session.view.SetProjectCommandsEnabled(true);
        return true;
    }
    return false;
}

bool Autosaver::Update(const std::optional<std::string>& unsaved, const std::string& projectPath, const QDateTime& now)
{
    if (!unsaved) {
        // A copy can exist with nothing written in this run (an adopted one after Forget); it goes
        // once the work is saved.
        if (written_ || copy_.exists())
            copy_.Remove();
        written_.reset();
        return true;
    }
    // A changed path alone also rewrites the note, for example after Save as under another name.
    if (written_ && *written_ == *unsaved && writtenPath_ == projectPath)
        return true;
    // On failure written_ is left as it was, so the next call tries again.
    if (!copy_.Write(*unsaved, projectPath, now))
        return false;
    written_ = unsaved;
    writtenPath_ = projectPath;
    return true;
}

} // namespace qvt
