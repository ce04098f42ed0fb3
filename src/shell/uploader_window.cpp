/*
 * Builds the uploader dialog and hands each upload to an UploadRunner that works on its own
 * thread, following the run through the runner's status, progress and finish callbacks. The saved
 * choices are read at construction, after the port list has been filled, and saved again at each
 * Upload press that passes the checks. While the runner is busy, the choice widgets are disabled,
 * and Esc or closing the window only sets closeWhenDone_, so UploadEnded closes the dialog once
 * the run is over. A 200 ms timer redraws the elapsed time and byte count during a run.
 * ShowUploader runs the dialog modally and passes images burned by the virtual terminal to a
 * TrialLauncher.
 */
#include "shell/uploader_window.h"

#include "core/cp1254.h"
#include "core/image_file_name.h"
#include "shell/trial_launcher.h"
#include "upload/serial_port.h"
#include "upload/virtual_port.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qvt {

namespace {

// Converts between QString and the local 8-bit std::string used for port names, device paths and
// statuses, so texts from either side compare as the box shows them.
QString local(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

std::string local(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace

TFQVTYukle::TFQVTYukle(std::string fileName, Messages& messages, QString settingsFile, PortLister listPorts,
                       BurnedImageHandler onBurned, QWidget* parent)
    : QDialog(parent), fileName_(std::move(fileName)), messages_(messages), settingsFile_(std::move(settingsFile)),
      listPorts_(std::move(listPorts)), onBurned_(std::move(onBurned)), runner_(messages)
{
    setObjectName("TFQVTYukle");
    setWindowTitle(fromCp1254(kUploaderCaption));

    cxGroupBox1 = new QGroupBox(QStringLiteral("Com Port  Settings"), this);
    cxGroupBox1->setObjectName("cxGroupBox1");
    cmbCOM = new QComboBox(cxGroupBox1);
    cmbCOM->setObjectName("cmbCOM");
    // Pseudo-terminals and devices the system does not list as serial ports
    // are typed in.
    cmbCOM->setEditable(true);
    // NoInsert keeps a typed device path out of the item list, so the list always holds only the
    // virtual terminal and the ports RefreshPorts read.
    cmbCOM->setInsertPolicy(QComboBox::NoInsert);
    cmbCOM->setToolTip(QStringLiteral("A serial port, or the path of a device such as /dev/ttyUSB3 or the "
                                      "pseudo-terminal of 'qvt simulate'"));
    // A fixed minimum of 14 characters keeps the box from widening to its longest item.
    cmbCOM->setMinimumContentsLength(14);
    cmbCOM->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), cxGroupBox1);
    btnRefresh->setObjectName("btnRefresh");
    btnRefresh->setToolTip(QStringLiteral("Read the list of serial ports again"));
    cmbHiz = new QComboBox(cxGroupBox1);
    cmbHiz->setObjectName("cmbHiz");
    cmbHiz->setEditable(true);
    cmbHiz->setInsertPolicy(QComboBox::NoInsert);
    // The order of kSpeedTexts gives the item indices, which kDefaultSpeedIndex is used as below.
    for (std::string_view speed : kSpeedTexts)
        cmbHiz->addItem(QString::fromLatin1(speed.data(), qsizetype(speed.size())));
    chkFast = new QCheckBox(QStringLiteral("Fast"), cxGroupBox1);
    chkFast->setObjectName("chkFast");
    chkFast->setToolTip(QStringLiteral("Go on as soon as the terminal has answered, instead of waiting the "
                                       "full reply time of every command"));
    auto* portGrid = new QGridLayout(cxGroupBox1);
    portGrid->addWidget(new QLabel(QStringLiteral("Port"), cxGroupBox1), 0, 0);
    portGrid->addWidget(cmbCOM, 0, 1);
    portGrid->addWidget(btnRefresh, 0, 2);
    portGrid->addWidget(new QLabel(QStringLiteral("Speed"), cxGroupBox1), 1, 0);
    portGrid->addWidget(cmbHiz, 1, 1);
    portGrid->addWidget(chkFast, 1, 2);
    portGrid->setColumnStretch(1, 1);

    cxGroupBox3 = new QGroupBox(QStringLiteral("QVT Address"), this);
    cxGroupBox3->setObjectName("cxGroupBox3");
    spnAdres = new QSpinBox(cxGroupBox3);
    spnAdres->setObjectName("spnAdres");
    // The same 1..255 range that LoadUploaderChoices accepts and the simulated terminal's address
    // is clamped to.
    spnAdres->setRange(1, 255);
    spnAdres->setValue(1);
    auto* addressBox = new QVBoxLayout(cxGroupBox3);
    addressBox->addWidget(spnAdres);
    addressBox->addStretch();

    cxGroupBox2 = new QGroupBox(QStringLiteral("Process"), this);
    cxGroupBox2->setObjectName("cxGroupBox2");
    lblprocess = new QLabel(QStringLiteral("..."), cxGroupBox2);
    lblprocess->setObjectName("lblprocess");
    lblprocess->setWordWrap(true);
    lblprocess->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two lines from the start, so that the window does not jump
    // for the longer statuses.
    lblprocess->setMinimumHeight(2 * lblprocess->fontMetrics().lineSpacing());
    PrgBarProcess = new QProgressBar(cxGroupBox2);
    PrgBarProcess->setObjectName("PrgBarProcess");
    PrgBarProcess->setRange(0, 100);
    PrgBarProcess->setValue(0);
    lblSent = new QLabel(cxGroupBox2);
    lblSent->setObjectName("lblSent");
    btnITload = new QPushButton(QStringLiteral("Upload"), cxGroupBox2);
    btnITload->setObjectName("btnITload");
    btnITload->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), cxGroupBox2);
    btnCancel->setObjectName("btnCancel");
    // Cancel is enabled only by SetUploading(true) and is switched off again by the resetting
    // status, by a press, or by the run's end.
    btnCancel->setEnabled(false);
    btnCancel->setToolTip(QStringLiteral("Stop after the block being written; the terminal is still reset"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSent, 1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnITload);
    auto* processBox = new QVBoxLayout(cxGroupBox2);
    processBox->addWidget(lblprocess);
    processBox->addWidget(PrgBarProcess);
    processBox->addLayout(buttons);

    auto* top = new QHBoxLayout;
    top->addWidget(cxGroupBox1, 1);
    top->addWidget(cxGroupBox3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cxGroupBox2);
    setMinimumWidth(420);

    connect(btnITload, &QPushButton::clicked, this, &TFQVTYukle::btnITloadClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFQVTYukle::btnCancelClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TFQVTYukle::RefreshPorts);
    connect(cmbCOM, &QComboBox::editTextChanged, this, [this] { PortTextChanged(); });

    // The status is shown, kept as lastStatus_ for UploadEnded, and passed to sent_, which uses it
    // to tell when the burning phase begins.
    runner_.onStatus = [this](const QString& text) {
        ShowStatus(text);
        lastStatus_ = text;
        sent_.status(local(text));
        // Once the terminal is being reset there is no block left to stop at.
        if (text == fromCp1254(kResettingStatus))
            btnCancel->setEnabled(false);
    };
    // The value is a percentage; the bar truncates it, e.g. 42.9 shows as 42, while sent_ turns it
    // into bytes only during burning.
    runner_.onProgress = [this](double value) {
        PrgBarProcess->setValue(int(value));
        sent_.progress(value);
    };
    runner_.onFinished = [this](const UploadRunEnd& end) { UploadEnded(end); };
    // Runs only between an accepted Upload press and UploadEnded.
    ticker_ = new QTimer(this);
    ticker_->setInterval(200);
    connect(ticker_, &QTimer::timeout, this, &TFQVTYukle::ShowSent);

    // The last choices, where the ports still have them; a typed device
    // while it is there.
    const UploaderChoices choices = LoadUploaderChoices(settingsFile_);
    // RefreshPorts must run first: findText searches the list it fills, and its own pick of the
    // first serial port is then replaced by the saved port where that is listed or still exists.
    RefreshPorts();
    if (const int at = cmbCOM->findText(choices.port); at >= 0)
        cmbCOM->setCurrentIndex(at);
    else if (DeviceExists(choices.port))
        cmbCOM->setEditText(choices.port);
    // A saved speed that is missing or not in the list falls back to kDefaultSpeedIndex.
    const int speedAt = cmbHiz->findText(choices.speed);
    cmbHiz->setCurrentIndex(speedAt >= 0 ? speedAt : kDefaultSpeedIndex);
    // LoadUploaderChoices only takes a stored address within 1..255 over its default.
    spnAdres->setValue(choices.address);
    chkFast->setChecked(choices.fast);

    btnITload->setFocus();
}

TFQVTYukle::~TFQVTYukle()
{
    // The callbacks capture this and touch the widgets; clearing them first makes any
    // ForwardStatus, ForwardProgress or FinishUpload handled after this point, while runner_ still
    // lives, do nothing.
    runner_.onStatus = nullptr;
    runner_.onProgress = nullptr;
    runner_.onFinished = nullptr;
}

std::string TFQVTYukle::imageFileName() const
{
    return ImageFileNameFor(fileName_);
}

bool TFQVTYukle::DeviceExists(const QString& port)
{
    // Empty text never counts as a device; otherwise the text is turned into a device path by
    // devicePathFor before the file system is asked.
    return !port.isEmpty() && QFileInfo::exists(local(devicePathFor(local(port))));
}

bool TFQVTYukle::IsListed(const QString& port) const
{
    // The virtual terminal never comes from listPorts_, so it is matched by name before ports_ is
    // searched.
    if (IsVirtualTerminalPort(local(port)))
        return true;
    return std::any_of(ports_.begin(), ports_.end(), [&](const SerialPortEntry& p) { return local(p.name) == port; });
}

void TFQVTYukle::ShowStatus(const QString& text)
{
    lblprocess->setText(text);
    FitStatus();
}

void TFQVTYukle::FitStatus()
{
    // A layout gives a window the height of its parts' single lines: a
    // status of more lines than there is room for would be cut off. The
    // window is kept as tall as the status needs at its present width.
    QLayout* top = layout();
    if (!top)
        return;
    // Activating first makes the sizes below reflect the label's new text.
    top->activate();
    // totalHeightForWidth counts the lines the word-wrapped status needs at the current width; the
    // larger of the two heights becomes the minimum.
    setMinimumHeight(std::max(top->totalMinimumSize().height(), top->totalHeightForWidth(width())));
}

void TFQVTYukle::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only a width change alters how many lines the wrapped status takes; a height-only change,
    // such as one caused by FitStatus's own minimum, needs no new fit.
    if (event->oldSize().width() != event->size().width())
        FitStatus();
}

void TFQVTYukle::PortTextChanged()
{
    // During an upload SetUploading decides the Upload button's state.
    if (!uploading())
        btnITload->setEnabled(!cmbCOM->currentText().trimmed().isEmpty());
    // Typing a port clears only the no-port message, leaving any other status in place.
    if (!cmbCOM->currentText().trimmed().isEmpty() && lblprocess->text() == fromCp1254(kNoSerialPort))
        ShowStatus(QStringLiteral("..."));
}

void TFQVTYukle::RefreshPorts()
{
    // The list is left alone during an upload, whose port was taken from it.
    if (uploading())
        return;
    // Kept before clear() so that a chosen or typed port survives the refresh.
    const QString previous = cmbCOM->currentText().trimmed();
    ports_ = listPorts_();
    sortPortsAsText(ports_);
    cmbCOM->clear();
    // The virtual terminal is always item 0, so serial ports start at index 1, which the fallback
    // below relies on.
    cmbCOM->addItem(local(std::string(kVirtualTerminalPort)));
    cmbCOM->setItemData(0,
                        QStringLiteral("A simulated terminal in this program: the whole upload runs to it, then the "
                                       "trial run opens on the image it burned"),
                        Qt::ToolTipRole);
    for (const SerialPortEntry& port : ports_) {
        cmbCOM->addItem(local(port.name));
        QString tip = local(port.location);
        if (!port.description.empty())
            tip += QStringLiteral(" (") + local(port.description) + QLatin1Char(')');
        cmbCOM->setItemData(cmbCOM->count() - 1, tip, Qt::ToolTipRole);
    }
    // The virtual terminal is taken only when the user chose it: otherwise
    // the first serial port, or nothing when there is none.
    if (const int at = previous.isEmpty() ? -1 : cmbCOM->findText(previous); at >= 0)
        cmbCOM->setCurrentIndex(at);
    else if (DeviceExists(previous))
        cmbCOM->setEditText(previous);
    else
        cmbCOM->setCurrentIndex(ports_.empty() ? -1 : 1);
    const bool havePort = !cmbCOM->currentText().trimmed().isEmpty();
    btnITload->setEnabled(havePort);
    if (!havePort)
        ShowStatus(fromCp1254(kNoSerialPort));
    else if (lblprocess->text() == fromCp1254(kNoSerialPort))
        ShowStatus(QStringLiteral("..."));
}

UploaderChoices TFQVTYukle::CurrentChoices() const
{
    UploaderChoices choices;
    choices.port = cmbCOM->currentText().trimmed();
    choices.speed = cmbHiz->currentText().trimmed();
    choices.address = spnAdres->value();
    choices.fast = chkFast->isChecked();
    return choices;
}

void TFQVTYukle::btnITloadClick()
{
    if (uploading())
        return;
    const UploaderChoices choices = CurrentChoices();
    // Refused before anything is opened: no port to take, a typed device
    // that is not there, or a typed speed that is not one of the list.
    const std::string refusal =
        UploadRefusal(local(choices.port), IsListed(choices.port), !ports_.empty(), local(choices.speed));
    if (!refusal.empty()) {
        ShowStatus(local(refusal));
        return;
    }
    // Saved only after the checks, so a refused attempt never replaces the remembered choices.
    SaveUploaderChoices(settingsFile_, choices);

    UploadSettings settings;
    settings.portName = local(choices.port);
    settings.speedText = local(choices.speed);
    settings.address = choices.address;
    settings.fast = choices.fast;
    const std::string image = imageFileName();
    // A size of zero hides the byte count in ShowSent; std::max keeps the value from going below
    // zero before the cast.
    sent_ = SentBytesCounter(std::size_t(std::max<qint64>(0, QFileInfo(local(image)).size())));

    ShowStatus(QStringLiteral("Opening %1...").arg(choices.port));
    PrgBarProcess->setValue(0);
    // The widgets are locked before the thread starts, so no choice can change under a running
    // upload.
    SetUploading(true);
    elapsed_.start();
    ShowSent();
    ticker_->start();
    // start refuses only while the runner still holds the thread of an earlier run.
    if (!runner_.start(settings, image))
        SetUploading(false);
}

void TFQVTYukle::btnCancelClick()
{
    if (!uploading())
        return;
    // Sets the flag the upload thread reads through its cancelRequested hook; the run itself
    // decides where it stops.
    runner_.cancel();
    btnCancel->setEnabled(false);
    ShowStatus(QStringLiteral("Cancelling after the block being written..."));
}

void TFQVTYukle::SetUploading(bool on)
{
    // Upload becomes available again only while a port text remains.
    btnITload->setEnabled(!on && !cmbCOM->currentText().trimmed().isEmpty());
    btnCancel->setEnabled(on);
    for (QWidget* choice :
         {static_cast<QWidget*>(cmbCOM), static_cast<QWidget*>(btnRefresh), static_cast<QWidget*>(cmbHiz),
          static_cast<QWidget*>(chkFast), static_cast<QWidget*>(spnAdres)})
        choice->setEnabled(!on);
}

void TFQVTYukle::ShowSent()
{
    // The English locale gives comma thousand separators whatever the system locale, e.g. 65536
    // shows as 65,536.
    const QLocale english(QLocale::English);
    QString text = FormatElapsed(elapsed_.elapsed());
    if (sent_.imageSize() > 0)
        text += QStringLiteral("   %1 of %2 bytes")
                    .arg(english.toString(qulonglong(sent_.sent())), english.toString(qulonglong(sent_.imageSize())));
    lblSent->setText(text);
}

void TFQVTYukle::UploadEnded(const UploadRunEnd& end)
{
    const UploadJobResult& result = end.job;
    // Stopping the ticker and then drawing once more shows the final elapsed time.
    ticker_->stop();
    ShowSent();
    SetUploading(false);
    // A run that never started shows kPortOpenError instead of its last status.
    if (!result.started) {
        ShowStatus(fromCp1254(kPortOpenError));
    } else {
        // The upload's own last word: "Upload Completed", or what a failed or
        // cancelled upload left on the terminal; not the "Cancelling..." of a
        // press too late to stop anything.
        ShowStatus(lastStatus_);
        // The final count comes from the blocks the terminal accepted, replacing the estimate
        // built from progress.
        sent_.finished(result.outcome);
        ShowSent();
    }
    btnITload->setFocus();
    // Also when Esc asked to close meanwhile: trying the burned image is
    // what the upload was for.
    if (end.burned && result.ok() && onBurned_)
        onBurned_(*end.burned, *this);
    // Checked after the onBurned_ handoff, so a close asked for during the run happens only once
    // the burned image has been passed on.
    if (closeWhenDone_)
        QDialog::reject();
}

void TFQVTYukle::WaitForUpload()
{
    runner_.wait();
    // What the upload's thread handed over last is shown now.
    QCoreApplication::sendPostedEvents(&runner_);
}

void TFQVTYukle::reject()
{
    // Closing waits for a running upload: the terminal is reset and the port
    // closed first.
    if (uploading()) {
        // UploadEnded closes the dialog once the run is over.
        closeWhenDone_ = true;
        return;
    }
    QDialog::reject();
}

void TFQVTYukle::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc goes through reject so it follows the same waiting rule.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFQVTYukle::closeEvent(QCloseEvent* event)
{
    if (uploading()) {
        // The window's close button is deferred in the same way as Esc.
        closeWhenDone_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowUploader(const std::string& fileName, Messages& messages, const QString& settingsFile, QWidget* parent,
                  TrialLauncher* trial, const ProjectState* project)
{
    TFQVTYukle::BurnedImageHandler onBurned;
    if (trial) {
        std::optional<ProjectState> source;
        if (project)
            source = *project;
        // Beside the modal uploader, so that it can be used while that is open.
        onBurned = [trial, source](std::vector<std::uint8_t> image, TFQVTYukle& uploader) {
            trial->TryImage(std::move(image), source, &uploader);
        };
    }
    // The real serial port list is used here; the constructor lets other listers be passed.
    TFQVTYukle window(fileName, messages, settingsFile, listSerialPorts, std::move(onBurned), parent);
    window.exec();
    // Called after exec returns, while the dialog still exists, so the launcher can let go of
    // anything tied to it.
    if (trial)
        trial->OwnerClosing(window);
}

} // namespace qvt
