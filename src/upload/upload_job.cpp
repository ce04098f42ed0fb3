/*
 * Turns the user's upload settings into one run on a port. runUploadJob checks the port name,
 * speed and address, stores the address and speed in the shared UploadState, opens the port, and
 * runs UploadImage through an UploadProtocol, closing the port on every way out.
 * openFailureMessage turns the failure the port reports into the text the user sees.
 */
#include "upload/upload_job.h"

#include "upload/upload_protocol.h"

namespace qvt {

std::string openFailureMessage(const PortOpenFailure& failure)
{
    using R = PortOpenFailure::Reason;
    std::string text(kPortOpenError);
    switch (failure.reason) {
    case R::NoPermission: {
        // When no group is reported, the message names dialout.
        const std::string group = failure.group.empty() ? "dialout" : failure.group;
        text += "\n\nYou are not allowed to use " + failure.device + ". Add your user to the group \"" + group
                + "\" (sudo usermod -aG " + group + " $USER), then log out and back in.";
        break;
    }
    case R::InUse: text += "\n\n" + failure.device + " is in use by another program."; break;
    case R::NotFound: text += "\n\nThere is no serial port " + failure.device + "."; break;
    case R::BadSpeed: text += "\n\nThe port does not accept that speed."; break;
    case R::None:
    case R::Other:
        // An unknown cause adds the system's own text when there is any; otherwise only the
        // heading is shown.
        if (!failure.systemText.empty())
            text += "\n\n" + failure.systemText;
        break;
    }
    return text;
}

UploadJobResult runUploadJob(const UploadSettings& settings, const std::string& imagePath, UploadState& state,
                             Port& port, Messages& messages, const UploadHooks& hooks, Clock& waitClock,
                             Clock& pauseClock)
{
    UploadJobResult result;
    const auto speedIndex = speedIndexOf(settings.speedText);
    // The checks run in this order, and each failure returns with started false and openCode 0
    // before the state or the port is touched.
    if (settings.portName.empty()) {
        messages.ShowError(std::string(kPortOpenError) + "\n\nNo serial port is selected.");
        return result;
    }
    if (!speedIndex) {
        messages.ShowError(std::string(kPortOpenError)
                           + "\n\nChoose one of the speeds 9600, 19200, 38400, 57600 "
                             "and 115200.");
        return result;
    }
    if (settings.address < 1 || settings.address > 255) {
        messages.ShowError("The terminal address must lie between 1 and 255.");
        return result;
    }
    // Stored before the port is opened, so the state keeps these values even when the open then
    // fails.
    state.TerminalAddress = settings.address;
    state.SpeedIndex = *speedIndex;

    result.openCode = port.OpenPort(settings.portName, settings.speedText);
    if (result.openCode != 0) {
        messages.ShowError(openFailureMessage(port.openFailure()));
        return result;
    }

    // Its destructor closes the port when this function returns or when UploadImage throws.
    struct CloseOnExit {
        Port& port;
        ~CloseOnExit() { port.ClosePort(); }
    } closer{port};

    UploadProtocol protocol(port, waitClock, state);
    protocol.setFastMode(settings.fast);
    // Set before the sequence runs, because from here on the terminal may already have been sent
    // something.
    result.started = true;
    result.outcome =
        UploadImage(protocol, imagePath, kImageDisplayName, kImageFlashAddress, hooks, pauseClock, messages);
    return result;
}

} // namespace qvt
