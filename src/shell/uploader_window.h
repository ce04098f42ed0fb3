#pragma once

#include "core/messages.h"
#include "core/project_state.h"
#include "shell/uploader_window_core.h"

#include <QDialog>
#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qvt {

// "IT Uploader": sends the image compiled from the project to a terminal.
// The user picks a port, a speed and the terminal's address and presses
// Upload; the upload runs on a thread of its own while the status line, the
// progress bar, the elapsed time and the bytes sent follow it. Several
// uploads may follow each other; the port is opened and closed around each.
// Esc closes the window, during an upload once the upload has ended.
//
// The port list starts with the virtual terminal, a simulated terminal in
// this process: an upload to it runs the same protocol, and the image it
// burned goes to the trial run. It is never chosen for the user: the first
// serial port is, and with none the box stays empty as before.
class TFQVTYukle : public QDialog {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<SerialPortEntry>()>;
    // Given the image the virtual terminal burned in an upload that went
    // through, while the uploader (which stays open) is still showing.
    using BurnedImageHandler = std::function<void(std::vector<std::uint8_t> image, TFQVTYukle& uploader)>;

    // `fileName` is the name the image was compiled under (the project file,
    // or "noname.itf"); the choices are remembered in `settingsFile` (not at
    // all when it is empty).
    TFQVTYukle(std::string fileName, Messages& messages, QString settingsFile = {},
               PortLister listPorts = listSerialPorts, BurnedImageHandler onBurned = {}, QWidget* parent = nullptr);
    ~TFQVTYukle() override;

    // The image file read at each upload: the file name without its last
    // three characters, followed by "ITF".
    std::string imageFileName() const;
    bool uploading() const { return runner_.isRunning(); }
    // Image bytes the terminal has accepted in the running (or last) upload.
    std::size_t bytesSent() const { return sent_.sent(); }
    // Blocks until a running upload has ended and its end has been shown.
    void WaitForUpload();

    void btnITloadClick();
    void btnCancelClick();
    void RefreshPorts();

    QGroupBox* cxGroupBox1 = nullptr;
    QComboBox* cmbCOM = nullptr;
    QPushButton* btnRefresh = nullptr;
    QComboBox* cmbHiz = nullptr;
    QCheckBox* chkFast = nullptr;
    QGroupBox* cxGroupBox3 = nullptr;
    QSpinBox* spnAdres = nullptr;
    QGroupBox* cxGroupBox2 = nullptr;
    QLabel* lblprocess = nullptr;
    QProgressBar* PrgBarProcess = nullptr;
    QLabel* lblSent = nullptr;
    QPushButton* btnITload = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUploading(bool on);
    // Shows a status; the window grows when the status needs more lines.
    void ShowStatus(const QString& text);
    void FitStatus();
    void PortTextChanged();
    bool IsListed(const QString& port) const;
    static bool DeviceExists(const QString& port);
    void ShowSent();
    void UploadEnded(const UploadRunEnd& end);
    UploaderChoices CurrentChoices() const;

    std::string fileName_;
    Messages& messages_;
    QString settingsFile_;
    PortLister listPorts_;
    BurnedImageHandler onBurned_;
    std::vector<SerialPortEntry> ports_;
    UploadRunner runner_;
    SentBytesCounter sent_;
    QElapsedTimer elapsed_;
    QTimer* ticker_ = nullptr;
    bool closeWhenDone_ = false;
    QString lastStatus_; // the upload's own last status text
};

class TrialLauncher;

// Opens the uploader modally for the image compiled under `fileName` and
// returns when it closes. What the virtual terminal burns opens in the trial
// run of `trial`, with `project` (what the image was compiled from) for its
// names and pictures; the trial window stays open once the uploader closes.
void ShowUploader(const std::string& fileName, Messages& messages, const QString& settingsFile, QWidget* parent,
                  TrialLauncher* trial = nullptr, const ProjectState* project = nullptr);

} // namespace qvt
