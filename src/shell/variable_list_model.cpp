/*
 * An editable copy of the variable table sits behind the list window as a two-level tree model.
 * Top rows are groups of variables sharing a type word, and their children are the variables. load
 * copies the table, builds the groups and the reverse maps from slot to group and row, and keeps
 * the edited names and initial values as code page bytes. duplicate_ flags names held by more than
 * one slot and is recounted after every name change. writeTo and differsFrom deal only in names
 * and initial values of slots 1 onward, and SaveVariableList writes them back and runs
 * CheckVariableTable on the result.
 */
#include "shell/variable_list_model.h"

#include "core/cp1254.h"
#include "core/decimal.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace qvt {

namespace {

// Only the first "%s" is replaced; a pattern without one comes back unchanged.
std::string formatted(std::string_view pattern, std::string_view value)
{
    std::string out(pattern);
    if (const size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

} // namespace

std::string CharactersLeftOutMessage(std::string_view codePoints)
{
    return "The project cannot hold characters outside the Windows-1254 code page; these were left out: "
           + std::string(codePoints) + ".";
}

// Cuts at the first '\n' and drops a '\r' just before it: "ab\r\ncd" gives "ab", and "\nx" gives
// "".
QString withoutLineBreak(const QString& text)
{
    qsizetype cut = text.indexOf(QLatin1Char('\n'));
    if (cut < 0)
        return text;
    if (cut > 0 && text[cut - 1] == QLatin1Char('\r'))
        --cut;
    return text.left(cut);
}

bool IsWholeNumberText(std::string_view text)
{
    return ParseWholeInitialValue(text).has_value();
}

bool IsRealNumberText(std::string_view text)
{
    return ParseRealInitialValue(text).has_value();
}

// Each repeated name is reported from its earlier slots only, so a name held by three slots gives
// 2 + 1 = 3 messages. Unnamed slots are skipped entirely.
void CheckVariableTable(VariableTable& table, Messages& messages)
{
    for (int k = 0; k < kVariableCount; ++k) {
        VariableEntry& entry = table[size_t(k)];
        if (entry.name.empty())
            continue;
        for (int later = k + 1; later < kVariableCount; ++later)
            if (table[size_t(later)].name == entry.name)
                messages.ShowError(formatted(kDuplicateNameMessage, entry.name));
        // Slots up to kLastInteger must hold a whole number and the rest up to kLastFloat a real
        // one. An empty value becomes "0" rather than an error.
        if (k >= kFirstInteger && k <= kLastFloat) {
            const bool isNumber =
                k <= kLastInteger ? IsWholeNumberText(entry.initialValue) : IsRealNumberText(entry.initialValue);
            if (entry.initialValue.empty())
                entry.initialValue = "0";
            else if (!isNumber)
                messages.ShowError(formatted(kIncorrectInitialValueMessage, entry.name));
        } else if (k >= kFirstSpecial) {
            // Slots from kFirstSpecial on keep no initial value.
            entry.initialValue.clear();
        }
    }
}

void SaveVariableList(const VariableListModel& model, ProjectState& project, Messages& messages)
{
    // The project is marked modified even when nothing changed. The check runs after the write, so
    // it sees the new names and values.
    project.modified = true;
    model.writeTo(project.variables);
    CheckVariableTable(project.variables, messages);
}

VariableListModel::VariableListModel(const VariableTable& table, QObject* parent) : QAbstractItemModel(parent)
{
    load(table);
}

// Slot 0's name and value are copied but it joins no group, so it has no row. It still counts in
// recountNames and namesakes.
void VariableListModel::load(const VariableTable& table)
{
    beginResetModel();
    table_ = table;
    groups_.clear();
    for (int i = 1; i < kVariableCount; ++i) {
        names_[size_t(i)] = table[size_t(i)].name;
        values_[size_t(i)] = table[size_t(i)].initialValue;
        const std::string& type = table[size_t(i)].typeWord;
        auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.typeWord == type; });
        // Groups are created in the order their type words first appear; the sort below reorders
        // them.
        if (group == groups_.end())
            group = groups_.insert(groups_.end(), Group{type, {}});
        group->variables.push_back(i);
    }
    names_[0] = table[0].name;
    values_[0] = table[0].initialValue;
    // Groups by type word, descending; rows inside a group stay in index order.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const Group& a, const Group& b) { return a.typeWord > b.typeWord; });
    // These reverse maps let indexOf find a variable's cell directly instead of searching the
    // groups.
    for (size_t g = 0; g < groups_.size(); ++g)
        for (size_t row = 0; row < groups_[g].variables.size(); ++row) {
            groupOf_[size_t(groups_[g].variables[row])] = int(g);
            rowOf_[size_t(groups_[g].variables[row])] = int(row);
        }
    recountNames();
    endResetModel();
}

// Slot 0 is not compared, matching writeTo, which never writes it.
bool VariableListModel::differsFrom(const VariableTable& table) const
{
    for (int i = 1; i < kVariableCount; ++i)
        if (names_[size_t(i)] != table[size_t(i)].name || values_[size_t(i)] != table[size_t(i)].initialValue)
            return true;
    return false;
}

void VariableListModel::writeTo(VariableTable& table) const
{
    for (int i = 1; i < kVariableCount; ++i) {
        table[size_t(i)].name = names_[size_t(i)];
        table[size_t(i)].initialValue = values_[size_t(i)];
    }
}

// All other slots, slot 0 included, whose non-empty name equals this one; an empty name has no
// namesakes.
std::vector<int> VariableListModel::namesakes(int variable) const
{
    std::vector<int> out;
    const std::string& name = names_[size_t(variable)];
    if (name.empty())
        return out;
    for (int i = 0; i < kVariableCount; ++i)
        if (i != variable && names_[size_t(i)] == name)
            out.push_back(i);
    return out;
}

void VariableListModel::recountNames()
{
    // The string_view keys point into names_, which does not change while this runs.
    std::unordered_map<std::string_view, int> counts;
    for (const std::string& name : names_)
        if (!name.empty())
            ++counts[name];
    for (int i = 0; i < kVariableCount; ++i)
        duplicate_[size_t(i)] = !names_[size_t(i)].empty() && counts[names_[size_t(i)]] > 1;
}

// Variable cells carry group + 1 as internal id and group rows carry 0, the encoding index, parent
// and variableAt all rely on.
QModelIndex VariableListModel::indexOf(int variable, int column) const
{
    if (variable < 1 || variable >= kVariableCount)
        return {};
    return createIndex(rowOf_[size_t(variable)], column, quintptr(groupOf_[size_t(variable)]) + 1);
}

// 0 serves as "no variable" for group rows and invalid indexes.
int VariableListModel::variableAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return 0;
    return groups_[size_t(index.internalId() - 1)].variables[size_t(index.row())];
}

QModelIndex VariableListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(groups_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only group rows (id 0) within range have children; a deeper parent gives an invalid index.
    if (parent.internalId() != 0 || parent.row() >= int(groups_.size()))
        return {};
    if (row >= int(groups_[size_t(parent.row())].variables.size()))
        return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex VariableListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent of a variable cell is its group's row in column 0.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int VariableListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(groups_.size());
    // Only column 0 of a group row reports children, as tree views expand through column 0.
    if (parent.internalId() == 0 && parent.column() == 0)
        return int(groups_[size_t(parent.row())].variables.size());
    return 0;
}

int VariableListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant VariableListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        const Group& group = groups_[size_t(index.row())];
        // A group row shows text only in ColVariable, e.g. "Type: X (3)" for three variables typed
        // X.
        if (role == Qt::DisplayRole && index.column() == ColVariable)
            return QStringLiteral("Type: %1 (%2)").arg(fromCp1254(group.typeWord)).arg(group.variables.size());
        if (role == VariableIndexRole)
            return 0;
        return {};
    }
    const int variable = variableAt(index);
    const VariableEntry& slot = table_[size_t(variable)];
    if (role == VariableIndexRole)
        return variable;
    if (role == DuplicateNameRole)
        return index.column() == ColName && duplicate_[size_t(variable)];
    // The tooltip names the namesakes by their default names, joined with commas.
    if (role == Qt::ToolTipRole && index.column() == ColName && duplicate_[size_t(variable)]) {
        QStringList others;
        for (int other : namesakes(variable))
            others << fromCp1254(table_[size_t(other)].defaultName);
        return QStringLiteral("This name is also used by %1. Program can work wrong.").arg(others.join(", "));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case ColVariable: return fromCp1254(slot.defaultName);
    case ColName: return fromCp1254(names_[size_t(variable)]);
    case ColType: return fromCp1254(slot.typeWord);
    case ColInitialValue: return fromCp1254(values_[size_t(variable)]);
    case ColIndex: return variable;
    }
    return {};
}

bool VariableListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole on Name and Initial Value cells of variable rows gets through, since flags
    // marks only those editable.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int variable = variableAt(index);
    const QString text = withoutLineBreak(value.toString());
    // A character without a byte in the code page would be stored as '?'.
    if (!FitsCp1254(text))
        return false;
    const std::string bytes = toCp1254(text);
    if (index.column() == ColInitialValue) {
        if (values_[size_t(variable)] != bytes) {
            values_[size_t(variable)] = bytes;
            emit dataChanged(index, index);
        }
        return true;
    }
    // An unchanged name returns true without signals or a recount.
    if (names_[size_t(variable)] == bytes)
        return true;
    // The names this one shared before and shares now change their warning too.
    std::vector<int> touched = namesakes(variable);
    names_[size_t(variable)] = bytes;
    for (int other : namesakes(variable))
        touched.push_back(other);
    touched.push_back(variable);
    recountNames();
    // A slot may appear twice in touched and then just gets a second dataChanged. Slot 0 has no
    // cell and is skipped.
    for (int i : touched)
        if (i > 0) {
            const QModelIndex cell = indexOf(i, ColName);
            emit dataChanged(cell, cell);
        }
    return true;
}

Qt::ItemFlags VariableListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == 0)
        return Qt::ItemIsEnabled;
    // Variable rows are leaves; ItemNeverHasChildren tells views not to ask for their children.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == ColName || index.column() == ColInitialValue)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant VariableListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by section number, so the captions follow the order of the column numbers.
    static const char* const captions[ColumnCount] = {"Variable", "Name", "Type", "Initial Value", "Index"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(captions[section]);
}

} // namespace qvt
