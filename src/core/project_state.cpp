/*
 * Maps machine ids to storage positions and display names, fills the 116-entry variable table with
 * fixed slot names, and resets the open project's state. ResetVariables numbers each range from
 * 01: strings sit at slots 1–30, integers at 31–80 and floats at 81–100, and special slots from
 * 101 get fixed names. ProjectState resets its variables when constructed, on newProject and on
 * closeProject; a present machineTexts marks a project as open.
 */
#include "core/project_state.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace qvt {

int storagePosition(MachineId machine)
{
    switch (machine) {
    case MachineId::Online: return 0;
    case MachineId::OnlineTimer: return 1;
    case MachineId::Offline: return 2;
    case MachineId::OfflineTimer: return 3;
    }
    // Reached only for a value outside the four enumerators, which falls back to the first
    // position.
    return 0;
}

MachineId machineAtStoragePosition(int position)
{
    static constexpr MachineId order[4] = {MachineId::Online, MachineId::OnlineTimer, MachineId::Offline,
                                           MachineId::OfflineTimer};
    // Masking with 3 keeps any position, negative ones included, inside the four entries: 5 & 3
    // gives 1, Online/Timer.
    return order[position & 3];
}

const char* machineName(MachineId machine)
{
    switch (machine) {
    case MachineId::Online: return "Online";
    case MachineId::Offline: return "Offline";
    case MachineId::OnlineTimer: return "Online/Timer";
    case MachineId::OfflineTimer: return "Offline/Timer";
    }
    return "";
}

namespace {

std::string numbered(const char* prefix, int n)
{
    char buffer[16];
    // Pads to two digits: prefix "int" with 7 gives "int07".
    std::snprintf(buffer, sizeof buffer, "%s%02d", prefix, n);
    return buffer;
}

std::string specialName(int index)
{
    if (index == 101)
        return "Serial Data";
    if (index == 102)
        return "PS2 Data";
    // Counters are slots 103–107, named 1 to 5; Digital In is 108–112, named 1 to 5; Digital Out
    // is 113–114; every later slot, such as 115, is "Label".
    if (index <= 107)
        return "Counter " + std::to_string(index - 102);
    if (index <= 112)
        return "Digital In " + std::to_string(index - 107);
    if (index <= 114)
        return "Digital Out " + std::to_string(index - 112);
    return "Label";
}

} // namespace

void ResetVariables(VariableTable& table)
{
    for (int i = 0; i < kVariableCount; ++i) {
        VariableEntry& e = table[i];
        if (i == 0) {
            e = {"Constant", "Constant", "special", ""};
        } else if (i <= kLastString) {
            std::string n = numbered("str", i);
            e = {n, n, "string", ""};
        } else if (i <= kLastInteger) {
            // Subtracting 30 makes slot 31 "int01", so each range restarts its numbering.
            std::string n = numbered("int", i - 30);
            e = {n, n, "integer", "0"};
        } else if (i <= kLastFloat) {
            std::string n = numbered("flt", i - 80);
            e = {n, n, "float", "0"};
        } else {
            std::string n = specialName(i);
            e = {n, n, "special", ""};
        }
    }
}

int FindVariable(const VariableTable& table, std::string_view name)
{
    for (int i = 0; i < kVariableCount; ++i)
        if (table[i].name == name)
            return i;
    return 0;
}

std::string DefaultFolder()
{
    // The label window starts here and creates the folder when it is missing.
    // Looked up once: finding the documents folder reads the user's settings.
    static const std::string folder = [] {
        const QByteArray path =
            QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/QVT");
        return std::string(path.constData(), size_t(path.size()));
    }();
    return folder;
}

ProjectState::ProjectState() : defaultFolder(DefaultFolder())
{
    ResetVariables();
}

MachineText& ProjectState::machineText(MachineId machine)
{
    return (*machineTexts)[storagePosition(machine)];
}

const MachineText& ProjectState::machineText(MachineId machine) const
{
    return (*machineTexts)[storagePosition(machine)];
}

void ProjectState::newProject()
{
    // Replaces any open project's texts with four empty lists, which also makes isOpen true.
    machineTexts.emplace();
    projectFileName.clear();
    labelText.clear();
    labelData.clear();
    ResetVariables();
    modified = false;
}

void ProjectState::closeProject()
{
    // Emptying the optional makes isOpen false, so machineText must not be called until
    // newProject.
    machineTexts.reset();
    ResetVariables();
    projectFileName.clear();
    modified = false;
}

} // namespace qvt
