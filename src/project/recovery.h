#pragma once

#include "project/project_file.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLockFile;

namespace qvt {

// Unsaved work survives a crash as a recovery copy: the project file's bytes
// with every edit not yet saved, kept in a per-user folder beside a small note
// of the project's path and the time. Each running designer owns one copy
// (one id) and holds its lock for as long as it runs; a copy whose lock can be
// taken belongs to a designer that is gone. Files of copy ID:
//
//     ID.zmk    the project, as Save would write it
//     ID.note   "path=" the project's path (percent-encoded), "time=" ISO 8601
//     ID.lock   the owner's lock
//
// A copy nobody recovers goes to the folder "kept" beside them.

// $XDG_STATE_HOME/qvt-designer/recovery (~/.local/state/... when the variable
// is not set or not absolute).
QString DefaultRecoveryFolder();

struct RecoveryNote {
    std::string projectPath; // empty: a project never saved
    QDateTime time;          // when the copy was written
};

// A copy left by a designer that did not exit cleanly, locked for the finder.
struct FoundCopy {
    QString id;
    RecoveryNote note;
    std::shared_ptr<QLockFile> lock;
};

// This designer's copy.
class RecoveryCopy {
public:
    explicit RecoveryCopy(QString folder);
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // Replaces the copy and its note, each atomically: the note first, so a
    // copy never stands without one. False when either cannot be written (the
    // folder cannot be made, the disk is full, another designer holds the id).
    bool Write(std::string_view projectBytes, const std::string& projectPath, const QDateTime& time);
    // No unsaved work any more (saved, closed, a clean exit): copy, note and
    // lock go.
    void Remove();
    // From now on `found` is this designer's copy (a recovered project whose
    // copy must stay until it is saved); the copy held so far is removed.
    void Adopt(FoundCopy found);

    bool exists() const;
    QString folder() const { return folder_; }
    QString copyPath() const;
    QString notePath() const;

private:
    bool Lock();

    QString folder_;
    QString id_;
    std::shared_ptr<QLockFile> lock_;
};

// The copies in `folder` whose designer is no longer running, newest first,
// each locked for the caller. A note without its copy (a designer killed
// between the two writes of its first copy) is removed.
std::vector<FoundCopy> FindOrphanedCopies(const QString& folder);

// Moves the copy into `folder`/kept as "<project>-<yyyyMMdd-HHmmss>.zmk"
// ("noname" for a project never saved) and removes its note and lock; a name
// taken gets a number. Returns the new path, empty on failure.
QString KeepAside(const FoundCopy& found, const QString& folder);

// "Recover the unsaved changes of <project> from <time>?"
std::string RecoveryQuestion(const RecoveryNote& note);

// At start, before anything is opened: asks about each copy found, newest
// first. Yes opens it as a modified project under the project's own name (so
// that Save writes it to the project's file, and a project never saved asks
// for a name), makes it `own`, and asks no more; No keeps it aside, so it is
// not offered again. True when a project was recovered.
bool OfferRecovery(ProjectSession& session, RecoveryCopy& own);

// Keeps the copy in step with the project: written whenever what would be
// saved differs from what was last written, removed once nothing is unsaved.
// The caller decides how often to look (the designer: every second).
class Autosaver {
public:
    explicit Autosaver(RecoveryCopy& copy) : copy_(copy) {}

    // `unsaved`: the project's bytes with every unsaved edit, or nothing when
    // there is no unsaved work. False when a copy that was due could not be
    // written (it is tried again at the next call).
    bool Update(const std::optional<std::string>& unsaved, const std::string& projectPath, const QDateTime& now);
    // After the copy was adopted: what it holds is not yet known.
    void Forget() { written_.reset(); }

private:
    RecoveryCopy& copy_;
    std::optional<std::string> written_;
    std::string writtenPath_;
};

} // namespace qvt
