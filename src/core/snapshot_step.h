#pragma once

#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <utility>

namespace qvt {

// An undo step holding the state of what an edit changed, before and after.
// The documents carry an edit out first (with its own refusals and messages)
// and push the step only when something changed, so the redo that pushing
// makes does nothing; later redos and every undo put a state back through
// `restore`.
//
// Steps with the same merge key (0 or more) and the same subject merge into
// one, keeping the first one's state before: typing in one box undoes as one
// step. A merge key of -1 never merges.
template <typename State>
class SnapshotStep : public QUndoCommand {
public:
    using Restore = std::function<void(const State&)>;

    SnapshotStep(const QString& name, State before, State after, Restore restore, int mergeKey = -1,
                 std::int64_t subject = 0)
        : QUndoCommand(name), before_(std::move(before)), after_(std::move(after)), restore_(std::move(restore)),
          mergeKey_(mergeKey), subject_(subject)
    {}

    void undo() override { restore_(before_); }
    void redo() override
    {
        if (pushed_) {
            pushed_ = false;
            return;
        }
        restore_(after_);
    }
    int id() const override { return mergeKey_ >= 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* step = dynamic_cast<const SnapshotStep*>(other);
        if (!step || step->mergeKey_ != mergeKey_ || step->subject_ != subject_)
            return false;
        after_ = step->after_;
        return true;
    }

private:
    State before_;
    State after_;
    Restore restore_;
    int mergeKey_;
    std::int64_t subject_;
    bool pushed_ = true;
};

} // namespace qvt
