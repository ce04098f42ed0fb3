/*
 * Holds the widget-free parts of the uploader: the choices kept in an INI group, the checks made
 * before an upload, the count of bytes the terminal accepted, the elapsed-time text and
 * UploadRunner, which runs one upload at a time on a QThread. The worker thread reaches the runner
 * only through queued meta-calls (ForwardStatus, ForwardProgress, ShowForwarded, FinishUpload), so
 * the callbacks and message boxes run on the runner's own thread. The run's result is written to
 * result_ before FinishUpload is queued, and FinishUpload joins the thread before handing that
 * result on. Cancelling is a flag that the job reads through its cancelRequested hook.
 */
#include "shell/uploader_window_core.h"

#include "core/headless_messages.h"
#include "upload/serial_port.h"
#include "upload/virtual_port.h"

#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace qvt {

namespace {

// All four choices are stored as keys under this group.
constexpr const char* kGroup = "Uploader";

// Error boxes raised on the upload's thread are shown on the window's thread;
// the upload goes on meanwhile (it asks no questions).
class ForwardedMessages : public SilentMessages {
public:
    explicit ForwardedMessages(QObject* context) : context_(context) {}

protected:
    void shown(std::string_view message, bool isError) override
    {
        // Queued as a meta-call with its arguments by value; the box opens on
        // the window's thread.
        QMetaObject::invokeMethod(context_, "ShowForwarded", Qt::QueuedConnection,
                                  Q_ARG(QByteArray, QByteArray(message.data(), qsizetype(message.size()))),
                                  Q_ARG(bool, isError));
    }

private:
    // Not owned; it is the runner that created this object on its thread.
    QObject* context_;
};

} // namespace

bool IsVirtualTerminalPort(std::string_view port)
{
    return port == kVirtualTerminalPort;
}

UploaderChoices LoadUploaderChoices(const QString& settingsFile)
{
    UploaderChoices choices;
    if (settingsFile.isEmpty())
        return choices;
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // A missing key keeps the default from UploaderChoices.
    choices.port = settings.value("port", choices.port).toString();
    choices.speed = settings.value("speed", choices.speed).toString();
    bool ok = false;
    // A stored value that is not a number, or one outside 1..255 such as 300, leaves the default
    // address.
    const int address = settings.value("address", choices.address).toInt(&ok);
    if (ok && address >= 1 && address <= 255)
        choices.address = address;
    choices.fast = settings.value("fast", choices.fast).toBool();
    return choices;
}

void SaveUploaderChoices(const QString& settingsFile, const UploaderChoices& choices)
{
    if (settingsFile.isEmpty())
        return;
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue("port", choices.port);
    settings.setValue("speed", choices.speed);
    settings.setValue("address", choices.address);
    settings.setValue("fast", choices.fast);
}

std::string UploadRefusal(std::string_view port, bool listed, bool anyListed, std::string_view speedText)
{
    // An empty port gets kChooseAPort when the system listed any ports, else kNoSerialPort.
    if (port.empty())
        return std::string(anyListed ? kChooseAPort : kNoSerialPort);
    // Only a port that is not in the list is looked for on disk, at the path devicePathFor makes
    // of it.
    if (!listed) {
        const std::string device = devicePathFor(port);
        if (!QFileInfo::exists(QString::fromLocal8Bit(device.data(), qsizetype(device.size()))))
            return "There is no serial port " + device + ".";
    }
    // A speed text that speedIndexOf does not recognise, including an empty one, is refused.
    if (!speedIndexOf(speedText))
        return std::string(kChooseASpeed);
    return {};
}

SentBytesCounter::SentBytesCounter(std::size_t imageSize)
    : imageSize_(std::min(imageSize, kMaxImageSize)), blocks_((imageSize_ + kFlashBlockSize - 1) / kFlashBlockSize)
{}

void SentBytesCounter::status(std::string_view text)
{
    // burning_ is true only while the latest status ends with this phrase; progress reported
    // during other phases adds no bytes.
    burning_ = text.ends_with("is being burned to flash");
}

void SentBytesCounter::progress(double percent)
{
    if (!burning_)
        return;
    // The percentage is turned back into whole blocks, e.g. 50 of 3 blocks rounds 1.5 to 2; the
    // cap to imageSize_ counts a last partial block by its real size.
    const auto accepted = std::size_t(std::llround(percent * double(blocks_) / 100.0));
    sent_ = std::min(imageSize_, accepted * kFlashBlockSize);
}

void SentBytesCounter::finished(const UploadOutcome& outcome)
{
    burning_ = false;
    sent_ = std::min(imageSize_, outcome.blocksAccepted * kFlashBlockSize);
}

QString FormatElapsed(qint64 ms)
{
    // Under ten seconds shows tenths, e.g. 4321 ms gives "0:04.3"; otherwise minutes and two-digit
    // seconds, e.g. 75000 ms gives "1:15".
    const qint64 seconds = ms / 1000;
    if (seconds < 10)
        return QStringLiteral("0:0%1.%2").arg(seconds).arg((ms % 1000) / 100);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

UploadRunner::UploadRunner(Messages& messages, QObject* parent) : QObject(parent), messages_(messages) {}

UploadRunner::~UploadRunner()
{
    // Cancelling before waiting lets a running upload stop early rather than run to its end before
    // the runner is gone.
    cancel();
    wait();
}

void UploadRunner::wait()
{
    if (thread_) {
        thread_->wait();
        // The thread's own end is delivered later; this one is enough.
        delete thread_;
        thread_ = nullptr;
    }
}

void UploadRunner::ShowForwarded(const QByteArray& message, bool isError)
{
    const std::string_view text(message.constData(), size_t(message.size()));
    if (isError)
        messages_.ShowError(text);
    else
        messages_.ShowInfo("Info", text);
}

bool UploadRunner::start(const UploadSettings& settings, const std::string& imagePath)
{
    // thread_ is cleared only by wait(), so one run must be joined before the next can start.
    if (thread_)
        return false;
    // Reset so that a cancel from the previous run does not stop the new one.
    cancel_ = false;
    thread_ = QThread::create([this, settings, imagePath] {
        // Everything that touches the port lives and dies on this thread.
        ForwardedMessages messages(this);
        UploadHooks hooks;
        // Status and progress reach the window's thread as queued meta-calls
        // with their arguments by value.
        hooks.setStatus = [this](std::string_view text) {
            QMetaObject::invokeMethod(this, "ForwardStatus", Qt::QueuedConnection,
                                      Q_ARG(QString, QString::fromLocal8Bit(text.data(), qsizetype(text.size()))));
        };
        hooks.setProgress = [this](double value) {
            QMetaObject::invokeMethod(this, "ForwardProgress", Qt::QueuedConnection, Q_ARG(double, value));
        };
        hooks.cancelRequested = [this] { return cancel_.load(); };
        SteadyClock clock;
        UploadRunEnd end;
        const auto run = [&](Port& port) {
            try {
                end.job = runUploadJob(settings, imagePath, state_, port, messages, hooks, clock, clock);
            } catch (const std::exception& error) {
                messages.ShowError(error.what());
            }
            // The port is closed after the job whether it returned or threw.
            port.ClosePort();
        };
        if (IsVirtualTerminalPort(settings.portName)) {
            // The terminal answers whatever address was chosen, as the one
            // on the end of a cable set to it would.
            SimulatedTerminal::Options options;
            // Clamped so that the address fits the terminal's 8-bit field.
            options.address = std::uint8_t(std::clamp(settings.address, 1, 255));
            SimulatedTerminal terminal(options);
            VirtualTerminalPort port(terminal);
            run(port);
            // The burned image is handed on only from a job that went through.
            if (end.job.ok())
                end.burned = terminal.receivedImage();
        } else {
            SerialPort port;
            run(port);
        }
        // The result is handed over before the call is queued; the queue
        // orders the two.
        result_ = std::move(end);
        QMetaObject::invokeMethod(this, "FinishUpload", Qt::QueuedConnection);
    });
    thread_->start();
    return true;
}

void UploadRunner::ForwardStatus(const QString& text)
{
    if (onStatus)
        onStatus(text);
}

void UploadRunner::ForwardProgress(double value)
{
    if (onProgress)
        onProgress(value);
}

void UploadRunner::FinishUpload()
{
    // Joining here clears thread_ before onFinished runs, so uploading() is already false and a
    // new start is accepted inside the callback.
    wait();
    const UploadRunEnd end = std::move(result_);
    // The moved-from member is reset so that no earlier result is left behind for the next run.
    result_ = {};
    if (onFinished)
        onFinished(end);
}

} // namespace qvt
