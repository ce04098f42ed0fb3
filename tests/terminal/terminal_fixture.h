#pragma once

#include "compiler/compile_driver.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "terminal/terminal_script.h"
#include "terminal/terminal_values.h"
#include "terminal/virtual_terminal.h"

#include "scripted_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qvt::test {

using Bytes = std::vector<std::uint8_t>;

// A project built item by item and compiled by the real compiler.
class TestProject {
public:
    TestProject()
    {
        project.newProject();
        for (auto& list : lists)
            list = std::make_unique<TitcItemsList>(messages);
    }
    // The lists hold on to `messages`.
    TestProject(const TestProject&) = delete;
    TestProject& operator=(const TestProject&) = delete;

    template <typename T>
    T& add(MachineId machine, int id)
    {
        auto item = std::make_unique<T>();
        item->id = id;
        item->kind = item->KindNumber();
        T& ref = *item;
        lists[size_t(storagePosition(machine))]->PutItem(std::move(item));
        return ref;
    }
    template <typename T>
    T& add(int id)
    {
        return add<T>(MachineId::Online, id);
    }

    // The image's bytes; fails the test when the project does not compile.
    Bytes Image()
    {
        for (size_t i = 0; i < lists.size(); ++i)
            EXPECT_TRUE(lists[i]->SaveToMachineText((*project.machineTexts)[i]));
        const CompileResult result = CompileProjectImage(project, CompileSettings::ForProject(project), messages);
        EXPECT_EQ(result.outcome, CompileOutcome::ImageWritten) << result.reason;
        for (const ErrorRecord& e : result.errors.records())
            ADD_FAILURE() << machineName(result.machine) << " item " << e.id << ": error " << e.code;
        return result.image;
    }

    ProjectState project;
    ScriptedMessages messages;
    std::array<std::unique_ptr<TitcItemsList>, 4> lists;
};

// A terminal on an image, its trace collected as JSON lines.
class TestRun {
public:
    explicit TestRun(const Bytes& image, TerminalOptions options = {})
    {
        ImageLoad load = LoadTerminalImage(image);
        if (!load.image) {
            ADD_FAILURE() << load.reason;
            return;
        }
        terminal = std::make_unique<VirtualTerminal>(std::move(*load.image), std::move(options));
        terminal->SetSink([this](const TraceEvent& e) { trace.push_back(TraceJson(e)); });
        terminal->Start();
        terminal->RunUntilWait();
    }

    // Applies the events of a script, one a line.
    TestRun& Script(std::string_view script)
    {
        const ScriptRead read = ReadTerminalScript(script);
        EXPECT_TRUE(read.ok()) << "line " << read.errorLine << ": " << read.error;
        for (const ScriptLine& line : read.events)
            if (terminal && terminal->state() != RunState::Stopped)
                terminal->Apply(line.event);
        return *this;
    }

    // The trace lines of these events ("step", "set", ...), in order.
    std::vector<std::string> Only(std::initializer_list<std::string_view> events) const
    {
        std::vector<std::string> out;
        for (const std::string& line : trace)
            for (std::string_view e : events)
                if (line.starts_with("{\"event\":\"" + std::string(e) + "\""))
                    out.push_back(line);
        return out;
    }
    std::vector<std::string> Steps() const { return Only({"step"}); }
    // The value of the last set of `var`, "" when none.
    std::string LastSet(int var) const
    {
        const std::string key = "{\"event\":\"set\",\"var\":" + std::to_string(var) + ",";
        std::string value;
        for (const std::string& line : trace)
            if (line.starts_with(key)) {
                const size_t at = line.find("\"value\":\"") + 9;
                value = line.substr(at, line.size() - at - 2);
            }
        return value;
    }

    std::unique_ptr<VirtualTerminal> terminal;
    std::vector<std::string> trace;
};

// A ReadKey whose E runs two Processes adding 1 to int01 (variable 31), then
// a halting ReadKey; a timer that writes the time into str02 (variable 2).
inline void AddCountingProgram(TestProject& p)
{
    auto& menu = p.add<TItcReadKeyMenu>(1);
    menu.stateNumber = 1;
    menu.enterTarget = 2;
    for (int id = 2; id <= 3; ++id) {
        auto& add = p.add<TItcProcess>(id);
        add.target = 31;
        add.operation = OpAdd;
        add.constValue = 1;
        add.nextTarget = id + 1;
    }
    auto& halt = p.add<TItcReadKeyMenu>(4);
    halt.stateNumber = 4;
    halt.enterTarget = 1;
    for (int id = 1; id <= 4; ++id)
        p.lists[0]->ItemById(id)->row = id - 1;
    p.project.onlineTimerInterval = 1000;
    auto& clock = p.add<TItcGetTime>(MachineId::OnlineTimer, 1);
    clock.target = 2;
    clock.nextTarget = 2;
    p.add<TItcTmrReturn>(MachineId::OnlineTimer, 2);
}

// A ReadKey (1) whose E runs a Process (2) adding 1 to int01 (variable 31),
// which goes on to item 3: the caller's to add.
inline void AddCountOnEnter(TestProject& p)
{
    auto& menu = p.add<TItcReadKeyMenu>(1);
    menu.stateNumber = 1;
    menu.enterTarget = 2;
    auto& count = p.add<TItcProcess>(2);
    count.target = 31;
    count.operation = OpAdd;
    count.constValue = 1;
    count.nextTarget = 3;
}

// After the first E the program counts round and round, never waiting again.
inline void AddEndlessLoop(TestProject& p)
{
    AddCountOnEnter(p);
    auto& loop = p.add<TItcNumCmp>(3);
    loop.target = 31;
    loop.equalTarget = loop.lessTarget = loop.greaterTarget = 2;
}

inline std::string StepLine(const char* machine, int id, const char* op, const char* exit)
{
    return std::string("{\"event\":\"step\",\"machine\":\"") + machine + "\",\"id\":" + std::to_string(id)
           + ",\"op\":\"" + op + "\",\"exit\":\"" + exit + "\"}";
}

inline std::string SetLine(int var, const std::string& name, const std::string& value)
{
    return "{\"event\":\"set\",\"var\":" + std::to_string(var) + ",\"name\":\"" + name + "\",\"value\":\"" + value
           + "\"}";
}

} // namespace qvt::test
