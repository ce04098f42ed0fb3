/*
 * Compiles one machine's items into its code area: the shared CodeWriter is reset, pointed at the
 * Online or Offline area, then fed every id from 1 up so that each id gets a jump table entry and
 * each present item its code. Afterwards the area header gets the code size and a holds-code flag,
 * and TIT keeps the screen counts and timer bases that LayoutImage reads later. A timer machine
 * continues its main machine's code and table only when compiled straight after it; lastMachine_
 * records that order and is cleared on any failure.
 */
#include "compiler/image_builder.h"

#include "compiler/compile_failure.h"
#include "compiler/emit_code.h"
#include "model/items_list.h"

#include <string>

namespace qvt {

TIT::TIT(std::string_view fileName, std::string_view version) : projectFileName(fileName), version(version) {}

namespace {

bool IsTimerMachine(MachineId machine)
{
    return machine == MachineId::OnlineTimer || machine == MachineId::OfflineTimer;
}

MachineId MainMachineOf(MachineId timer)
{
    return timer == MachineId::OnlineTimer ? MachineId::Online : MachineId::Offline;
}

} // namespace

void TIT::CompileMachine(MachineId machine, const TitcItemsList& items, ErrorList& errors, bool standalone)
{
    CodeWriter& w = writer_;
    errors.clear();
    w.errors = &errors;
    w.screenCount = 0;
    w.usedStateNumbers.reset();
    w.itemId = 0;

    const bool online = machine == MachineId::Online || machine == MachineId::OnlineTimer;
    Area& code = online ? onlineCode : offlineCode;
    Area& screens = online ? onlineScreens : offlineScreens;
    const bool timer = IsTimerMachine(machine);
    // A timer machine's states follow its main machine's in the same jump
    // table and its code follows the main machine's code; that holds only
    // when the main machine was the one compiled just before.
    if (!timer || standalone || lastMachine_ != MainMachineOf(machine)) {
        w.codePosition = kCodeStart;
        w.base = 0;
    }
    w.code = &code;
    w.screens = &screens;
    w.timerMachine = timer;
    // Each table entry is 16 bits: with a main machine whose highest id is 40, a chained timer's
    // entries start at 540 + 2 * 40 = 620.
    w.tablePosition = kJumpTableOffset + 2 * w.base;
    if (machine == MachineId::OnlineTimer)
        onlineTimerBase = std::uint16_t(w.base);
    else if (machine == MachineId::OfflineTimer)
        offlineTimerBase = std::uint16_t(w.base);
    lastMachine_ = machine;

    int highestId = 0;
    try {
        for (int id = 1; id <= kMaxItemId; ++id) {
            w.itemId = 0;
            // Every id gets a table entry, with or without an item, and the entry is written
            // before that item's code.
            w.TableEntry();
            if (const TitcItem* item = items.ItemById(id)) {
                w.BeginItem(id);
                EmitCode(*item, w);
                highestId = id;
            }
        }
    } catch (CompileFailure& failure) {
        failure.machine = machine;
        failure.itemId = w.itemId;
        // Clearing lastMachine_ keeps a following timer compile from chaining onto the failed
        // machine's code.
        lastMachine_.reset();
        throw;
    }
    w.itemId = 0;
    // The highest id becomes the base a chained timer machine starts from.
    w.base = highestId;

    // When a timer chained onto its main machine, codePosition carried on from it, so this size
    // covers both machines' code in the shared area.
    const int codeSize = w.codePosition - kCodeStart;
    code[kAreaCodeSizeOffset] = std::uint8_t(codeSize & 0xFF);
    code[kAreaCodeSizeOffset + 1] = std::uint8_t((codeSize >> 8) & 0xFF);
    code[kAreaFlagOffset] = codeSize != 0 ? kHoldsCode : 0;

    switch (machine) {
    case MachineId::Online: onlineScreenCount = w.screenCount; break;
    case MachineId::Offline: offlineScreenCount = w.screenCount; break;
    case MachineId::OnlineTimer:
        // A timer machine without items gets base 0, which LayoutImage reads as no timer at all.
        if (highestId == 0)
            onlineTimerBase = 0;
        break;
    case MachineId::OfflineTimer:
        if (highestId == 0)
            offlineTimerBase = 0;
        break;
    }
    // The terminal enters a timer machine through the jump table entry at its
    // base; a main machine that uses id 1000 leaves no entry for it.
    const int timerBase = machine == MachineId::OnlineTimer    ? onlineTimerBase
                          : machine == MachineId::OfflineTimer ? offlineTimerBase
                                                               : 0;
    // Example: a main machine using id 1000 gives its timer base 1000, which has no entry in the
    // table.
    if (timerBase >= kJumpTableEntries) {
        lastMachine_.reset();
        CompileFailure failure("the timer machine would start at table index " + std::to_string(timerBase)
                               + ", past the " + std::to_string(kJumpTableEntries)
                               + "-entry jump table (its main machine uses id " + std::to_string(timerBase) + ")");
        failure.machine = machine;
        throw failure;
    }
}

} // namespace qvt
