/*
 * Runs the serial side of the upload against PtyTerminalSimulator, which serves a
 * SimulatedTerminal on the master side of a real pseudo-terminal while SerialPort opens the device
 * path. The tests cover how OpenPort reports failures and leaves the port closed after them. They
 * also cover the code UploadProtocol::SendReset returns for crafted replies in default and fast
 * mode, and whole runUploadJob runs that either deliver an image or stop at a faulty terminal.
 * Afterwards the terminal is inspected through withTerminal for bad frames, written bytes and the
 * order of requests.
 */
#include "upload/crc16_arc.h"
#include "upload/pty_simulator.h"
#include "upload/serial_port.h"
#include "upload/upload_job.h"

#include "fake_line.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <random>

namespace qvt {
namespace {

// Uploads through a real pseudo-terminal to the simulator on its master side.

std::string imageBytes(std::size_t size, unsigned seed = 11)
{
    // The fixed seed keeps the image the same on every run. Roughly a quarter of the bytes are
    // 0xAA, so the upload frames exercise byte stuffing heavily.
    std::mt19937 random(seed);
    std::string image(size, '\0');
    for (char& c : image)
        c = char(random() % 4 == 0 ? 0xAA : random() & 0xFF);
    return image;
}

struct PtyFixture : ::testing::Test {
    // Each test calls this through ASSERT_NO_FATAL_FAILURE. An ASSERT inside a helper only returns
    // from the helper, so the caller must check it to stop when the simulator fails to start.
    void startSimulator(PtyTerminalSimulator::Options options = {})
    {
        simulator = std::make_unique<PtyTerminalSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->start(error)) << error;
    }
    // Valid only after startSimulator, because before that the simulator pointer is null.
    const std::string& device() const { return simulator->devicePath(); }

    std::unique_ptr<PtyTerminalSimulator> simulator;
};

using PortOpen = PtyFixture;

TEST_F(PortOpen, OpensAPseudoTerminalWithoutModemLines)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    SerialPort port;
    // A return of 0 means the port opened. On failure, openFailure().systemText carries the
    // system's message.
    ASSERT_EQ(port.OpenPort(device(), "115200"), 0) << port.openFailure().systemText;
    EXPECT_TRUE(port.isOpen());
    // A pseudo-terminal has no modem control lines, and the open still succeeds while reporting
    // that it skipped them.
    EXPECT_TRUE(port.modemLinesSkipped());
    port.ClosePort();
    EXPECT_FALSE(port.isOpen());
    // Closed means free: it opens again.
    EXPECT_EQ(port.OpenPort(device(), "9600"), 0);
}

TEST_F(PortOpen, FailuresGiveTheirStepAndLeaveNothingOpen)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    // `code` is what OpenPort returns: 1 for a device that is not found, 4 for a speed it does not
    // accept.
    struct Case {
        std::string name;
        std::string speed;
        std::uint8_t code;
        PortOpenFailure::Reason reason;
    };
    // Relative and empty names count as not found, just like a missing absolute path. Speeds that
    // are not a positive number are refused even though the device exists.
    const Case cases[] = {
        {"/dev/qvt-no-such-port", "115200", 1, PortOpenFailure::Reason::NotFound},
        {"qvt-no-such-port", "115200", 1, PortOpenFailure::Reason::NotFound},
        {"", "115200", 1, PortOpenFailure::Reason::NotFound},
        {device(), "fast", 4, PortOpenFailure::Reason::BadSpeed},
        {device(), "", 4, PortOpenFailure::Reason::BadSpeed},
        {device(), "0", 4, PortOpenFailure::Reason::BadSpeed},
        {device(), "-9600", 4, PortOpenFailure::Reason::BadSpeed},
    };
    for (const Case& c : cases) {
        SerialPort port;
        EXPECT_EQ(port.OpenPort(c.name, c.speed), c.code) << c.name << " at " << c.speed;
        EXPECT_EQ(port.openFailure().reason, c.reason) << c.name << " at " << c.speed;
        // Every failed open must leave the port closed.
        EXPECT_FALSE(port.isOpen());
    }
    // None of the failed opens kept the device.
    SerialPort port;
    // If any failed attempt had kept the device, this open would be refused as in use.
    EXPECT_EQ(port.OpenPort(device(), "115200"), 0);
}

TEST_F(PortOpen, APortHeldByAnotherIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    SerialPort holder;
    // The holder keeps the device open for the whole test, so the second open finds it busy.
    ASSERT_EQ(holder.OpenPort(device(), "115200"), 0);
    SerialPort second;
    // In use shares code 1 with not found, and only openFailure().reason tells them apart.
    EXPECT_EQ(second.OpenPort(device(), "115200"), 1);
    EXPECT_EQ(second.openFailure().reason, PortOpenFailure::Reason::InUse);
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(holder.isOpen());
}

TEST_F(PortOpen, ReadingZeroBytesSucceeds)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    SerialPort port;
    ASSERT_EQ(port.OpenPort(device(), "115200"), 0);
    Bytes out;
    // Nothing has been sent, so nothing is queued. A zero-byte read must still report success with
    // an empty result.
    EXPECT_EQ(port.QueuedInputCount(), 0u);
    EXPECT_TRUE(port.ReadPort(0, out));
    EXPECT_TRUE(out.empty());
}

// The reply codes, each from a reply crafted on the terminal's side.
struct CraftedCase {
    const char* name;
    std::optional<Bytes> reply; // raw, as it goes on the line; nothing = silence
    // The value SendReset must return for this reply.
    std::uint8_t code;
};

class CraftedReply : public PtyFixture, public ::testing::WithParamInterface<CraftedCase> {};

// Appends `data` and its CRC, low byte first, to an unstuffed header, then stuffs the whole frame
// as it goes on the line. `corrupt` flips one bit in each CRC byte so the check fails. The
// header's length byte must match data.size(), and each caller sets it by hand.
Bytes withCrc(Bytes frame, const Bytes& data, bool corrupt = false)
{
    std::uint16_t crc = crc16Arc(data);
    if (corrupt)
        crc ^= 0x0101;
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(std::uint8_t(crc & 0xFF));
    frame.push_back(std::uint8_t(crc >> 8));
    return stuffFrame(frame);
}

TEST_P(CraftedReply, GivesItsCode)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    const std::optional<Bytes> reply = GetParam().reply;
    simulator->withTerminal(
        [&](SimulatedTerminal& t) { t.replyOverride = [reply](const SimulatedTerminal::Request&) { return reply; }; });
    // Both reply-wait modes must reach the same code for the same reply.
    for (bool fast : {false, true}) {
        SerialPort port;
        ASSERT_EQ(port.OpenPort(device(), "115200"), 0);
        SteadyClock clock;
        UploadState state;
        UploadProtocol protocol(port, clock, state);
        protocol.setFastMode(fast);
        EXPECT_EQ(protocol.SendReset(1), GetParam().code) << (fast ? "fast" : "default");
    }
}

// Traced codes: 0x10 for silence or a first byte other than AA, and 0x20 for a wrong complement or
// a zero-length data block. A reply from another address gives 0x30, a header cut short 0x50, a
// data CRC mismatch 0x60, and an unknown record tag 0x0F, while status 3 comes back as 0x03.
// DataRecords holds an 0xAA data byte, so its CRC is taken over the unstuffed data.
INSTANTIATE_TEST_SUITE_P(
    Pty, CraftedReply,
    ::testing::Values(CraftedCase{"Success", Bytes{0xAA, 0x01, 0xFE, 0x00, 0xFF}, 0x00},
                      CraftedCase{"Status3", Bytes{0xAA, 0x01, 0xFE, 0x03, 0xFC}, 0x03},
                      CraftedCase{"DataRecords",
                                  withCrc({0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x05, 0xFA}, {10, 0xAA, 14, 3, 0}), 0x00},
                      CraftedCase{"UnknownTag", withCrc({0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x02, 0xFD}, {0x63, 0}), 0x0F},
                      CraftedCase{"Silence", std::nullopt, 0x10},
                      CraftedCase{"NotAa", Bytes{0x55, 0x01, 0xFE, 0x00, 0xFF}, 0x10},
                      CraftedCase{"AddressComplement", Bytes{0xAA, 0x01, 0x00, 0x00, 0xFF}, 0x20},
                      CraftedCase{"StatusComplement", Bytes{0xAA, 0x01, 0xFE, 0x00, 0x00}, 0x20},
                      CraftedCase{"EmptyDataBlock", Bytes{0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x00, 0xFF, 0x00, 0x00}, 0x20},
                      CraftedCase{"OtherAddress", Bytes{0xAA, 0x02, 0xFD, 0x00, 0xFF}, 0x30},
                      CraftedCase{"TooShort", Bytes{0xAA, 0x01, 0xFE}, 0x50},
                      CraftedCase{"BadCrc", withCrc({0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x02, 0xFD}, {10, 1}, true), 0x60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyFixture, ReplyFromAddress85ArrivesWithItsComplementDoubled)
{
    // The terminal answers at address 85, whose complement 0xAA is doubled in both the request and
    // the reply.
    ASSERT_NO_FATAL_FAILURE(startSimulator({.terminal = {.address = 85}}));
    SerialPort port;
    ASSERT_EQ(port.OpenPort(device(), "115200"), 0);
    SteadyClock clock;
    UploadState state;
    UploadProtocol protocol(port, clock, state);
    // Fast mode relies on completeReplyLength to stop waiting, and that must count the doubled
    // complement.
    protocol.setFastMode(true);
    EXPECT_EQ(protocol.SendReset(85), 0);
    EXPECT_EQ(state.LastReply.Address, 85);
    // Zero bad frames shows that the terminal also accepted the request with its doubled
    // complement.
    simulator->withTerminal([](SimulatedTerminal& t) { EXPECT_EQ(t.badFrames(), 0u); });
}

TEST_F(PtyFixture, ALineThatGoesAwayGives0x40)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    SerialPort port;
    ASSERT_EQ(port.OpenPort(device(), "115200"), 0);
    // Stopping the simulator removes the far end after the port is already open, so the reply read
    // fails.
    simulator->stop();
    SteadyClock clock;
    UploadState state;
    UploadProtocol protocol(port, clock, state);
    // reply::ReadFailed is the 0x40 in the test's name.
    EXPECT_EQ(protocol.SendReset(1), reply::ReadFailed);
}

// One press of Upload through the pseudo-terminal.
struct JobRun {
    UploadJobResult result;
    // Collects the message boxes the job shows, which the tests read through errors() and
    // transcript().
    test::ScriptedMessages messages;
    std::vector<std::string> statuses;
    bool portOpenAfter = true;
};

// Runs one upload with a real clock for reply waits and a FakeClock for the job's pauses. It
// records each status line the job sets and whether the port is still open once the job returns.
void runJob(JobRun& run, const std::string& device, const std::string& imagePath, bool fast, int address = 1)
{
    SerialPort port;
    SteadyClock waitClock;
    test::FakeClock pauseClock; // the two pauses need no real time here
    UploadState state;
    UploadHooks hooks;
    hooks.setStatus = [&](std::string_view s) { run.statuses.emplace_back(s); };
    // The options carry the device, the speed text, the terminal address and the fast flag.
    run.result = runUploadJob({device, "115200", address, fast}, imagePath, state, port, run.messages, hooks, waitClock,
                              pauseClock);
    // The tests expect this to be false, meaning the job closed the port before returning.
    run.portOpenAfter = port.isOpen();
}

struct UploadCase {
    const char* name;
    bool fast;
    std::size_t size;
};

class PtyUpload : public PtyFixture, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(PtyUpload, DeliversEveryImageByteAt0x4500)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    test::TempDir dir;
    const std::string image = imageBytes(GetParam().size);
    test::writeFile(dir.path("scale.ITF"), image);

    JobRun run;
    runJob(run, device(), dir.path("scale.ITF"), GetParam().fast);
    EXPECT_TRUE(run.result.ok());
    // Blocks are 64 bytes and a partial last block counts, so 1500 bytes give 24 blocks, 12270
    // give 192, and 122880 give exactly 1920.
    EXPECT_EQ(run.result.outcome.blocksAccepted, (image.size() + 63) / 64);
    // No message box may appear on success, and the transcript is printed if one did.
    EXPECT_TRUE(run.messages.shown.empty()) << run.messages.transcript();
    EXPECT_FALSE(run.portOpenAfter);
    ASSERT_FALSE(run.statuses.empty());
    EXPECT_EQ(run.statuses.back(), "Upload Completed");

    simulator->withTerminal([&](SimulatedTerminal& t) {
        EXPECT_EQ(t.badFrames(), 0u);
        // The image is written from flash address 0x4500 upward.
        EXPECT_EQ(t.lowestWritten(), 0x4500u);
        const Bytes received = t.receivedImage();
        ASSERT_GE(received.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin(),
                               [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
        // The last block is padded past the image end with zeros. For example, 1500 bytes leave
        // 1536 - 1500 = 36 zero bytes in block 24.
        EXPECT_TRUE(std::all_of(received.begin() + std::ptrdiff_t(image.size()), received.end(),
                                [](std::uint8_t b) { return b == 0; }));
        ASSERT_GE(t.requests().size(), 2u);
        // The job ends with a reset request (payload 0x09) followed by a request with payload
        // 0x06, the payloads of SendReset and SendCommand06 in the frames tests. In default mode
        // the 24 blocks of the 1500-byte image wait about 24 × 84 = 2016 ms.
        EXPECT_EQ(t.requests()[t.requests().size() - 2].payload, Bytes{0x09});
        EXPECT_EQ(t.requests().back().payload, Bytes{0x06});
    });

    // The port was released: the next upload opens it again.
    JobRun again;
    // A second job on the same device succeeds only if the first one released it.
    runJob(again, device(), dir.path("scale.ITF"), true);
    EXPECT_TRUE(again.result.ok());
}

// The default mode waits 84 ms a block, so its image is kept small.
INSTANTIATE_TEST_SUITE_P(Pty, PtyUpload,
                         ::testing::Values(UploadCase{"Default", false, 1500}, UploadCase{"Fast", true, 12270},
                                           UploadCase{"FastLargestImage", true, 122880}),
                         [](const auto& info) { return std::string(info.param.name); });

// Faulty terminals: one message, no further blocks, still "Upload Completed"
// and then where the upload failed, the port closed.
struct PtyFaultCase {
    const char* name;
    // Fault switches passed to the simulated terminal.
    SimulatedTerminal::Options terminal;
    // The number of blocks the job reports as accepted before the failure. The status line names
    // the block after them.
    std::size_t blocksAccepted;
    // The block writes the terminal saw since the last erase, with the failing one included.
    std::size_t writesSeen;
};

class PtyFault : public PtyFixture, public ::testing::WithParamInterface<PtyFaultCase> {};

TEST_P(PtyFault, EndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator({.terminal = GetParam().terminal}));
    test::TempDir dir;
    // Six 64-byte blocks, so the status line ends in "of 6".
    test::writeFile(dir.path("a.ITF"), imageBytes(64 * 6));
    for (bool fast : {false, true}) {
        JobRun run;
        runJob(run, device(), dir.path("a.ITF"), fast);
        EXPECT_TRUE(run.result.started);
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.outcome.result, UploadOutcome::Result::BlockRejected);
        EXPECT_EQ(run.result.outcome.blocksAccepted, GetParam().blocksAccepted);
        // Exactly one error message must appear, whatever the fault.
        EXPECT_EQ(run.messages.errors(), std::vector<std::string>{"Could not write to Flash."});
        ASSERT_GE(run.statuses.size(), 2u);
        // "Upload Completed" is still shown, followed by the line saying where the upload failed.
        // For RejectsBlock3, 2 accepted blocks give "block 3 of 6".
        EXPECT_EQ(run.statuses[run.statuses.size() - 2], "Upload Completed");
        EXPECT_EQ(run.statuses.back(),
                  "Upload failed at block " + std::to_string(GetParam().blocksAccepted + 1)
                      + " of 6: the terminal's program was erased and is incomplete. Upload again.");
        EXPECT_FALSE(run.portOpenAfter);
        simulator->withTerminal([&](SimulatedTerminal& t) {
            EXPECT_EQ(t.writesSinceErase(), GetParam().writesSeen);
            ASSERT_GE(t.requests().size(), 2u);
            // Even after a failed block, the job still sends the closing reset and 0x06 requests.
            EXPECT_EQ(t.requests()[t.requests().size() - 2].payload, Bytes{0x09});
            EXPECT_EQ(t.requests().back().payload, Bytes{0x06});
        });
    }
}

// Silent and BadCrc fail on the first write with no block accepted. RejectsBlock3 and
// FallsSilentAtBlock3 accept two blocks and fail on the third write. One simulator serves both
// mode passes, and both passes must show the same counts.
INSTANTIATE_TEST_SUITE_P(Pty, PtyFault,
                         ::testing::Values(PtyFaultCase{"Silent", {.silent = true}, 0, 1},
                                           PtyFaultCase{"BadCrc", {.badCrc = true}, 0, 1},
                                           PtyFaultCase{"RejectsBlock3", {.rejectBlock = 3}, 2, 3},
                                           PtyFaultCase{"FallsSilentAtBlock3", {.silentFromBlock = 3}, 2, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyFixture, APortThatDoesNotOpenShowsTheMessageAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    SerialPort holder;
    // The holder keeps the device busy, so the job's own open fails with code 1.
    ASSERT_EQ(holder.OpenPort(device(), "115200"), 0);
    test::TempDir dir;
    test::writeFile(dir.path("a.ITF"), imageBytes(100));
    JobRun run;
    runJob(run, device(), dir.path("a.ITF"), false);
    // started stays false because the job stopped before sending anything.
    EXPECT_FALSE(run.result.started);
    EXPECT_EQ(run.result.openCode, 1);
    ASSERT_EQ(run.messages.errors().size(), 1u);
    // rfind with position 0 returning 0 means the message starts with this text, and the system
    // reason "in use" follows within it.
    EXPECT_EQ(run.messages.errors()[0].rfind("Could not open Com port.", 0), 0u);
    EXPECT_NE(run.messages.errors()[0].find("in use"), std::string::npos);
    // No status line is set when the port never opened.
    EXPECT_TRUE(run.statuses.empty());
    simulator->withTerminal([](SimulatedTerminal& t) { EXPECT_TRUE(t.requests().empty()); });
}

TEST_F(PtyFixture, ThrottleHoldsBytesToTheLineRate)
{
    // 8 request bytes and 5 reply bytes at 9600 baud take 13.5 ms on a line.
    ASSERT_NO_FATAL_FAILURE(startSimulator({.terminal = {}, .replyDelayMs = 0, .throttleBaud = 9600}));
    SerialPort port;
    ASSERT_EQ(port.OpenPort(device(), "9600"), 0);
    SteadyClock clock;
    UploadState state;
    state.SpeedIndex = 0;
    UploadProtocol protocol(port, clock, state);
    // Fast mode returns once the reply is whole, so the elapsed time reflects the line rate rather
    // than a fixed wait.
    protocol.setFastMode(true);
    const std::int64_t start = clock.nowMs();
    EXPECT_EQ(protocol.SendReset(1), 0);
    // The whole-millisecond clock may show 13 for 13.5 ms, so 13 is the bound.
    EXPECT_GE(clock.nowMs() - start, 13);
}

} // namespace
} // namespace qvt
