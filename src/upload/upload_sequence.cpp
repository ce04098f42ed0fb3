/*
 * Runs one whole image upload on an already open UploadProtocol. The image file is read, the pages
 * it needs are erased and it is written in 64-byte blocks; after that the terminal is reset and
 * sent the closing command, whatever happened before. The hooks show status and progress, let the
 * window process its messages and ask whether to cancel. UploadOutcome records how far the writes
 * got, and UploadEndSummary turns an incomplete upload into one status line.
 */
#include "upload/upload_sequence.h"

#include <QFile>

#include <algorithm>

namespace qvt {

namespace {

// Reads the image; on failure tells the user and says why in `outcome`.
bool readImage(const std::string& path, Bytes& image, UploadOutcome& outcome, Messages& messages)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.result = UploadOutcome::Result::ImageNotOpened;
        messages.ShowError("Could not open the image file " + path + ": "
                           + file.errorString().toLocal8Bit().toStdString());
        return false;
    }
    // One byte more than an image can hold tells a longer file apart.
    image.resize(kMaxImageSize + 1);
    // Reads at most kMaxImageSize + 1 bytes, so a file of 122880 bytes passes and one of 122881 is
    // too large.
    const qint64 count = file.read(reinterpret_cast<char*>(image.data()), qint64(image.size()));
    if (count < 0) {
        outcome.result = UploadOutcome::Result::ImageReadError;
        messages.ShowError(file.errorString().toLocal8Bit().toStdString());
        return false;
    }
    if (std::size_t(count) > kMaxImageSize) {
        outcome.result = UploadOutcome::Result::ImageTooLarge;
        messages.ShowError("The file " + path + " is larger than " + std::to_string(kMaxImageSize)
                           + " bytes and is not an image.");
        return false;
    }
    // Shrinks to what was actually read; an empty file gives an empty image.
    image.resize(std::size_t(count));
    return true;
}

} // namespace

std::string UploadEndSummary(const UploadOutcome& outcome)
{
    if (outcome.ok())
        return {};
    // These failures happen before the erase, so the terminal has not been touched.
    if (outcome.result == UploadOutcome::Result::ImageNotOpened
        || outcome.result == UploadOutcome::Result::ImageReadError
        || outcome.result == UploadOutcome::Result::ImageTooLarge)
        return "Upload failed: the image file could not be read. Nothing was erased; the terminal keeps its program.";
    // Blocks are counted from 1, as a user counts them; the one named is the
    // first that did not reach the flash.
    const std::string where =
        " at block " + std::to_string(outcome.blocksAccepted + 1) + " of " + std::to_string(outcome.blockCount);
    return std::string(outcome.cancelled ? "Upload cancelled" : "Upload failed") + where
           + ": the terminal's program was erased and is incomplete. Upload again.";
}

UploadOutcome UploadImage(UploadProtocol& protocol, const std::string& imagePath, std::string_view displayName,
                          std::uint32_t startAddress, const UploadHooks& hooks, Clock& pauseClock, Messages& messages)
{
    const auto status = [&](std::string_view text) {
        if (hooks.setStatus)
            hooks.setStatus(text);
    };
    const auto progress = [&](double value) {
        if (hooks.setProgress)
            hooks.setProgress(value);
    };
    const auto pump = [&] {
        if (hooks.processMessages)
            hooks.processMessages();
    };
    const auto cancelled = [&] { return hooks.cancelRequested && hooks.cancelRequested(); };
    const auto pause = [&](int stepMs, bool mayCancel) {
        for (int i = 0; i <= 100; ++i) {
            if (mayCancel && cancelled())
                return;
            pump();
            pauseClock.sleepMs(stepMs);
            progress(i);
        }
    };

    // Cut to one byte; runUploadJob lets only 1 to 255 through.
    const auto address = std::uint8_t(protocol.state().TerminalAddress);
    const std::string name(displayName);
    UploadOutcome outcome;
    Bytes image;
    if (readImage(imagePath, image, outcome, messages)) {
        outcome.imageSize = image.size();
        status(name + " is being deleted");
        // The end page is inclusive. Start 0x4500 is page 138 and a 1000-byte image adds 7 pages,
        // so pages 138 to 145 are erased, 1024 bytes. The erase reply is not checked.
        const std::uint32_t firstPage = startAddress / kFlashPageSize;
        protocol.EraseFlashPages(address, std::uint16_t(firstPage),
                                 std::uint16_t(firstPage + image.size() / kFlashPageSize));
        // About two seconds: 101 steps of 20 ms while the bar runs from 0 to 100. A cancel ends it
        // early, and the check before the first block then stops the writes.
        pause(20, true);

        status(name + " is being burned to flash");
        // Rounds up, so 1000 bytes give 16 blocks, the last padded with 24 zero bytes.
        outcome.blockCount = (image.size() + kFlashBlockSize - 1) / kFlashBlockSize;
        // Every block goes out with 64 bytes; past the image's end they are zero.
        image.resize(outcome.blockCount * kFlashBlockSize, 0);
        for (std::size_t k = 0; k < outcome.blockCount; ++k) {
            // A cancel leaves blocksAccepted at the number of blocks already written.
            if (cancelled()) {
                outcome.cancelled = true;
                break;
            }
            const auto block = std::span(image).subspan(k * kFlashBlockSize, kFlashBlockSize);
            const std::uint8_t code =
                protocol.WriteFlashBlock(address, startAddress + std::uint32_t(k * kFlashBlockSize), block);
            // The first rejected block stops the writes, and the blocks after it are never sent.
            if (code != reply::Ok) {
                outcome.result = UploadOutcome::Result::BlockRejected;
                outcome.rejectCode = code;
                messages.ShowError(kFlashWriteError);
                break;
            }
            ++outcome.blocksAccepted;
            progress(double(k + 1) / double(outcome.blockCount) * 100.0);
            pump();
        }
    }

    // Also reached when the image could not be read, so the reset and the closing command go out
    // even then.
    status(kResettingStatus);
    protocol.SendReset(address);
    // About three seconds, and this pause cannot be cancelled.
    pause(30, false);
    status(kUploadCompleted);
    protocol.SendCommand06(address);
    if (!outcome.ok()) {
        // The reset pause ran the bar to its end; it goes back to what the
        // flash really holds.
        progress(outcome.blockCount == 0 ? 0.0 : double(outcome.blocksAccepted) / double(outcome.blockCount) * 100.0);
        status(UploadEndSummary(outcome));
    }
    return outcome;
}

} // namespace qvt
