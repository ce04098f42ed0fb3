/*
 * Checks how a finished printer stream reaches its destination. PrintToPort looks up the port's
 * target in a PrinterPortMap and hands the target and stream to a PrinterOutput; when the send
 * fails, it reports one error message for that port. RecordingOutput stands in for that output.
 * SystemPrinterOutput writes a plain target path as a device file, while a target starting with
 * cups: goes to lp as a raw job.
 */
#include "label/label_printer.h"
#include "fake_lp.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;
using namespace std::string_literals;

namespace {

// Holds a NUL and the bytes 0xFE and 0xFF, so any step that stops at a NUL or alters high bytes
// shows up in the byte-for-byte comparisons below.
const std::string kStream = "\x02KI7"s + '\0' + "\r1911101\xFE\xFF\r";

// Keeps every target and stream it is handed, in call order, and succeeds or fails as succeed
// says.
class RecordingOutput : public PrinterOutput {
public:
    bool Send(std::string_view target, std::string_view stream, std::string& detail) override
    {
        targets.emplace_back(target);
        streams.emplace_back(stream);
        if (!succeed)
            detail = "offline";
        return succeed;
    }
    bool succeed = true;
    std::vector<std::string> targets;
    std::vector<std::string> streams;
};

} // namespace

TEST(TestPrint, PortsLeadWhereTheMapSays)
{
    PrinterPortMap ports;
    EXPECT_EQ(ports.lpt1, "/dev/usb/lp0");
    EXPECT_EQ(ports.com1, "/dev/ttyS0");
    // A COM1 target may name a CUPS queue instead of a device, and PrintToPort passes it on
    // unchanged.
    ports.com1 = "cups:Zebra";

    struct Row {
        PrinterPort port;
        const char* target;
        const char* message;
    };
    const Row rows[] = {
        {PrinterPort::LPT1, "/dev/usb/lp0", "LPT1: portuna eri\xFEimde hata olu\xFEtu."},
        {PrinterPort::COM1, "cups:Zebra", "COM1: portuna eri\xFEimde hata olu\xFEtu."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        RecordingOutput output;
        ScriptedMessages messages;
        EXPECT_TRUE(PrintToPort(kStream, r.port, ports, output, messages));
        EXPECT_EQ(output.targets, std::vector<std::string>{r.target});
        EXPECT_EQ(output.streams, std::vector<std::string>{kStream});
        EXPECT_EQ(messages.transcript(), "");

        // The messages sink is reused from the successful call, which reported nothing, so the
        // single error checked next comes from this failed send alone.
        output.succeed = false;
        EXPECT_FALSE(PrintToPort(kStream, r.port, ports, output, messages));
        EXPECT_EQ(messages.errors(), std::vector<std::string>{r.message});
    }
}

TEST(TestPrint, DeviceGetsEveryByte)
{
    TempDir dir;
    const std::string device = dir.path("lp0");
    writeFile(device, std::string(500, 'o')); // a longer earlier print is not left behind
    SystemPrinterOutput output;
    // Seeded non-empty to show that a successful Send clears detail.
    std::string detail = "stale";
    ASSERT_TRUE(output.Send(device, kStream, detail));
    EXPECT_EQ(detail, "");
    EXPECT_EQ(readFile(device), kStream);
}

TEST(TestPrint, MissingDeviceIsAnErrorNotANewFile)
{
    TempDir dir;
    SystemPrinterOutput output;
    // These are a file missing from an existing directory, a path under a missing directory and an
    // empty target; each must fail with a reason, and none may create lp0 as a plain file.
    for (std::string target : {dir.path("lp0"), dir.path("no/such/device"), std::string()}) {
        SCOPED_TRACE(target);
        std::string detail;
        EXPECT_FALSE(output.Send(target, kStream, detail));
        EXPECT_NE(detail, "");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.path("lp0"))));
    }

    PrinterPortMap ports;
    ports.lpt1 = dir.path("lp0");
    ScriptedMessages messages;
    EXPECT_FALSE(PrintToPort(kStream, PrinterPort::LPT1, ports, output, messages));
    EXPECT_EQ(messages.errors(), std::vector<std::string>{portErrorMessage(PrinterPort::LPT1)});
}

TEST(TestPrint, CupsQueueGetsRawData)
{
    FakeLp lp(0);
    SystemPrinterOutput output;
    std::string detail;
    // The queue name reaches lp as one argument, whatever it holds.
    ASSERT_TRUE(output.Send("cups:Label Printer;rm -rf x", kStream, detail)) << detail;
    // The fake records one argument per line: the queue follows -d as a single argument, semicolon
    // and spaces included, and -o raw asks lp to pass the bytes on unfiltered.
    EXPECT_EQ(lp.args(), "-d\nLabel Printer;rm -rf x\n-o\nraw\n");
    EXPECT_EQ(lp.input(), kStream);
}

TEST(TestPrint, EmptyStreamSendsNothing)
{
    TempDir dir;
    const std::string device = dir.path("lp0");
    writeFile(device, "old");
    SystemPrinterOutput output;
    std::string detail;
    EXPECT_TRUE(output.Send(device, "", detail)) << detail;
    EXPECT_EQ(readFile(device), "");

    // lp refuses an empty standard input; with nothing to print it is not asked.
    FakeLp lp(1, "lp: stdin is empty, so no job has been sent.");
    EXPECT_TRUE(output.Send("cups:Labels", "", detail)) << detail;
    // For an empty stream Send reports success and lp is never started.
    EXPECT_FALSE(lp.ran());
}

TEST(TestPrint, CupsFailures)
{
    SystemPrinterOutput output;
    std::string detail;
    {
        FakeLp lp(1, "lp: The printer or class does not exist.");
        EXPECT_FALSE(output.Send("cups:Nowhere", kStream, detail));
        EXPECT_NE(detail.find("does not exist"), std::string::npos) << detail;
    }
    EXPECT_FALSE(output.Send("cups:", kStream, detail));

    // The constructor takes the lp program path; a path that does not exist must fail with a
    // reason.
    SystemPrinterOutput missing("/nonexistent/bin/lp");
    EXPECT_FALSE(missing.Send("cups:Q", kStream, detail));
    EXPECT_NE(detail, "");
}

TEST(TestPrint, PipeWithoutReaderDoesNotHang)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    // A FIFO with no reader makes a plain open for writing block, so Send has to fail with a
    // reason instead of hanging the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SystemPrinterOutput output;
    std::string detail;
    EXPECT_FALSE(output.Send(fifo, kStream, detail));
    EXPECT_NE(detail, "");
}
