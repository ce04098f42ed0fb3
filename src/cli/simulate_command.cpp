/*
 * Implements the simulate command: it turns the options into PtyTerminalSimulator settings, starts
 * the simulator on a pseudo-terminal and prints its device path. The main thread then waits for
 * SIGINT or SIGTERM, or with --once for the first upload's closing command. The log and
 * closing-command callbacks can run beside the wait loop, so printing is serialized by a mutex and
 * the end of an upload is passed through an atomic flag. The dump hook writes the received image
 * atomically before that flag is set.
 */
#include "cli/commands.h"

#include "core/atomic_file.h"
#include "upload/pty_simulator.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace qvt::cli {

namespace {

int runSimulate(const Invocation& invocation)
{
    PtyTerminalSimulator::Options options;
    // rejectBlock and silentFromBlock stay 0 unless their options are given; a given value is
    // checked to lie from 1 to 1048576.
    int address = 1, rejectBlock = 0, silentFromBlock = 0;
    if (!invocation.number("address", 1, 255, address))
        return invocation.badArgument("--address must be a number from 1 to 255");
    if (!invocation.number("delay", 0, 60000, options.replyDelayMs))
        return invocation.badArgument("--delay must be a number of milliseconds from 0 to 60000");
    if (invocation.isSet("reject-block") && !invocation.number("reject-block", 1, 1 << 20, rejectBlock))
        return invocation.badArgument("--reject-block must be a block number from 1");
    if (invocation.isSet("silent-from-block") && !invocation.number("silent-from-block", 1, 1 << 20, silentFromBlock))
        return invocation.badArgument("--silent-from-block must be a block number from 1");
    if (invocation.isSet("throttle") && !invocation.number("throttle", 50, 4000000, options.throttleBaud))
        return invocation.badArgument("--throttle must be a line speed in baud");
    options.terminal.address = std::uint8_t(address);
    options.terminal.silent = invocation.isSet("silent");
    options.terminal.badCrc = invocation.isSet("bad-crc");
    options.terminal.rejectBlock = std::size_t(rejectBlock);
    options.terminal.silentFromBlock = std::size_t(silentFromBlock);
    const bool quiet = invocation.isSet("quiet");
    const bool once = invocation.isSet("once");
    const std::string dumpPath = invocation.path("dump");

    // Ctrl+C and SIGTERM are taken by sigtimedwait below, in this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before simulator.start, so any thread created later inherits the
    // mask, and the signals wait as pending for sigtimedwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::atomic<bool> uploadEnded{false};
    std::mutex outputMutex;
    // The mutex keeps lines from different threads whole.
    const auto say = [&](const std::string& line) {
        std::lock_guard lock(outputMutex);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    // Runs on every closing command, so a later upload replaces the file; a failed write is
    // reported and the simulation goes on.
    const auto dump = [&](const SimulatedTerminal& terminal) {
        if (dumpPath.empty())
            return;
        const Bytes image = terminal.receivedImage();
        FileWriteFailure failure;
        if (!WriteFileAtomically(dumpPath, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
                                 &failure)) {
            std::lock_guard lock(outputMutex);
            invocation.error("could not write " + dumpPath + ": " + failure.reason);
        } else if (!quiet) {
            say("wrote " + std::to_string(image.size()) + " bytes to " + dumpPath);
        }
    };

    PtyTerminalSimulator simulator(options);
    // The terminal is configured before start, so the first command already finds the log and hook
    // in place.
    simulator.withTerminal([&](SimulatedTerminal& terminal) {
        if (!quiet)
            terminal.log = say;
        // The dump runs before the flag is set, so with --once the file is complete before the
        // loop can exit.
        terminal.onClosingCommand = [&](const SimulatedTerminal& t) {
            dump(t);
            uploadEnded = true;
        };
    });
    std::string error;
    if (!simulator.start(error)) {
        invocation.error(error);
        return 1;
    }
    // The device path is printed even with --quiet, and it is always the first line.
    say(simulator.devicePath());

    for (;;) {
        // The 100 ms timeout makes the loop check the --once flag about ten times a second when no
        // signal comes.
        const timespec tick{0, 100L * 1000 * 1000};
        const int signal = sigtimedwait(&stopSignals, nullptr, &tick);
        if (signal == SIGINT || signal == SIGTERM)
            break;
        if (once && uploadEnded) {
            // Let the answer to the closing command go out first.
            std::this_thread::sleep_for(std::chrono::milliseconds(options.replyDelayMs + 200));
            break;
        }
    }
    simulator.stop();
    // Both an interrupt and the end of a --once upload give 0.
    return 0;
}

} // namespace

const Command kSimulateCommand{
    "simulate",
    "run a terminal simulator on a pseudo-terminal",
    "Simulates a QVT terminal on a pseudo-terminal. Prints the device to upload to on its first line, then one line "
    "per command received. Runs until interrupted (Ctrl+C) or, with --once, until an upload ends.",
    {},
    {
        {{"address"}, "N", "answer as terminal N", "1"},
        {{"delay"}, "MS", "wait MS milliseconds before each answer", "0"},
        {{"silent"}, {}, "never answer"},
        {{"bad-crc"}, {}, "answer with a data block whose CRC is wrong"},
        {{"reject-block"}, "K", "refuse the K-th block written after an erase (from 1)"},
        {{"silent-from-block"},
         "K",
         "stop answering at the K-th block written after an erase (from 1), until the "
         "next erase"},
        {{"throttle"}, "BAUD", "hold bytes to the time they take on a line of BAUD baud"},
        {{"dump"}, "FILE", "after each upload, write the bytes received (from the lowest address written) to FILE"},
        {{"once"}, {}, "exit after the first upload's closing command"},
        {{"quiet"}, {}, "print only the device"},
    },
    "0 stopped (interrupted, or after the upload with --once), 1 the pseudo-terminal could not be opened, 2 bad "
    "arguments.",
    runSimulate,
};

} // namespace qvt::cli
