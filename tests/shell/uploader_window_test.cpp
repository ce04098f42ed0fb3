/*
 * Exercises the serial uploader window and its helper functions under GoogleTest with Qt. The free
 * functions for remembered choices, refusals, the sent-byte counter and elapsed-time text are
 * checked directly. The window is driven through its widgets against a pseudo-terminal simulator
 * or the built-in virtual terminal. The UploaderTest fixture owns a temporary directory, scripted
 * messages, the port list that each window's lister lambda reads at call time, and the simulator,
 * so a test can change the list or stop the simulator between presses. Each upload starts with a
 * click and is awaited with waitForEnd; results are then read from the labels, progress bar,
 * message transcript and the simulator's recorded requests.
 */
#include "shell/main_form.h"
#include "shell/trial_launcher.h"
#include "shell/trial_window.h"
#include "shell/uploader_window.h"

#include "compiler/compile_driver.h"
#include "editor/trial_session.h"
#include "project/project_file.h"
#include "terminal/terminal_image.h"
#include "upload/pty_simulator.h"
#include "upload/serial_port.h"
#include "upload/virtual_port.h"

#include "clipped_text.h"
#include "modal_driver.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace qvt;
using namespace qvt::test;

namespace {

// Builds a reproducible test image of `size` bytes: the same seed always yields the same bytes, so
// a test can compare what the terminal received with what it wrote. Roughly one byte in four is
// the fixed value 0xAA, and the rest are random.
std::string imageBytes(std::size_t size, unsigned seed = 5)
{
    std::mt19937 random(seed);
    std::string image(size, '\0');
    for (char& c : image)
        c = char(random() % 4 == 0 ? 0xAA : random() & 0xFF);
    return image;
}

// Lists the first payload byte of every request the simulated terminal has recorded, in arrival
// order. Tests count or compare these codes, or check the list's length before and after a press,
// to prove that nothing was sent.
std::vector<std::uint8_t> commandsOf(PtyTerminalSimulator& simulator)
{
    return simulator.withTerminal([](SimulatedTerminal& t) {
        std::vector<std::uint8_t> codes;
        for (const auto& r : t.requests())
            codes.push_back(r.payload[0]);
        return codes;
    });
}

// True when nobody holds the device any more.
bool released(const std::string& device)
{
    // Used after an upload: an OpenPort result of 0 here is taken as proof that the window let the
    // device go.
    SerialPort port;
    return port.OpenPort(device, "115200") == 0;
}

TEST(UploaderCore, ChoicesAreRememberedAndBadOnesIgnored)
{
    // Each run gets its own settings file under a temporary directory, so defaults are seen on the
    // first load.
    TempDir dir;
    const QString file = QString::fromStdString(dir.path("uploader.ini"));
    const UploaderChoices defaults = LoadUploaderChoices(file);
    EXPECT_EQ(defaults.speed, "115200");
    EXPECT_EQ(defaults.address, 1);
    EXPECT_FALSE(defaults.fast);

    // The braces fill port, speed, address and fast in that order, matching the fields checked on
    // the way back.
    SaveUploaderChoices(file, {"ttyUSB1", "9600", 85, true});
    const UploaderChoices back = LoadUploaderChoices(file);
    EXPECT_EQ(back.port, "ttyUSB1");
    EXPECT_EQ(back.speed, "9600");
    EXPECT_EQ(back.address, 85);
    EXPECT_TRUE(back.fast);

    // An address of 0 in the file is below the accepted range and falls back to the default 1,
    // rather than being loaded as written.
    writeFile(dir.path("uploader.ini"), "[Uploader]\naddress=0\n");
    EXPECT_EQ(LoadUploaderChoices(file).address, 1);
    // Without a file nothing is kept.
    SaveUploaderChoices({}, {"ttyS0", "9600", 7, true});
    EXPECT_EQ(LoadUploaderChoices({}).address, 1);
}

TEST(UploaderCore, RefusalsAndCounters)
{
    // With no port, the third argument chooses between the "none found" text and the request to
    // choose one. The second argument is false in both cases.
    EXPECT_EQ(UploadRefusal("", false, false, "115200"), "No serial port found.");
    EXPECT_EQ(UploadRefusal("", false, true, "115200"), std::string(kChooseAPort));
    // Only exact listed speeds pass: an empty string, an unlisted number, a trailing space or a
    // word are all refused with the same text.
    for (const char* speed : {"", "12345", "115200 ", "fast"})
        EXPECT_EQ(UploadRefusal("ttyS0", true, true, speed), std::string(kChooseASpeed)) << speed;
    EXPECT_EQ(UploadRefusal("ttyS0", true, true, "9600"), "");
    // A typed device must be there; a listed port is the system's word.
    EXPECT_EQ(UploadRefusal("/dev/null", false, false, "9600"), "");
    // A bare name is taken as a device under /dev, so "null" resolves to /dev/null and passes.
    EXPECT_EQ(UploadRefusal("null", false, false, "9600"), "");
    EXPECT_EQ(UploadRefusal("/dev/no-such-tty", false, true, "9600"), "There is no serial port /dev/no-such-tty.");
    // The refusal names the full /dev path even when the user typed the bare name.
    EXPECT_EQ(UploadRefusal("no-such-tty", false, true, "9600"), "There is no serial port /dev/no-such-tty.");

    // 130 bytes are three blocks; the count never passes the image's size.
    SentBytesCounter counter(130);
    // Progress reported while the status says the image is being deleted counts no bytes.
    counter.status("IT is being deleted");
    counter.progress(100);
    EXPECT_EQ(counter.sent(), 0u) << "the erase pause is no sending";
    counter.status("IT is being burned to flash");
    // One third of three blocks is one block, so the count is 64 bytes, not 130 / 3 ≈ 43.
    counter.progress(100.0 / 3);
    EXPECT_EQ(counter.sent(), 64u);
    // At 100% three blocks of 64 would make 192 bytes, capped at the image's 130.
    counter.progress(100);
    EXPECT_EQ(counter.sent(), 130u);
    counter.status("QVT is resetting");
    // A progress reset after the burn (here during the reset status) leaves the count where it
    // was.
    counter.progress(0);
    EXPECT_EQ(counter.sent(), 130u);
    // At the end the count is what the terminal accepted.
    UploadOutcome outcome;
    outcome.blocksAccepted = 1;
    // finished() overrides the progress-based count with blocksAccepted × 64, so 1 accepted block
    // gives 64 even after 130 was shown.
    counter.finished(outcome);
    EXPECT_EQ(counter.sent(), 64u);

    EXPECT_EQ(FormatElapsed(0), "0:00.0");
    // Tenths are cut, not rounded: 9950 ms shows 9.9 s, not 10.0.
    EXPECT_EQ(FormatElapsed(9950), "0:09.9");
    // From one minute on, the tenths are dropped and only m:ss is shown.
    EXPECT_EQ(FormatElapsed(65000), "1:05");
}

class UploaderTest : public ::testing::Test {
protected:
    // Stores the list before building the window because the lister lambda returns the fixture's
    // portList each time it is called. Assigning portList later and pressing Refresh therefore
    // shows the new ports. Entries are name, device path and description.
    std::unique_ptr<TFQVTYukle> open(std::vector<SerialPortEntry> ports, std::string fileName = "a.zmk")
    {
        portList = std::move(ports);
        // The settings file is the fixture's, so choices saved by one window come back in the next
        // one opened in the same test.
        auto window =
            std::make_unique<TFQVTYukle>(std::move(fileName), messages, settingsFile(), [this] { return portList; });
        window->show();
        return window;
    }
    QString settingsFile() const { return QString::fromStdString(dir.path("uploader.ini")); }

    void startSimulator(PtyTerminalSimulator::Options options = {})
    {
        // ASSERT_TRUE inside a void helper only leaves this helper, so callers wrap startSimulator
        // in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        simulator = std::make_unique<PtyTerminalSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->start(error)) << error;
    }
    const std::string& device() const { return simulator->devicePath(); }

    // A window on the simulator's line with the image compiled under dir/p.zmk.
    std::unique_ptr<TFQVTYukle> openOnSimulator(const std::string& image, bool fast = true)
    {
        // The window derives its image name from the .zmk path by swapping the extension for .ITF,
        // so p.zmk reads this p.ITF.
        writeFile(dir.path("p.ITF"), image);
        // The simulator's device is listed under its own path as both name and path, so choosing
        // it needs no typing.
        auto window = open({{device(), device(), "simulated terminal"}}, dir.path("p.zmk"));
        window->chkFast->setChecked(fast);
        return window;
    }

    // Opens a copy of the sample project (dir/stock.zmk) in `main`, leaving
    // no message behind.
    void openSampleCopy(TMainForm& main)
    {
        const std::string path = dir.path("stock.zmk");
        writeFile(path, readFile(sourcePath("examples/stockcount.zmk")));
        main.OpenProjectFile(path);
        messages.shown.clear();
    }

    // The uploader the main window opened; any other dialog fails the test
    // and is closed.
    static TFQVTYukle* uploaderOrClose(QWidget* modal)
    {
        // A cast result of null means some other modal opened; rejecting it lets the modal loop
        // end, so the test fails instead of hanging.
        auto* window = qobject_cast<TFQVTYukle*>(modal);
        if (!window) {
            ADD_FAILURE() << "opened " << modal->objectName().toStdString() << " instead of the uploader";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        return window;
    }

    static bool waitForEnd(TFQVTYukle& window, int ms = 30000)
    {
        // qWaitFor keeps processing events while it polls. The upload's progress and end,
        // delivered to the window's thread, can therefore run during the wait. It returns false if
        // uploading() is still true after `ms` milliseconds.
        return QTest::qWaitFor([&] { return !window.uploading(); }, ms);
    }

    // Members are destroyed in reverse order, so the simulator stops before the messages and
    // temporary directory go away.
    TempDir dir;
    ScriptedMessages messages;
    std::vector<SerialPortEntry> portList;
    std::unique_ptr<PtyTerminalSimulator> simulator;
};

TEST_F(UploaderTest, StartsWithSortedPortsTheFastestSpeedAndAddressOne)
{
    // Given out of order on purpose; the check below shows the plain text order the window uses.
    auto window = open({{"ttyS2", "/dev/ttyS2", ""},
                        {"ttyS10", "/dev/ttyS10", ""},
                        {"ttyS1", "/dev/ttyS1", "UART"},
                        {"ttyUSB0", "/dev/ttyUSB0", "FT232R"}});
    EXPECT_EQ(window->windowTitle(), "IT Uploader");
    QStringList ports;
    for (int i = 0; i < window->cmbCOM->count(); ++i)
        ports << window->cmbCOM->itemText(i);
    // The virtual terminal always heads the list. The rest sort as strings, not numbers, so ttyS10
    // comes before ttyS2.
    EXPECT_EQ(ports, (QStringList{"Virtual terminal (on this computer)", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0"}));
    // The first serial port after the virtual terminal is chosen, not the virtual terminal itself.
    EXPECT_EQ(window->cmbCOM->currentText(), "ttyS1");
    QStringList speeds;
    for (int i = 0; i < window->cmbHiz->count(); ++i)
        speeds << window->cmbHiz->itemText(i);
    EXPECT_EQ(speeds, (QStringList{"9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(window->cmbHiz->currentText(), "115200");
    EXPECT_EQ(window->spnAdres->value(), 1);
    EXPECT_EQ(window->spnAdres->minimum(), 1);
    EXPECT_EQ(window->spnAdres->maximum(), 255);
    EXPECT_FALSE(window->chkFast->isChecked());
    EXPECT_EQ(window->lblprocess->text(), "...");
    EXPECT_EQ(window->PrgBarProcess->value(), 0);
    EXPECT_EQ(window->PrgBarProcess->maximum(), 100);
    EXPECT_EQ(window->focusWidget(), window->btnITload);
    EXPECT_TRUE(window->btnITload->isEnabled());
    EXPECT_FALSE(window->btnCancel->isEnabled());
    for (const char* box : {"cxGroupBox1", "cxGroupBox2", "cxGroupBox3"})
        EXPECT_NE(window->findChild<QWidget*>(box), nullptr) << box;
    EXPECT_EQ(window->cxGroupBox1->title(), "Com Port  Settings");
    EXPECT_EQ(window->cxGroupBox3->title(), "QVT Address");
    EXPECT_EQ(window->cxGroupBox2->title(), "Process");
    // ClippedCaptions returns the captions that do not fit their widgets; an empty result means
    // every text is shown whole.
    EXPECT_TRUE(ClippedCaptions(window.get()).empty()) << ::testing::PrintToString(ClippedCaptions(window.get()));
}

TEST_F(UploaderTest, TheImageIsNamedAfterTheCompiledFile)
{
    // The extension is replaced and always written as upper-case .ITF, even when the given name
    // already ends in lower-case .itf.
    const std::pair<std::string, std::string> cases[] = {
        {"a.zmk", "a.ITF"},
        {"/work/scale.zmk", "/work/scale.ITF"},
        {"noname.itf", "noname.ITF"},
    };
    for (const auto& [fileName, image] : cases) {
        auto window = open({}, fileName);
        EXPECT_EQ(window->imageFileName(), image);
    }
}

TEST_F(UploaderTest, ChoicesComeBackAtTheNextOpening)
{
    const std::vector<SerialPortEntry> ports = {{"ttyS0", "/dev/ttyS0", ""}, {"ttyUSB3", "/dev/ttyUSB3", ""}};
    {
        auto window = open(ports);
        window->cmbCOM->setCurrentText("ttyUSB3");
        window->cmbHiz->setCurrentText("19200");
        window->spnAdres->setValue(42);
        window->chkFast->setChecked(true);
        // Upload remembers the choices, whether or not the port then opens.
        window->btnITloadClick();
        ASSERT_TRUE(waitForEnd(*window));
    }
    // A new window on the same settings file restores all four choices made above.
    auto window = open(ports);
    EXPECT_EQ(window->cmbCOM->currentText(), "ttyUSB3");
    EXPECT_EQ(window->cmbHiz->currentText(), "19200");
    EXPECT_EQ(window->spnAdres->value(), 42);
    EXPECT_TRUE(window->chkFast->isChecked());

    // A remembered port that is gone gives way to the first one listed.
    auto fewer = open({{"ttyS0", "/dev/ttyS0", ""}});
    EXPECT_EQ(fewer->cmbCOM->currentText(), "ttyS0");
}

TEST_F(UploaderTest, NoPortOrATypedSpeedIsRefusedBeforeAnythingOpens)
{
    auto window = open({});
    // Only the virtual terminal is listed, yet none is selected, so the port text is empty and
    // Upload stays disabled.
    EXPECT_EQ(window->cmbCOM->count(), 1) << "only the virtual terminal";
    EXPECT_EQ(window->cmbCOM->currentText(), "");
    EXPECT_EQ(window->lblprocess->text(), "No serial port found.");
    EXPECT_FALSE(window->btnITload->isEnabled());
    // Calling the handler directly bypasses the disabled button and proves the handler itself
    // refuses.
    window->btnITloadClick();
    EXPECT_FALSE(window->uploading());

    // Refresh finds the port plugged in meanwhile.
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    portList = {{device(), device(), ""}};
    // The lister lambda now returns the simulator's device, so Refresh picks it up without a new
    // window.
    window->btnRefresh->click();
    EXPECT_EQ(window->cmbCOM->currentText(), QString::fromStdString(device()));
    EXPECT_TRUE(window->btnITload->isEnabled());
    EXPECT_EQ(window->lblprocess->text(), "...");

    for (const char* typed : {"12345", "", "fast"}) {
        // setEditText shows the combo box is editable for speeds, and anything typed that is not
        // in its list is refused before the port is opened.
        window->cmbHiz->setEditText(typed);
        window->btnITloadClick();
        EXPECT_FALSE(window->uploading()) << typed;
        EXPECT_EQ(window->lblprocess->text().toStdString(), std::string(kChooseASpeed)) << typed;
        // Lets the label's new text be laid out before ClippedCaptions measures it.
        QApplication::processEvents();
        EXPECT_TRUE(ClippedCaptions(window.get()).empty()) << ::testing::PrintToString(ClippedCaptions(window.get()));
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    // No request reached the simulator and its device can still be opened, so nothing was opened
    // for the refused presses.
    EXPECT_TRUE(commandsOf(*simulator).empty());
    EXPECT_TRUE(released(device()));
}

// The port box takes a device the system does not list as a serial port:
// the simulator's pseudo-terminal, or a link to it as /dev/serial/by-id has.
// It is remembered; one that is not there is refused before anything opens.
TEST_F(UploaderTest, ATypedDevicePathIsUsedAndRemembered)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    const std::string image = imageBytes(640);
    writeFile(dir.path("p.ITF"), image);
    const std::string link = dir.path("usb-QVT_terminal-if00-port0");
    // QFile::link makes a symbolic link, so the link path is a device the port lister never names.
    ASSERT_TRUE(QFile::link(QString::fromStdString(device()), QString::fromStdString(link)));

    for (const std::string& typed : {device(), link}) {
        SCOPED_TRACE(typed);
        auto window = open({{"ttyS0", "/dev/ttyS0", ""}}, dir.path("p.zmk"));
        window->chkFast->setChecked(true);
        EXPECT_TRUE(window->cmbCOM->isEditable());
        // Selecting all first makes the typed keys replace the current choice instead of appending
        // to it.
        window->cmbCOM->lineEdit()->selectAll();
        QTest::keyClicks(window->cmbCOM->lineEdit(), QString::fromStdString(typed));
        window->btnITload->click();
        ASSERT_TRUE(waitForEnd(*window));
        EXPECT_EQ(window->lblprocess->text(), "Upload Completed");
        EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
        const Bytes received = simulator->withTerminal([](SimulatedTerminal& t) { return t.receivedImage(); });
        // Fast mode and a 640-byte image: ten 64-byte blocks, all of which must arrive unchanged.
        EXPECT_EQ(std::string(received.begin(), received.end()), image);

        auto again = open({{"ttyS0", "/dev/ttyS0", ""}}, dir.path("p.zmk"));
        // Each typed path, the link included, is stored and restored as typed, not resolved to the
        // device it points to.
        EXPECT_EQ(again->cmbCOM->currentText().toStdString(), typed);
    }

    // With nothing listed the box still takes a typed device.
    auto window = open({}, dir.path("p.zmk"));
    // The last typed path from the loop, the link, is restored even though the list now holds no
    // serial port.
    EXPECT_EQ(window->cmbCOM->currentText().toStdString(), link);
    EXPECT_TRUE(window->btnITload->isEnabled());
    const std::size_t before = commandsOf(*simulator).size();
    // A path in the temporary directory that was never created, so the existence check must refuse
    // it.
    const std::string missing = dir.path("ttyUSB3");
    window->cmbCOM->setEditText(QString::fromStdString(missing));
    window->btnITload->click();
    EXPECT_FALSE(window->uploading());
    EXPECT_EQ(window->lblprocess->text().toStdString(), "There is no serial port " + missing + ".");
    // The count of recorded requests is unchanged, so nothing was sent to the simulator for the
    // refused path.
    EXPECT_EQ(commandsOf(*simulator).size(), before);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    // An emptied port box disables Upload again.
    window->cmbCOM->setEditText({});
    EXPECT_FALSE(window->btnITload->isEnabled());
}

TEST_F(UploaderTest, APortHeldByAnotherProgramIsNamedAndTheWindowStaysUsable)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    SerialPort holder;
    // The holder keeps the device open for the whole first press, so the window's own open fails.
    ASSERT_EQ(holder.OpenPort(device(), "115200"), 0);
    auto window = openOnSimulator(imageBytes(64));
    window->btnITload->click();
    ASSERT_TRUE(waitForEnd(*window));
    QTest::qWait(10);
    ASSERT_EQ(messages.errors().size(), 1u) << messages.transcript();
    const std::string error = messages.errors()[0];
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the given text.
    EXPECT_EQ(error.rfind("Could not open Com port.", 0), 0u) << error;
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    EXPECT_EQ(window->lblprocess->text(), "Could not open Com port.");
    EXPECT_TRUE(window->btnITload->isEnabled());
    EXPECT_TRUE(window->cmbCOM->isEnabled());
    // The failed open sent nothing, and the port box and button stay enabled for another try.
    EXPECT_TRUE(commandsOf(*simulator).empty());

    // Once the other program lets go, the next press goes through.
    holder.ClosePort();
    messages.shown.clear();
    window->btnITload->click();
    ASSERT_TRUE(waitForEnd(*window));
    EXPECT_EQ(window->lblprocess->text(), "Upload Completed");
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(UploaderTest, UploadsByteForByteThenCancelsHalfWayInTheSameOpening)
{
    PtyTerminalSimulator::Options options;
    // A 2 ms reply delay stretches the upload over enough heartbeats and leaves time to press
    // Cancel half-way.
    options.replyDelayMs = 2;
    ASSERT_NO_FATAL_FAILURE(startSimulator(options));
    // 16,000 bytes are exactly 250 blocks of 64.
    const std::string image = imageBytes(16000);
    auto window = openOnSimulator(image);

    // The window's own thread keeps running while the upload goes on.
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(20);
    std::vector<int> progress;
    // Records every bar value so the test can check that the bar passed through 50% and did not
    // jump straight to the end.
    QObject::connect(window->PrgBarProcess, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });

    QElapsedTimer clock;
    clock.start();
    window->btnITload->click();
    EXPECT_TRUE(window->uploading());
    EXPECT_FALSE(window->btnITload->isEnabled());
    EXPECT_TRUE(window->btnCancel->isEnabled());
    EXPECT_FALSE(window->cmbCOM->isEnabled());
    // A second press while uploading starts nothing.
    window->btnITloadClick();
    ASSERT_TRUE(waitForEnd(*window));
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(window->lblprocess->text(), "Upload Completed");
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    EXPECT_TRUE(window->btnITload->isEnabled());
    EXPECT_FALSE(window->btnCancel->isEnabled());
    EXPECT_TRUE(window->lblSent->text().endsWith("16,000 of 16,000 bytes")) << window->lblSent->text().toStdString();
    // Half the heartbeats at least (a loaded machine drops some): the window
    // never stood still, as it would if the upload ran on its thread.
    EXPECT_GT(ticks, int(ms / 20 / 2)) << ms << " ms";
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());

    const Bytes received = simulator->withTerminal([](SimulatedTerminal& t) { return t.receivedImage(); });
    // Only the first 16,000 bytes are compared, since the simulator may hold more than the image.
    ASSERT_GE(received.size(), image.size());
    EXPECT_EQ(std::string(received.begin(), received.begin() + std::ptrdiff_t(image.size())), image);
    const auto sent = commandsOf(*simulator);
    // The payload code 0x7B is recorded 250 times, once per 64-byte block of the 16,000-byte
    // image; the upload's last request carries 0x06.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x7B), 250);
    EXPECT_EQ(sent.back(), 0x06);
    EXPECT_TRUE(released(device()));

    // Second upload: Cancel half-way through the burning.
    const std::size_t before = sent.size();
    window->btnITload->click();
    // Cancel is pressed once at least 8,000 bytes, 125 blocks, are counted, which puts the second
    // run's block count between 120 and 250.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->bytesSent() >= image.size() / 2; }, 30000));
    window->btnCancel->click();
    // Cancel disables itself at once, so a second press cannot be sent while the upload winds
    // down.
    EXPECT_FALSE(window->btnCancel->isEnabled());
    ASSERT_TRUE(waitForEnd(*window));
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    const auto all = commandsOf(*simulator);
    const std::vector<std::uint8_t> second(all.begin() + std::ptrdiff_t(before), all.end());
    const auto blocks = std::count(second.begin(), second.end(), 0x7B);
    EXPECT_GE(blocks, 120);
    EXPECT_LT(blocks, 250);
    // The end says where it stopped; bar and count show what was written.
    EXPECT_EQ(window->lblprocess->text().toStdString(),
              "Upload cancelled at block " + std::to_string(blocks + 1)
                  + " of 250: the terminal's program was erased and is incomplete. Upload again.");
    EXPECT_EQ(window->PrgBarProcess->value(), int(blocks * 100 / 250));
    EXPECT_TRUE(window->lblSent->text().endsWith(QLocale(QLocale::English).toString(qlonglong(blocks * 64))
                                                 + " of 16,000 bytes"))
        << window->lblSent->text().toStdString();
    ASSERT_GE(second.size(), 2u);
    // A cancelled upload still ends with code 0x06, preceded by 0x09; the first run above had no
    // 0x09 at its end.
    EXPECT_EQ(second[second.size() - 2], 0x09);
    EXPECT_EQ(second.back(), 0x06);
    EXPECT_TRUE(released(device()));
    EXPECT_TRUE(window->btnITload->isEnabled());
}

TEST_F(UploaderTest, EscDuringAnUploadClosesOnceItHasEnded)
{
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    auto window = openOnSimulator(imageBytes(640));
    window->btnITload->click();
    ASSERT_TRUE(window->uploading());
    // Both Esc and close() are ignored while uploading: the window stays visible and only hides
    // itself once the upload has ended.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    window->close();
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(waitForEnd(*window));
    EXPECT_FALSE(window->isVisible());
    // The upload ran to its usual last request instead of being cut off by the close.
    EXPECT_EQ(commandsOf(*simulator).back(), 0x06);
    EXPECT_TRUE(released(device()));

    // Without an upload Esc closes at once, whichever control has the focus.
    auto idle = openOnSimulator(imageBytes(64));
    idle->spnAdres->setFocus();
    // The key goes to the spin box, not the window, to show that Esc closes from any focused
    // control.
    QTest::keyClick(idle->spnAdres, Qt::Key_Escape);
    EXPECT_FALSE(idle->isVisible());
}

// A terminal that never answers, one that goes quiet half-way, one that
// refuses a block and a line unplugged in the middle all end with the flash
// message and then say at which block the upload failed, with the bar and the
// count at what was written; the port is let go and the window takes the
// next upload.
TEST_F(UploaderTest, FailuresOnTheLineEndCleanly)
{
    // silent makes the terminal never answer, silentFromBlock and rejectBlock name the block at
    // which it stops answering or refuses, and unplug stops the simulator during the burn.
    struct Case {
        const char* what;
        bool silent;
        std::size_t silentFromBlock;
        std::size_t rejectBlock;
        bool unplug;
        std::size_t failedBlock; // 0: wherever the line was unplugged
    };
    const Case cases[] = {
        {"terminal never answers", true, 0, 0, false, 1},
        {"terminal stops answering", false, 3, 0, false, 3},
        {"a block is refused", false, 0, 3, false, 3},
        {"the line is unplugged", false, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtyTerminalSimulator::Options options;
        options.terminal.silent = c.silent;
        options.terminal.silentFromBlock = c.silentFromBlock;
        options.terminal.rejectBlock = c.rejectBlock;
        options.replyDelayMs = 2;
        ASSERT_NO_FATAL_FAILURE(startSimulator(options));
        messages.shown.clear();
        // 200 blocks of 64 bytes, long enough for the unplug case to wait for 40 blocks before
        // stopping the simulator.
        auto window = openOnSimulator(imageBytes(64 * 200));
        window->btnITload->click();
        if (c.unplug) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->bytesSent() >= 64 * 40; }, 30000));
            // Stopping the simulator cuts the line under the running upload, so the failing block
            // depends on timing and is read back from bytesSent.
            simulator->stop();
        }
        ASSERT_TRUE(waitForEnd(*window)) << "the upload did not end";
        QTest::qWait(10);
        EXPECT_EQ(messages.errors(), std::vector<std::string>{"Could not write to Flash."}) << messages.transcript();
        const std::string status = window->lblprocess->text().toStdString();
        // For an unplug, e.g. 2,560 bytes sent are 40 full blocks, so block 41 failed, the bar
        // shows 40 × 100 / 200 = 20 and the count stays 2,560.
        const std::size_t failed = c.failedBlock != 0 ? c.failedBlock : window->bytesSent() / 64 + 1;
        EXPECT_EQ(status, "Upload failed at block " + std::to_string(failed)
                              + " of 200: the terminal's program was erased and is incomplete. Upload again.");
        EXPECT_EQ(window->PrgBarProcess->value(), int((failed - 1) * 100 / 200));
        EXPECT_EQ(window->bytesSent(), (failed - 1) * 64);
        QApplication::processEvents();
        EXPECT_TRUE(ClippedCaptions(window.get()).empty()) << ::testing::PrintToString(ClippedCaptions(window.get()));
        EXPECT_TRUE(window->btnITload->isEnabled());
        if (!c.unplug) {
            // Skipped for the unplug case, whose device was stopped by the test.
            EXPECT_TRUE(released(device()));
        }
    }
}

TEST_F(UploaderTest, TheMainWindowCompilesThenOpensTheUploader)
{
    ScriptedFileDialogs dialogs;
    ProjectState project;
    TMainForm main(project, messages, dialogs, QString::fromStdString(dir.path("recent.ini")));
    openSampleCopy(main);
    // Removing the image first means finding it inside the uploader proves that the compile ran
    // before the uploader opened.
    std::remove(dir.path("stock.ITF").c_str());

    std::string imageSeen;
    bool imageWritten = false;
    // The callback runs while the uploader is modal. trigger() below returns only after Esc closes
    // it, so the checks after it see what the callback stored.
    onNextModal([&](QWidget* modal) {
        auto* window = uploaderOrClose(modal);
        if (!window)
            return;
        imageSeen = window->imageFileName();
        imageWritten = QFileInfo::exists(QString::fromStdString(imageSeen));
        QTest::keyClick(window, Qt::Key_Escape);
    });
    main.aQVTYukle->trigger();
    EXPECT_EQ(imageSeen, dir.path("stock.ITF"));
    EXPECT_TRUE(imageWritten) << "the compile comes first";
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

// The virtual terminal heads the list whether or not the system has serial
// ports, but an upload goes to it only when the user picks it: the first
// serial port is chosen as before, and with none the box stays empty and
// says so until the user picks the virtual terminal.
TEST_F(UploaderTest, TheVirtualTerminalIsOfferedFirstAndTakenOnlyWhenChosen)
{
    // kVirtualTerminalPort is a string view, so data() is passed to fromLatin1 to build the item
    // text.
    const QString virtualTerminal = QString::fromLatin1(kVirtualTerminalPort.data());
    struct Case {
        const char* what;
        std::vector<SerialPortEntry> ports;
        const char* chosen;
        const char* status;
    };
    const Case cases[] = {
        {"no serial port", {}, "", "No serial port found."},
        {"two serial ports", {{"ttyUSB0", "/dev/ttyUSB0", ""}, {"ttyS0", "/dev/ttyS0", ""}}, "ttyS0", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = open(c.ports);
        // One entry more than the system lists: the virtual terminal at index 0.
        ASSERT_EQ(window->cmbCOM->count(), int(c.ports.size()) + 1);
        EXPECT_EQ(window->cmbCOM->itemText(0), virtualTerminal);
        EXPECT_EQ(window->cmbCOM->currentText(), c.chosen);
        EXPECT_EQ(window->lblprocess->text(), c.status);
        // Refresh keeps it first, and keeps it chosen once chosen.
        window->cmbCOM->setCurrentIndex(0);
        EXPECT_TRUE(window->btnITload->isEnabled());
        EXPECT_EQ(window->lblprocess->text(), "...");
        // Refresh rebuilds the list but keeps the virtual terminal both first and selected.
        window->btnRefresh->click();
        EXPECT_EQ(window->cmbCOM->itemText(0), virtualTerminal);
        EXPECT_EQ(window->cmbCOM->currentText(), virtualTerminal);
    }
}

class VirtualUploadTest : public UploaderTest {
protected:
    // The sample project compiled to dir/stock.ITF, as Upload compiles it.
    void SetUp() override
    {
        ProjectState project;
        // The sample project is loaded and compiled as Upload would, with the image written to
        // dir/stock.ITF, the name the uploader derives from dir/stock.zmk.
        ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
        CompileSettings settings = CompileSettings::ForProject(project);
        settings.imagePath = dir.path("stock.ITF");
        const CompileResult compiled = CompileProject(project, settings, messages);
        ASSERT_EQ(compiled.outcome, CompileOutcome::ImageWritten) << compiled.reason;
        // The compiled bytes are kept for comparing with what the virtual terminal burns.
        image = compiled.image;
        messages.shown.clear();
    }

    // An uploader on the sample's image whose burned images are collected.
    std::unique_ptr<TFQVTYukle> openVirtual(std::vector<SerialPortEntry> ports = {})
    {
        portList = std::move(ports);
        auto window = std::make_unique<TFQVTYukle>(
            dir.path("stock.zmk"), messages, settingsFile(), [this] { return portList; },
            [this](std::vector<std::uint8_t> burnedImage, TFQVTYukle& uploader) {
                burned.push_back(std::move(burnedImage));
                EXPECT_TRUE(uploader.isVisible()) << "the trial opens while the uploader is still there";
            });
        window->show();
        // Choosing the virtual terminal by its text works because the lister returns no port that
        // could shadow it.
        window->cmbCOM->setCurrentText(QString::fromLatin1(kVirtualTerminalPort.data()));
        window->chkFast->setChecked(true);
        return window;
    }

    std::vector<std::uint8_t> image;
    std::vector<std::vector<std::uint8_t>> burned;
};

TEST_F(VirtualUploadTest, TheTrialOpensOnTheImageTheVirtualTerminalBurned)
{
    {
        auto window = openVirtual();
        // The simulated terminal answers at the address chosen.
        window->spnAdres->setValue(42);
        window->btnITload->click();
        EXPECT_TRUE(window->uploading());
        EXPECT_FALSE(window->btnITload->isEnabled());
        ASSERT_TRUE(waitForEnd(*window));
        EXPECT_EQ(window->lblprocess->text(), "Upload Completed");
        EXPECT_EQ(window->PrgBarProcess->value(), 100);
        const QString size = QLocale(QLocale::English).toString(qulonglong(image.size()));
        EXPECT_TRUE(window->lblSent->text().endsWith(size + " of " + size + " bytes"))
            << window->lblSent->text().toStdString();
        EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
        ASSERT_EQ(burned.size(), 1u);
        // The last block's padding runs on past the image; its own end says
        // where it stops, and what the trial run loads is the compiled image.
        ASSERT_GE(burned[0].size(), image.size());
        // The burned copy ends within one flash block past the image, since the last block is
        // padded. LoadTerminalImage must still recover exactly the compiled bytes from it.
        EXPECT_LT(burned[0].size(), image.size() + kFlashBlockSize);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), burned[0].begin()));
        const ImageLoad load = LoadTerminalImage(burned[0]);
        ASSERT_TRUE(load.image) << load.reason;
        EXPECT_EQ(load.image->bytes, image);
    }

    // Remembered like any port, and taken without the check a typed device
    // path gets; a second upload in the same opening goes through again.
    auto again = open({{"ttyS0", "/dev/ttyS0", ""}}, dir.path("stock.zmk"));
    EXPECT_EQ(again->cmbCOM->currentText().toStdString(), std::string(kVirtualTerminalPort));
    auto window = openVirtual();
    window->btnITload->click();
    ASSERT_TRUE(waitForEnd(*window));
    EXPECT_EQ(window->lblprocess->text(), "Upload Completed");
    EXPECT_EQ(burned.size(), 2u);
}

// An upload to the virtual terminal that does not go through opens no trial.
TEST_F(VirtualUploadTest, AFailedOrCancelledUploadOpensNoTrial)
{
    {
        SCOPED_TRACE("the image is missing");
        // With the image file gone, the failure comes before any erase, so the status says the
        // terminal keeps its program.
        std::remove(dir.path("stock.ITF").c_str());
        auto window = openVirtual();
        window->btnITload->click();
        ASSERT_TRUE(waitForEnd(*window));
        QTest::qWait(10);
        EXPECT_EQ(messages.errors().size(), 1u) << messages.transcript();
        EXPECT_EQ(window->lblprocess->text().toStdString(),
                  "Upload failed: the image file could not be read. Nothing was erased; the terminal keeps its "
                  "program.");
    }
    {
        SCOPED_TRACE("cancelled during the erase");
        // The image is rewritten from the kept compiled bytes so only the cancel differs from the
        // passing case.
        writeFile(dir.path("stock.ITF"), std::string(image.begin(), image.end()));
        auto window = openVirtual();
        window->btnITload->click();
        // Cancel right after the click stops the upload before any block is done, hence block 1 in
        // the status.
        window->btnCancel->click();
        ASSERT_TRUE(waitForEnd(*window));
        EXPECT_EQ(window->lblprocess->text().toStdString().rfind("Upload cancelled at block 1 of ", 0), 0u)
            << window->lblprocess->text().toStdString();
    }
    // Neither the failed nor the cancelled upload called the burned-image callback.
    EXPECT_TRUE(burned.empty());
}

// Upload in the main window, to the virtual terminal: the trial window opens
// on the burned image beside the modal uploader, usable while that is open,
// and stays when it closes.
TEST_F(VirtualUploadTest, TheMainWindowsUploadOpensItsTrialWindow)
{
    ScriptedFileDialogs dialogs;
    ProjectState project;
    TMainForm main(project, messages, dialogs, QString::fromStdString(dir.path("recent.ini")));
    openSampleCopy(main);

    QPointer<TrialRunWindow> trial;
    bool besideUploader = false;
    onNextModal([&](QWidget* modal) {
        auto* window = uploaderOrClose(modal);
        if (!window)
            return;
        window->cmbCOM->setCurrentText(QString::fromLatin1(kVirtualTerminalPort.data()));
        window->chkFast->setChecked(true);
        window->btnITload->click();
        // Runs inside the modal callback, where ASSERT cannot end the test, so a timeout is
        // recorded with ADD_FAILURE and the uploader is still closed.
        if (!waitForEnd(*window))
            ADD_FAILURE() << "the upload did not end";
        trial = main.trialLauncher().window();
        // While the uploader is open, the trial window is its child and visible, so it can be used
        // beside the modal dialog.
        besideUploader = trial && trial->parentWidget() == window && trial->isVisible();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    main.aQVTYukle->trigger();
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    ASSERT_TRUE(trial) << "no trial window opened";
    EXPECT_TRUE(besideUploader);
    // After the uploader closes, the trial window belongs to the main window and stays visible.
    EXPECT_EQ(trial->parentWidget(), &main);
    EXPECT_TRUE(trial->isVisible());
    ASSERT_NE(trial->session(), nullptr);
    EXPECT_EQ(trial->session()->refusal(), "");
    EXPECT_EQ(trial->session()->terminal().image().bytes, image);
    // The trial session holds the burned image and also the project, whose names and pictures come
    // along with it.
    EXPECT_TRUE(trial->session()->program().project.has_value()) << "names and pictures come with it";
}

// Not a check: the time of a full-size upload through the window, for
// comparison with 'qvt upload' to the same 'qvt simulate'. Runs only when
// QVT_TIMING_PORT names the simulator's device; QVT_TIMING_IMAGE may name the
// image to send (a made-up one of the largest size otherwise).
TEST_F(UploaderTest, TimingOfAFullImage)
{
    const QByteArray port = qgetenv("QVT_TIMING_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "set QVT_TIMING_PORT to a 'qvt simulate' device";
    const QByteArray imagePath = qgetenv("QVT_TIMING_IMAGE");
    // Without QVT_TIMING_IMAGE, a made-up image of kMaxImageSize bytes is sent.
    writeFile(dir.path("big.ITF"), imagePath.isEmpty() ? imageBytes(kMaxImageSize) : readFile(imagePath.toStdString()));
    auto window = open({{port.toStdString(), port.toStdString(), ""}}, dir.path("big.zmk"));
    // Fast mode is used only when QVT_TIMING_FAST is set at all, whatever its value.
    window->chkFast->setChecked(qEnvironmentVariableIsSet("QVT_TIMING_FAST"));
    QElapsedTimer clock;
    clock.start();
    window->btnITload->click();
    // Allows up to ten minutes, since a full image at a slow speed can far exceed the fixture's
    // 30-second default.
    ASSERT_TRUE(waitForEnd(*window, 600000));
    std::printf("window upload: %.2f s, %s\n", double(clock.elapsed()) / 1000,
                window->lblSent->text().toLocal8Bit().constData());
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

} // namespace
