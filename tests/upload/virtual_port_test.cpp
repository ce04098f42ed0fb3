// An upload of the sample project to the virtual terminal of this process:
// the whole protocol, and the image the terminal burned.
#include "upload/upload_job.h"
#include "upload/virtual_port.h"

#include "compiler/compile_driver.h"
#include "project/project_file.h"
#include "terminal/terminal_image.h"

#include "fake_line.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

TEST(VirtualTerminalPort, TheBurnedImageIsTheCompiledOneByteForByte)
{
    ProjectState project;
    ScriptedMessages messages;
    ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    TempDir dir;
    CompileSettings settings = CompileSettings::ForProject(project);
    settings.imagePath = dir.path("stockcount.ITF");
    const CompileResult compiled = CompileProject(project, settings, messages);
    ASSERT_EQ(compiled.outcome, CompileOutcome::ImageWritten) << compiled.reason;

    SimulatedTerminal terminal({});
    VirtualTerminalPort port(terminal);
    UploadSettings upload;
    upload.portName = std::string(kVirtualTerminalPort);
    upload.fast = true;
    UploadState state;
    UploadHooks hooks;
    FakeClock waits, pauses;
    const UploadJobResult result =
        runUploadJob(upload, settings.imagePath, state, port, messages, hooks, waits, pauses);
    ASSERT_TRUE(result.ok()) << messages.transcript();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(terminal.badFrames(), 0u);
    EXPECT_FALSE(pauses.sleeps.empty()) << "the erase and reset pauses were kept";

    // The burned bytes run on as the padding of the last block; the image's
    // own end says where it stops.
    const Bytes burned = terminal.receivedImage();
    ASSERT_GE(burned.size(), compiled.image.size());
    EXPECT_TRUE(std::equal(compiled.image.begin(), compiled.image.end(), burned.begin()));
    const ImageLoad load = LoadTerminalImage(burned);
    ASSERT_TRUE(load.image) << load.reason;
    EXPECT_EQ(load.image->bytes, compiled.image);
}

TEST(VirtualTerminalPort, AClosedPortSendsNothing)
{
    SimulatedTerminal terminal({});
    VirtualTerminalPort port(terminal);
    const Bytes frame{0x02, 0x01, 0x03};
    port.WritePort(frame);
    EXPECT_TRUE(terminal.requests().empty());
    EXPECT_EQ(port.QueuedInputCount(), 0u);
    EXPECT_EQ(port.OpenPort(kVirtualTerminalPort, "115200"), 0);
    EXPECT_TRUE(port.isOpen());
}

} // namespace
} // namespace qvt::test
