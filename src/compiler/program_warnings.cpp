/*
 * Looks for likely mistakes in a program without running it and returns them as findings.
 * Analysis::run builds a MachineGraph for each present machine in storage order and applies the
 * per-machine rules (reachability, closed loops, timer exits and waits, screen layout, constant
 * slice ranges, exits to missing items), then the whole-program rules for variables never set and
 * label elements drawn outside the label. Findings are sorted by machine position with label
 * findings last, then by item id, then by rule order. FindProjectWarnings gathers the four
 * machines from the project, using the list being edited in place of its stored text.
 */
#include "compiler/program_warnings.h"

#include "compiler/screen_encoding.h"
#include "core/headless_messages.h"
#include "label/label_compiler.h"
#include "label/label_design.h"
#include "label/label_preview.h"
#include "label/label_text.h"
#include "model/item_fields.h"
#include "model/item_kinds.h"
#include "model/items_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace qvt {

namespace {

struct Rule {
    std::string_view id;
    std::string_view name;
    FindingSeverity severity;
};

// Each rule has a short id used for ordering, a name and a fixed severity; timer-waits is the only
// error and never-set the only note.
constexpr Rule kUnreachable{"W1", "unreachable", FindingSeverity::Warning};
constexpr Rule kEndlessLoop{"W2", "endless-loop", FindingSeverity::Warning};
constexpr Rule kTimerNoReturn{"W3", "timer-no-return", FindingSeverity::Warning};
constexpr Rule kTimerWaits{"W4", "timer-waits", FindingSeverity::Error};
constexpr Rule kFieldOffScreen{"W5", "field-off-screen", FindingSeverity::Warning};
constexpr Rule kScreenCut{"W6", "screen-cut", FindingSeverity::Warning};
constexpr Rule kRange{"W7", "range", FindingSeverity::Warning};
constexpr Rule kTimerOff{"W8", "timer-off", FindingSeverity::Warning};
constexpr Rule kLabelOutside{"W9", "label-outside", FindingSeverity::Warning};
constexpr Rule kMissingTarget{"W10", "missing-target", FindingSeverity::Warning};
constexpr Rule kNeverSet{"N1", "never-set", FindingSeverity::Note};

// Rank of a rule in the order findings of one item are listed.
int RuleRank(std::string_view id)
{
    static constexpr std::array<std::string_view, 11> order = {"W1", "W2", "W3", "W4",  "W5", "W6",
                                                               "W7", "W8", "W9", "W10", "N1"};
    // An id not in the list ranks 11, after every listed rule.
    return int(std::find(order.begin(), order.end(), id) - order.begin());
}

ProgramFinding Make(const Rule& rule, std::optional<MachineId> machine, int item, std::string text)
{
    ProgramFinding f;
    f.rule = rule.id;
    f.name = rule.name;
    f.severity = rule.severity;
    f.machine = machine;
    f.item = item;
    f.text = std::move(text);
    return f;
}

bool IsTimer(MachineId machine)
{
    return machine == MachineId::OnlineTimer || machine == MachineId::OfflineTimer;
}

MachineId MainOf(MachineId timer)
{
    return timer == MachineId::OnlineTimer ? MachineId::Online : MachineId::Offline;
}

// Kinds that stop and wait for a key or the host.
bool Waits(const TitcItem& item)
{
    const std::int32_t k = item.KindNumber();
    return k == KindInput || k == KindReadKey || k == KindSync;
}

struct Exit {
    std::string_view label;
    std::int32_t target = 0;
};

// The item's exits in slot order, with their labels.
std::vector<Exit> ExitsOf(const TitcItem& item)
{
    std::vector<Exit> out;
    const auto fields = ItemFields(item);
    auto add = [&](const TBagListesi& exits, int count) {
        // Bottom exits come before right exits; a count above kExitSlots is capped, and a slot
        // whose label names no exit field is skipped.
        for (int i = 0; i < count && i < kExitSlots; ++i)
            if (const ItemField* field = ExitField(fields, exits[size_t(i)].label))
                out.push_back({field->exit, *std::get<const std::int32_t*>(FieldOf(item, *field))});
    };
    add(item.bottomExits, item.bottomExitCount);
    add(item.rightExits, item.rightExitCount);
    return out;
}

// One machine's items with the jumps between them as the terminal takes them.
class MachineGraph {
public:
    // `base` is the table index of the machine's first id: 0 for a main
    // machine, its main machine's highest id for a timer machine. Ids whose
    // index would pass the 1000 entries of the jump table have no entry, so a
    // jump there stops the terminal.
    MachineGraph(const TitcItemsList& items, int base) : base_(base)
    {
        // The lookups below rely on items_ being in ascending id order.
        items.ForEachItem([&](const TitcItem& item) { items_.push_back(&item); });
    }

    const std::vector<const TitcItem*>& items() const { return items_; }

    // Plain lookup by id, ignoring the jump table; null when no item has that id.
    const TitcItem* item(std::int32_t id) const
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), id,
                                   [](const TitcItem* a, std::int32_t v) { return a->id < v; });
        return it != items_.end() && (*it)->id == id ? *it : nullptr;
    }

    // A timer's ids are offset by its base: with base b, only ids up to kMaxItemId - b have an
    // entry.
    bool inTable(std::int32_t id) const { return id >= 1 && id <= kMaxItemId && base_ + id <= kMaxItemId; }

    // Where a jump to `id` lands: the id's own item, or, for an id without
    // one, the next higher item (the id's jump table entry holds that item's
    // code); nullptr past the last item or past the table.
    const TitcItem* landing(std::int32_t id) const
    {
        // Example: with items 3 and 7, a jump to 5 lands on 7 and a jump to 8 lands nowhere.
        if (!inTable(id))
            return nullptr;
        auto it = std::lower_bound(items_.begin(), items_.end(), id,
                                   [](const TitcItem* a, std::int32_t v) { return a->id < v; });
        return it != items_.end() ? *it : nullptr;
    }

    // The item a jump to `id` reaches when `id` names an item of its own.
    const TitcItem* exact(std::int32_t id) const { return inTable(id) ? item(id) : nullptr; }

    // Items reachable from `roots` through every connected exit.
    std::set<std::int32_t> reach(const std::vector<const TitcItem*>& roots) const
    {
        // seen is both the result and the visited set, so each item is expanded once even inside
        // cycles.
        std::set<std::int32_t> seen;
        std::vector<const TitcItem*> todo;
        // Null roots are skipped, so a machine without an entry item adds nothing from it.
        for (const TitcItem* r : roots)
            if (r && seen.insert(r->id).second)
                todo.push_back(r);
        while (!todo.empty()) {
            const TitcItem* at = todo.back();
            todo.pop_back();
            for (const Exit& e : ExitsOf(*at)) {
                if (e.target == 0)
                    continue;
                // landing, not exact, follows a jump to an id without an item on to the next item,
                // as the terminal runs it.
                const TitcItem* next = landing(e.target);
                if (next && seen.insert(next->id).second)
                    todo.push_back(next);
            }
        }
        return seen;
    }

private:
    int base_;
    std::vector<const TitcItem*> items_; // ascending id
};

int HighestId(const TitcItemsList& items)
{
    // 0 for an empty list, which gives a timer machine base 0.
    int highest = 0;
    items.ForEachItem([&](const TitcItem& item) { highest = std::max(highest, int(item.id)); });
    return highest;
}

std::string IdList(const std::vector<int>& ids)
{
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i)
        out += (i ? ", " : "") + std::to_string(ids[i]);
    return out;
}

// Strongly connected groups of items over the jumps that land exactly on an
// item (Tarjan's algorithm, iterative: a machine may hold a chain of 1000).
std::vector<std::vector<const TitcItem*>> Groups(const MachineGraph& graph)
{
    const auto& items = graph.items();
    // Maps each id to its position in items so edges can use dense indexes.
    std::map<std::int32_t, size_t> indexOf;
    for (size_t i = 0; i < items.size(); ++i)
        indexOf[items[i]->id] = i;
    std::vector<std::vector<size_t>> edges(items.size());
    // Only exact landings become edges, so a cycle that passes through an id without an item forms
    // no group.
    for (size_t i = 0; i < items.size(); ++i)
        for (const Exit& e : ExitsOf(*items[i]))
            if (e.target != 0)
                if (const TitcItem* to = graph.exact(e.target))
                    edges[i].push_back(indexOf[to->id]);

    const size_t n = items.size();
    constexpr size_t kUnvisited = size_t(-1);
    std::vector<size_t> index(n, kUnvisited), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<size_t> stack;
    std::vector<std::vector<const TitcItem*>> groups;
    size_t counter = 0;
    struct Frame {
        size_t node;
        size_t edge;
    };
    for (size_t start = 0; start < n; ++start) {
        if (index[start] != kUnvisited)
            continue;
        // Each frame holds a node and the index of its next edge, standing in for the recursion of
        // the usual form.
        std::vector<Frame> frames{{start, 0}};
        index[start] = low[start] = counter++;
        stack.push_back(start);
        onStack[start] = true;
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.edge < edges[f.node].size()) {
                const size_t to = edges[f.node][f.edge++];
                // An unvisited target is pushed and explored before this node's remaining edges.
                if (index[to] == kUnvisited) {
                    index[to] = low[to] = counter++;
                    stack.push_back(to);
                    onStack[to] = true;
                    frames.push_back({to, 0});
                } else if (onStack[to]) {
                    // A target still on the stack is in the group being built; its index can lower
                    // this node's low link.
                    low[f.node] = std::min(low[f.node], index[to]);
                }
                continue;
            }
            const size_t node = f.node;
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().node] = std::min(low[frames.back().node], low[node]);
            // Only a node whose low link equals its own index roots a group, made of everything
            // above it on the stack; every item ends up in exactly one group, loop or not.
            if (low[node] != index[node])
                continue;
            std::vector<const TitcItem*> group;
            size_t member = 0;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[member] = false;
                group.push_back(items[member]);
            } while (member != node);
            // Sorted by id so a finding names the lowest member first.
            std::sort(group.begin(), group.end(), [](const TitcItem* a, const TitcItem* b) { return a->id < b->id; });
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

// Lines of a screen text as the screen encoding splits them: at CR LF, eight
// lines, each walked up to its twentieth column. `visit` gets every line with
// the number of its characters the screen takes; `rest` is what follows the
// eighth line.
struct ScreenLine {
    std::string_view text;
    size_t taken = 0;
};

std::vector<ScreenLine> ScreenLines(std::string_view text, std::string_view& rest)
{
    std::vector<ScreenLine> lines;
    rest = text;
    // Always yields kScreenLines lines; lines past the end of the text are empty.
    for (int n = 0; n < kScreenLines; ++n) {
        const size_t end = rest.find("\r\n");
        ScreenLine line{rest.substr(0, end), 0};
        if (!rest.empty())
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        // A variable takes two columns; one in the twentieth column takes its
        // letter from the twenty-first.
        size_t pos = 0;
        // Example: a 25-character line without markers stops at 20, leaving 5 dropped; a marker in
        // the twentieth column moves pos to 21.
        while (pos < size_t(kScreenColumns)) {
            // A marker counts only when a byte follows it and that byte less 65 is an index below
            // kVariableCount.
            if (pos + 1 < line.text.size() && static_cast<unsigned char>(line.text[pos]) == kScreenVariableMarker) {
                const int index = static_cast<unsigned char>(line.text[pos + 1]) - 65;
                if (index >= 0 && index < kVariableCount) {
                    pos += 2;
                    continue;
                }
            }
            ++pos;
        }
        // Capped at the line's length, so a short line is taken whole.
        line.taken = std::min(pos, line.text.size());
        lines.push_back(line);
    }
    return lines;
}

// Variable indexes shown on a screen (only what the screen takes is shown).
std::vector<int> ScreenVariables(std::string_view text)
{
    std::vector<int> out;
    std::string_view rest;
    for (const ScreenLine& line : ScreenLines(text, rest)) {
        size_t pos = 0;
        // Only what the screen takes is walked, so variables past the cut are not counted as read;
        // a variable shown twice is listed twice.
        while (pos < line.taken) {
            if (pos + 1 < line.text.size() && static_cast<unsigned char>(line.text[pos]) == kScreenVariableMarker) {
                const int index = static_cast<unsigned char>(line.text[pos + 1]) - 65;
                if (index >= 0 && index < kVariableCount) {
                    out.push_back(index);
                    pos += 2;
                    continue;
                }
            }
            ++pos;
        }
    }
    return out;
}

const std::string* ScreenOf(const TitcItem& item)
{
    // Only input and read-key menus carry a screen.
    if (auto* input = dynamic_cast<const TItcInputMenu*>(&item))
        return &input->screenText;
    if (auto* readKey = dynamic_cast<const TItcReadKeyMenu*>(&item))
        return &readKey->screenText;
    return nullptr;
}

// Variables an item reads and writes, as the terminal runs it.
struct VariableUse {
    std::vector<int> reads;
    std::vector<int> writes;
};

VariableUse UseOf(const TitcItem& item)
{
    VariableUse use;
    auto read = [&](std::int32_t v) { use.reads.push_back(v); };
    auto write = [&](std::int32_t v) { use.writes.push_back(v); };
    // Screen variables are read whenever the screen is shown.
    if (const std::string* screen = ScreenOf(item))
        for (int v : ScreenVariables(*screen))
            read(v);
    if (auto* i = dynamic_cast<const TItcInputMenu*>(&item)) {
        write(i->target);
    } else if (auto* i = dynamic_cast<const TItcGetSequence*>(&item)) {
        write(i->target);
    } else if (auto* i = dynamic_cast<const TitcSecOfCentury*>(&item)) {
        write(i->target);
    } else if (auto* i = dynamic_cast<const TItcGetDate*>(&item)) {
        write(i->target);
    } else if (auto* i = dynamic_cast<const TItcGetTime*>(&item)) {
        write(i->target);
    } else if (auto* i = dynamic_cast<const TItcWriteToFlash*>(&item)) {
        // A flash write reads both sources and writes no variable.
        read(i->source1);
        read(i->source2);
    } else if (auto* i = dynamic_cast<const TItcStrCopyOrCat*>(&item)) {
        write(i->target);
        read(i->source);
        // Appending reads the target's current value.
        if (item.KindNumber() == KindStrCat)
            read(i->target);
    } else if (auto* i = dynamic_cast<const TItcStrLen*>(&item)) {
        write(i->target);
        read(i->source);
    } else if (auto* i = dynamic_cast<const TItcStrPos*>(&item)) {
        write(i->target);
        read(i->source);
    } else if (auto* i = dynamic_cast<const TItcStrCmp*>(&item)) {
        // A compare reads both sides and writes nothing.
        read(i->target);
        read(i->source);
    } else if (auto* i = dynamic_cast<const TItcProcess*>(&item)) {
        write(i->target);
        read(i->source);
        // Assign alone computes without the target's own value.
        if (i->operation != OpAssign)
            read(i->target);
    } else if (auto* i = dynamic_cast<const TItcNumCmp*>(&item)) {
        read(i->target);
        read(i->source);
    } else if (auto* i = dynamic_cast<const TItcSync*>(&item)) {
        // The host's answer is stored into it.
        write(i->source);
    }
    // Indexes are returned unfiltered: the constant 0 and special variables appear too, and
    // neverSet drops them.
    return use;
}

// Only the user's variables count: 0 is a constant, 101..115 the terminal's own.
bool IsUserVariable(int index)
{
    return index >= kFirstString && index <= kLastFloat;
}

// An initial value the terminal starts from as nothing: empty, or a number
// that reads as zero. A string "0" is a value like any other.
bool StartsEmpty(const VariableTable& variables, int index)
{
    const std::string& value = variables[size_t(index)].initialValue;
    size_t from = 0, to = value.size();
    // Bytes up to and including space, control characters among them, are trimmed from both ends.
    while (from < to && static_cast<unsigned char>(value[from]) <= ' ')
        ++from;
    while (to > from && static_cast<unsigned char>(value[to - 1]) <= ' ')
        --to;
    if (from == to)
        return true;
    if (index <= kLastString)
        return false;
    const std::string number = value.substr(from, to - from);
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // The whole trimmed text must parse: "0.00" starts empty, while "0abc" and "5" do not.
    return end == number.c_str() + number.size() && v == 0.0;
}

class Analysis {
public:
    Analysis(const ProgramSource& source, const FontMetrics& metrics) : source_(source), metrics_(metrics) {}

    std::vector<ProgramFinding> run()
    {
        // Storage positions 0..3 cover the four machines; a machine the source lacks is skipped.
        for (int position = 0; position < 4; ++position) {
            const MachineId machine = machineAtStoragePosition(position);
            if (const TitcItemsList* items = source_.machine(machine))
                machineRules(machine, *items);
        }
        neverSet();
        labelOutside();
        // stable_sort keeps the findings of one rule on one item in the order they were added,
        // such as a screen's lines.
        std::stable_sort(found_.begin(), found_.end(), [](const ProgramFinding& a, const ProgramFinding& b) {
            const int pa = a.machine ? storagePosition(*a.machine) : 4;
            const int pb = b.machine ? storagePosition(*b.machine) : 4;
            if (pa != pb)
                return pa < pb;
            if (a.item != b.item)
                return a.item < b.item;
            return RuleRank(a.rule) < RuleRank(b.rule);
        });
        // found_ is moved out, so run is called once per Analysis.
        return std::move(found_);
    }

private:
    void add(const Rule& rule, std::optional<MachineId> machine, int item, std::string text)
    {
        found_.push_back(Make(rule, machine, item, std::move(text)));
    }

    // The table index of the machine's first id.
    int baseOf(MachineId machine) const
    {
        if (!IsTimer(machine))
            return 0;
        const TitcItemsList* main = source_.machine(MainOf(machine));
        // Matches CompileMachine, where a chained timer starts at its main machine's highest id;
        // with no main machine the base is 0.
        return main ? HighestId(*main) : 0;
    }

    void machineRules(MachineId machine, const TitcItemsList& items)
    {
        // An empty machine gets no findings of its own; a timer machine's emptiness shows up
        // through its main machine's timerRuns check instead only when the roles are reversed.
        if (items.IsEmpty())
            return;
        const MachineGraph graph(items, baseOf(machine));
        // The terminal enters at id 1, or at the next higher item when id 1 has none; null when
        // nothing lands.
        const TitcItem* root = graph.landing(1);

        unreachable(machine, graph, root);
        endlessLoops(machine, graph);
        if (IsTimer(machine)) {
            timerReturns(machine, graph, root);
            timerRuns(machine);
        }
        for (const TitcItem* item : graph.items()) {
            // Input, read-key and sync items wait, and in a timer machine each is reported as an
            // error.
            if (IsTimer(machine) && Waits(*item))
                add(kTimerWaits, machine, item->id,
                    std::string(ToolCaption(item->KindNumber())) + " " + std::to_string(item->id)
                        + " in a timer machine: timers cannot wait for "
                        + (item->KindNumber() == KindSync ? "the host" : "keys"));
            fieldOffScreen(machine, *item);
            screenCut(machine, *item);
            emptyRange(machine, *item);
            missingTargets(machine, graph, *item);
        }
    }

    void unreachable(MachineId machine, const MachineGraph& graph, const TitcItem* root)
    {
        // Any Sync in the machine changes which items count as possible starts.
        bool holdsSync = false;
        for (const TitcItem* item : graph.items())
            holdsSync = holdsSync || item->KindNumber() == KindSync;
        std::vector<const TitcItem*> roots{root};
        if (holdsSync) {
            // The host sends the terminal to any state by its number; only the
            // Online machine's state-number table is the host's to use, so
            // where an Offline machine holds a Sync any of its states may be
            // reached and nothing is claimed.
            if (machine != MachineId::Online)
                return;
            // With a Sync in the Online machine, every waiting item counts as a start besides the
            // entry item.
            for (const TitcItem* item : graph.items())
                if (Waits(*item))
                    roots.push_back(item);
        }
        const std::set<std::int32_t> reached = graph.reach(roots);
        // Example: with items 1 jumping to 2 and an item 5 nothing jumps to, only 5 is reported.
        for (const TitcItem* item : graph.items())
            if (!reached.count(item->id))
                add(kUnreachable, machine, item->id,
                    "item " + std::to_string(item->id) + " can never run: no connection leads to it");
    }

    void endlessLoops(MachineId machine, const MachineGraph& graph)
    {
        // Groups are taken over exact landings only.
        for (const auto& group : Groups(graph)) {
            std::set<std::int32_t> members;
            for (const TitcItem* item : group)
                members.insert(item->id);
            bool closed = true;
            bool selfLoop = false;
            for (const TitcItem* item : group) {
                // A waiting item or a timer return gives the terminal a way out, so its group is
                // no endless loop.
                if (Waits(*item) || item->KindNumber() == KindTmrReturn) {
                    closed = false;
                    break;
                }
                for (const Exit& e : ExitsOf(*item)) {
                    // An unconnected exit, or one to an id without an item,
                    // may leave: where it lands depends on more than the
                    // items say.
                    const TitcItem* to = e.target == 0 ? nullptr : graph.exact(e.target);
                    if (!to || !members.count(to->id)) {
                        closed = false;
                        break;
                    }
                    selfLoop = selfLoop || to == item;
                }
                if (!closed)
                    break;
            }
            // A single item is a loop only when it jumps to itself; a group of two or more is a
            // cycle by construction.
            if (!closed || (group.size() == 1 && !selfLoop))
                continue;
            std::vector<int> ids;
            for (const TitcItem* item : group)
                ids.push_back(item->id);
            ProgramFinding f =
                Make(kEndlessLoop, machine, ids.front(),
                     (ids.size() == 1 ? "item " + IdList(ids) + " loops" : "items " + IdList(ids) + " loop")
                         + " without waiting for a key: the terminal would hang");
            // The finding sits on the lowest id and lists every member.
            f.items = std::move(ids);
            found_.push_back(std::move(f));
        }
    }

    void timerReturns(MachineId machine, const MachineGraph& graph, const TitcItem* root)
    {
        if (!root)
            return;
        // Reaching any timer return, following landings as the terminal runs them, is enough;
        // otherwise one finding is placed on the entry item.
        for (std::int32_t id : graph.reach({root}))
            if (graph.item(id)->KindNumber() == KindTmrReturn)
                return;
        add(kTimerNoReturn, machine, root->id, std::string("the ") + machineName(machine) + " machine never returns");
    }

    void timerRuns(MachineId machine)
    {
        const TitcItemsList* main = source_.machine(MainOf(machine));
        // A main machine the source lacks (null) is not reported; only a present, empty one is.
        if (main && main->IsEmpty())
            add(kTimerOff, machine, 0,
                std::string("the ") + machineName(machine) + " machine has items but the "
                    + machineName(MainOf(machine)) + " machine is empty: it never runs");
    }

    void fieldOffScreen(MachineId machine, const TitcItem& item)
    {
        // Example: column 15 with a maximum length of 8 ends at column 22 and is reported; the row
        // is checked only when the column did not fire, so an item gets at most one such finding.
        auto* input = dynamic_cast<const TItcInputMenu*>(&item);
        if (!input)
            return;
        // 0 stands for the terminal's own default, which fits.
        if (input->inputColumn != 0 && input->maxLength != 0
            && std::int64_t(input->inputColumn) + input->maxLength - 1 > kScreenColumns)
            add(kFieldOffScreen, machine, item.id,
                "the input field of item " + std::to_string(item.id) + " runs past column 20 and is cut");
        else if (input->inputRow > kScreenLines)
            add(kFieldOffScreen, machine, item.id,
                "the input field of item " + std::to_string(item.id) + " lies below row 8 and is not shown");
    }

    void screenCut(MachineId machine, const TitcItem& item)
    {
        const std::string* screen = ScreenOf(item);
        if (!screen)
            return;
        std::string_view rest;
        const std::vector<ScreenLine> lines = ScreenLines(*screen, rest);
        for (size_t n = 0; n < lines.size(); ++n) {
            // Example: a 23-character line taking 20 reports "3 are dropped".
            if (lines[n].text.size() <= lines[n].taken)
                continue;
            const size_t dropped = lines[n].text.size() - lines[n].taken;
            add(kScreenCut, machine, item.id,
                "line " + std::to_string(n + 1) + " of the screen of item " + std::to_string(item.id) + " is "
                    + std::to_string(lines[n].text.size()) + " characters; " + std::to_string(dropped)
                    + (dropped == 1 ? " is" : " are") + " dropped");
        }
        // Blank lines after the eighth are ignored; any other character there is reported once.
        if (rest.find_first_not_of("\r\n") != std::string_view::npos)
            add(kScreenCut, machine, item.id,
                "the screen of item " + std::to_string(item.id) + " has text past line 8, which is dropped");
    }

    void emptyRange(MachineId machine, const TitcItem& item)
    {
        auto* slice = dynamic_cast<const TItcStrCopyOrCat*>(&item);
        // Only a slice whose start and end are both constants, with an end other than 0 (to the
        // end), is judged; example: start 5, end 4 is reported, while start 5, end 5 copies one
        // character and is not.
        if (!slice || slice->start != 0 || slice->end != 0 || slice->constEnd == 0)
            return;
        // A real source counts its start as decimals, not as a position.
        if (slice->source >= kFirstFloat && slice->source <= kLastFloat)
            return;
        // The start is sent counted from 0 and the end is exclusive, so the
        // slice is empty when the end (counted from 1) lies before the start.
        if (slice->constEnd < slice->constStart)
            add(kRange, machine, item.id,
                "item " + std::to_string(item.id) + " copies from " + std::to_string(slice->constStart) + " to "
                    + std::to_string(slice->constEnd) + ": always empty");
    }

    void missingTargets(MachineId machine, const MachineGraph& graph, const TitcItem& item)
    {
        for (const Exit& e : ExitsOf(item))
            if (e.target != 0 && !graph.item(e.target))
                add(kMissingTarget, machine, item.id,
                    "the " + std::string(e.label) + " exit of item " + std::to_string(item.id) + " leads to item "
                        + std::to_string(e.target) + ", which does not exist");
    }

    void neverSet()
    {
        // Without the variable table no names or initial values are known, so nothing is reported.
        if (!source_.variables)
            return;
        const VariableTable& variables = *source_.variables;
        // Whether a variable is set anywhere needs every machine.
        for (const TitcItemsList* items : source_.machines)
            if (!items)
                return;
        std::array<bool, kVariableCount> written{};
        std::array<bool, kVariableCount> readByItem{};
        // The first item of each machine that reads each variable.
        std::map<std::pair<int, int>, int> firstRead;
        for (int position = 0; position < 4; ++position) {
            source_.machines[size_t(position)]->ForEachItem([&](const TitcItem& item) {
                const VariableUse use = UseOf(item);
                // Written indexes that are not user variables, such as 0 or a special variable,
                // are ignored.
                for (int v : use.writes)
                    if (IsUserVariable(v))
                        written[size_t(v)] = true;
                for (int v : use.reads)
                    if (IsUserVariable(v)) {
                        readByItem[size_t(v)] = true;
                        // emplace keeps an existing entry, so the first reading item in
                        // ForEachItem's order stays.
                        firstRead.emplace(std::make_pair(position, v), item.id);
                    }
            });
        }
        for (const auto& [key, item] : firstRead) {
            const int v = key.second;
            // A variable written by any item in any machine, or given a starting value, is not
            // reported.
            if (written[size_t(v)] || !StartsEmpty(variables, v))
                continue;
            add(kNeverSet, machineAtStoragePosition(key.first), item,
                variables[size_t(v)].name + " is read by item " + std::to_string(item) + " but never set");
        }
        std::set<int> labelReads;
        // Label fields and barcodes name their variable by its default name; the first variable
        // with that default name is taken.
        for (const LabelElement& e : LabelElements()) {
            if (e.kind != "Alan" && e.kind != "Barkod")
                continue;
            for (int v = kFirstString; v <= kLastFloat; ++v)
                if (variables[size_t(v)].defaultName == e.text) {
                    labelReads.insert(v);
                    break;
                }
        }
        for (int v : labelReads)
            if (!readByItem[size_t(v)] && !written[size_t(v)] && StartsEmpty(variables, v))
                add(kNeverSet, std::nullopt, 0, variables[size_t(v)].name + " is read by the label but never set");
    }

    struct LabelElement {
        std::string kind; // "Alan", "Yazi", "Cizgi", "Barkod" or what the text says
        std::string text; // a fixed text's letters, a field's or barcode's variable (default name)
    };

    // The label's elements, read field by field exactly as the label compiler
    // reads them, so that index i is the element the compiler wrote as i.
    std::vector<LabelElement> LabelElements(std::string* labelType = nullptr) const
    {
        std::vector<LabelElement> elements;
        LabelFieldReader reader(source_.labelText);
        if (!reader.readable())
            return elements;
        // Every header field is read in the label compiler's order, used or not, so the reader
        // stays aligned.
        const int count = reader.number("cnt");
        reader.number("DegiskenCnt");
        const std::string type = reader.text("EtiketTipi");
        if (labelType)
            *labelType = type;
        reader.text("EtiketYon");
        reader.text("BarkodTipi");
        reader.number("width");
        reader.number("height");
        for (int i = 0; i < count; ++i) {
            const size_t before = reader.remaining();
            // Alan and Barkod elements carry a variable name, Yazi a fixed text; any other kind
            // reads only its coordinates.
            LabelElement e{reader.text("Tip"), {}};
            if (e.kind == "Alan" || e.kind == "Barkod") {
                e.text = reader.text("alan");
                reader.number("font");
            } else if (e.kind == "Yazi") {
                e.text = reader.text("yazi");
                reader.number("font");
            }
            for (const char* key : {"x", "y", "x1", "y1"})
                reader.number(key);
            elements.push_back(std::move(e));
            // An element that consumed nothing ends the walk, so a count larger than the text
            // holds stops at once.
            if (reader.remaining() == before)
                break;
        }
        return elements;
    }

    // How an element is named in a finding.
    static std::string ElementName(std::string_view kind, const std::string& text, const VariableTable* variables,
                                   int index)
    {
        if (kind == "Yazi")
            return "label text '" + text + "'";
        const std::string name = variables ? CurrentNameOf(*variables, text) : text;
        if (kind == "Alan")
            return "label field '" + name + "'";
        if (kind == "Barkod")
            return "label barcode '" + name + "'";
        // Any other kind is named by its 1-based line index.
        return "label line " + std::to_string(index + 1);
    }

    void labelOutside()
    {
        if (source_.labelText.empty() || !source_.variables)
            return;
        std::string stream;
        std::vector<LabelStreamLine> lines;
        // As the print preview prints it: every variable at its initial value.
        if (!CompileLabel(source_.labelText, *source_.variables, LabelMode::Print, stream, &lines))
            return;

        std::string labelType;
        const std::vector<LabelElement> elements = LabelElements(&labelType);
        // The page size follows the label type read with the elements.
        const PreviewPage page = PreviewPageOf(labelType);
        LabelPreviewer previewer(metrics_);
        std::map<int, PixelRect> inked;
        // A record that does not parse or inks nothing is skipped; several records of one element
        // merge into one bounding box.
        for (const LabelStreamLine& line : lines) {
            const std::optional<ArgoxRecord> record =
                ParseArgoxRecord(std::string_view(stream).substr(line.offset, line.length));
            if (!record)
                continue;
            const std::optional<PixelRect> bounds = previewer.InkBounds(*record, page);
            if (!bounds)
                continue;
            auto [it, fresh] = inked.emplace(line.element, *bounds);
            if (!fresh) {
                it->second.left = std::min(it->second.left, bounds->left);
                it->second.top = std::min(it->second.top, bounds->top);
                it->second.right = std::max(it->second.right, bounds->right);
                it->second.bottom = std::max(it->second.bottom, bounds->bottom);
            }
        }
        for (const auto& [index, r] : inked) {
            // before is how far the box reaches left of or above 0; past is how far it reaches
            // right of or below the page.
            const int before = std::max(-r.left, -r.top);
            const int past = std::max(r.right - page.width, r.bottom - page.height);
            if (before <= 0 && past <= 0)
                continue;
            // An index beyond the parsed elements gets an empty element and is named by its line
            // number.
            const LabelElement e = size_t(index) < elements.size() ? elements[size_t(index)] : LabelElement{};
            const std::string what = ElementName(e.kind, e.text, source_.variables, index);
            // Example: a box starting at left -3 and ending 5 units past the right edge reports
            // "ends 5 units past"; a tie also reports the far edge.
            add(kLabelOutside, std::nullopt, 0,
                past >= before ? what + " ends " + std::to_string(past) + " units past the label's edge"
                               : what + " starts " + std::to_string(before) + " units before the label's edge");
        }
    }

    const ProgramSource& source_;
    const FontMetrics& metrics_;
    std::vector<ProgramFinding> found_;
};

} // namespace

std::string_view SeverityName(FindingSeverity severity)
{
    switch (severity) {
    case FindingSeverity::Error: return "error";
    case FindingSeverity::Warning: return "warning";
    case FindingSeverity::Note: return "note";
    }
    // Reached only for a value outside the enum's three cases.
    return "warning";
}

std::string_view FindingPlace(const ProgramFinding& finding)
{
    // A finding without a machine belongs to the label.
    return finding.machine ? std::string_view(machineName(*finding.machine)) : std::string_view("label");
}

std::vector<ProgramFinding> FindProgramWarnings(const ProgramSource& source, const FontMetrics& metrics)
{
    // A fresh Analysis per call keeps run to a single use.
    return Analysis(source, metrics).run();
}

std::vector<ProgramFinding> FindProjectWarnings(const ProjectState& project, const FontMetrics& metrics,
                                                const TitcItemsList* edited, MachineId editedMachine)
{
    ProgramSource source;
    source.variables = &project.variables;
    source.labelText = project.labelText;
    // read owns the parsed lists that source points into, and lives until the analysis below
    // returns.
    std::array<std::optional<TitcItemsList>, 4> read;
    SilentMessages messages;
    for (int position = 0; position < 4; ++position) {
        const MachineId machine = machineAtStoragePosition(position);
        // The edited list replaces the stored text even when no project is open.
        if (edited && machine == editedMachine) {
            source.machines[size_t(position)] = edited;
            continue;
        }
        if (!project.isOpen())
            continue;
        // A machine whose text fails to parse stays null, which also turns off the never-set rule.
        try {
            read[size_t(position)].emplace(project.machineText(machine), messages);
            source.machines[size_t(position)] = &*read[size_t(position)];
        } catch (const MachineTextError&) {
            // Left unknown: the compile reports the text.
        }
    }
    return FindProgramWarnings(source, metrics);
}

} // namespace qvt
