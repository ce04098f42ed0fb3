/*
 * Runs `qvt upload` as a user would, against a `qvt simulate --once --quiet` process that prints
 * the device it listens on as its first output line. The Cli fixture owns that simulator process
 * and a temp directory. Each test starts the simulator, runs the upload as a separate process and
 * checks the exit code: 0 when every block was accepted, 1 when a block fails or the port cannot
 * be opened, and 2 for refused arguments. TearDown waits for the simulator and stops it if needed;
 * a test that starts it more than once calls TearDown between rounds.
 */
#include "qvt_runner.h"
#include "test_files.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace {

// `qvt simulate` and `qvt upload` as a user runs them; the exit code tells
// scripts whether every block was accepted.

using qvt::test::QvtRun;

class Cli : public ::testing::Test {
protected:
    // Starts the simulator and returns its device, read from its first line.
    std::string startSimulator(const QStringList& options)
    {
        simulator_.setProgram(qvt::test::qvtProgram());
        simulator_.setArguments(QStringList{"simulate", "--once", "--quiet"} + options);
        simulator_.start();
        EXPECT_TRUE(simulator_.waitForStarted(10000));
        // Loops until a whole line is buffered. It gives up when waitForReadyRead fails, after 10
        // seconds without data or when the process ends; readLine then returns an empty string,
        // which the tests check.
        while (!simulator_.canReadLine() && simulator_.waitForReadyRead(10000)) {
        }
        return simulator_.readLine().trimmed().toStdString();
    }
    QvtRun upload(const QStringList& args) { return qvt::test::runQvt(QStringList{"upload"} + args); }
    // The simulator runs with --once and should exit by itself. It gets 5 seconds, is then asked
    // to terminate, and gets 5 more. Once it has stopped, calling this again does nothing.
    void TearDown() override
    {
        if (simulator_.state() != QProcess::NotRunning) {
            if (!simulator_.waitForFinished(5000)) {
                simulator_.terminate();
                simulator_.waitForFinished(5000);
            }
        }
    }

    qvt::test::TempDir dir_;
    QProcess simulator_;
};

std::string imageBytes(std::size_t size)
{
    // A fixed seed makes each run write the same bytes. About one byte in three is 0xAA; the
    // others take a second draw.
    std::mt19937 random(5);
    std::string image(size, '\0');
    for (char& c : image)
        c = char(random() % 3 == 0 ? 0xAA : random() & 0xFF);
    return image;
}

TEST_F(Cli, UploadsToTheSimulatorAndExitsWithZero)
{
    const std::string image = imageBytes(700);
    qvt::test::writeFile(dir_.path("a.ITF"), image);
    const std::string device =
        startSimulator({"--address", "85", "--dump", QString::fromStdString(dir_.path("got.bin"))});
    ASSERT_FALSE(device.empty());
    // Uses the same --address 85 as the simulator.
    const QvtRun run = upload({QString::fromStdString(dir_.path("a.ITF")), "--port", QString::fromStdString(device),
                               "--address", "85", "--fast"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Upload Completed"), std::string::npos) << run.out;
    ASSERT_TRUE(simulator_.waitForFinished(10000));
    const std::string got = qvt::test::readFile(dir_.path("got.bin"));
    // 700 bytes fill 11 blocks of 64, so the dump holds 704 bytes, the last 4 of them zero.
    EXPECT_EQ(got, image + std::string(704 - 700, '\0'));
}

// A terminal that refuses a block or stops answering: the window's last
// status line, then the summary; exit code 1.
TEST_F(Cli, ExitsWithOneAndSaysWhereWhenABlockIsNotWritten)
{
    qvt::test::writeFile(dir_.path("a.ITF"), imageBytes(700));
    for (const char* fault : {"--reject-block", "--silent-from-block"}) {
        SCOPED_TRACE(fault);
        // Both faults start at block 4, so blocks 1 to 3 are accepted, as the "3 of 11" line
        // checks.
        const std::string device = startSimulator({fault, "4"});
        const QvtRun run =
            upload({QString::fromStdString(dir_.path("a.ITF")), "--port", QString::fromStdString(device), "--fast"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("Could not write to Flash."), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("Upload Completed\nUpload failed at block 4 of 11: the terminal's program was erased "
                               "and is incomplete. Upload again.\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("3 of 11 blocks accepted"), std::string::npos) << run.out;
        // Stops this round's simulator so simulator_ can start the next one; the fixture's own
        // TearDown then finds nothing running.
        TearDown();
    }
}

TEST_F(Cli, RefusesBadArgumentsAndMissingPorts)
{
    qvt::test::writeFile(dir_.path("a.ITF"), imageBytes(10));
    const QString image = QString::fromStdString(dir_.path("a.ITF"));
    // A missing --port, a speed of 14400 and address 0 are refused as arguments with 2, whereas a
    // port that cannot be opened fails with 1.
    EXPECT_EQ(upload({image}).exitCode, 2);
    EXPECT_EQ(upload({image, "--port", "ttyQVT0", "--speed", "14400"}).exitCode, 2);
    EXPECT_EQ(upload({image, "--port", "ttyQVT0", "--address", "0"}).exitCode, 2);
    const QvtRun missing = upload({image, "--port", "/dev/qvt-no-such-port"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("qvt upload: Could not open Com port.\n"), std::string::npos) << missing.err;
}

} // namespace
