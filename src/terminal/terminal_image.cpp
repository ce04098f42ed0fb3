/*
 * Checks an image file's bytes and turns them into a TerminalImage whose block offsets are known
 * to lie inside the image. LoadTerminalImage runs its checks in a fixed order: the file's size,
 * the end offset against the code and the file, the checksum, then the screen blocks and the
 * Offline code. The first check that fails fills the reason and leaves the image empty. The
 * per-mode accessors choose between the Online offsets, which are fixed by the layout, and the
 * Offline offsets read from the header.
 */
#include "terminal/terminal_image.h"

#include "compiler/image_layout.h"
#include "compiler/screen_encoding.h"

namespace qvt {

namespace {

// The smallest file that can pass is one whose end equals the Online code offset, followed by the
// trailer.
constexpr int kMinimumSize = image::kOnlineCode + image::kTrailerSize;

int Read16(std::span<const std::uint8_t> b, int at)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234. Read24 adds the third byte as the high byte, so
    // a following 0x56 gives 0x561234.
    return b[size_t(at)] | b[size_t(at) + 1] << 8;
}

int Read24(std::span<const std::uint8_t> b, int at)
{
    return Read16(b, at) | b[size_t(at) + 2] << 16;
}

std::string Hex4(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    // Digits are filled in from the right and only the low 16 bits are shown: 0x1A2 becomes
    // "0x01A2".
    std::string text = "0x0000";
    for (int i = 0; i < 4; ++i)
        text[size_t(5 - i)] = digits[(value >> (4 * i)) & 0xF];
    return text;
}

} // namespace

int TerminalImage::codeBegin(TerminalMode mode) const
{
    return mode == TerminalMode::Online ? image::kOnlineCode : offlineCode;
}

int TerminalImage::codeEnd(TerminalMode mode) const
{
    if (mode == TerminalMode::Offline)
        return offlineScreens;
    // Online code runs up to the Offline code when there is Offline code. Otherwise it runs up to
    // the Offline screens offset, because offlineCode was not checked in that case.
    return hasOffline ? offlineCode : offlineScreens;
}

int TerminalImage::jumpTable(TerminalMode mode) const
{
    return mode == TerminalMode::Online ? image::kOnlineJumpTable : image::kOfflineJumpTable;
}

int TerminalImage::timerTicks(TerminalMode mode) const
{
    return word(mode == TerminalMode::Online ? image::kOnlineTimerTicks : image::kOfflineTimerTicks);
}

int TerminalImage::timerBase(TerminalMode mode) const
{
    return word(mode == TerminalMode::Online ? image::kOnlineTimerBase : image::kOfflineTimerBase);
}

ImageLoad LoadTerminalImage(std::span<const std::uint8_t> file)
{
    ImageLoad load;
    // Moves the reason into load and returns it with image still empty.
    const auto refuse = [&](std::string reason) {
        load.reason = std::move(reason);
        return load;
    };
    // Kept 64-bit so that the sum of end and trailer size compared below cannot overflow.
    const auto size = static_cast<std::int64_t>(file.size());
    if (size < kMinimumSize)
        return refuse("the image is " + std::to_string(size) + " bytes long; an image has at least "
                      + std::to_string(kMinimumSize));
    const int end = Read24(file, image::kEnd);
    if (end < image::kOnlineCode)
        return refuse("the image's end (offset " + std::to_string(end) + ") lies before its code (offset "
                      + std::to_string(image::kOnlineCode) + ")");
    // The trailer follows end, so the file must hold end plus kTrailerSize bytes.
    if (std::int64_t(end) + image::kTrailerSize > size)
        return refuse("the image's end (offset " + std::to_string(end) + ") lies past the file's "
                      + std::to_string(size) + " bytes");
    // Anything past the trailer, such as an uploaded block's padding, is cut off before the
    // checksum and the copy.
    const std::span<const std::uint8_t> bytes = file.first(size_t(end) + image::kTrailerSize);
    const unsigned stored = unsigned(Read16(bytes, image::kChecksum));
    const unsigned computed = ImageChecksum(bytes);
    if (stored != computed)
        return refuse("the checksum does not match: the image says " + Hex4(stored) + ", its bytes sum to "
                      + Hex4(computed));

    TerminalImage out;
    out.end = end;
    // Only the exact kHoldsCode byte counts as a program being present.
    out.hasOnline = bytes[image::kOnlineFlag] == kHoldsCode;
    out.hasOffline = bytes[image::kOfflineFlag] == kHoldsCode;
    out.offlineCode = Read16(bytes, image::kOfflineCodeOffset);
    out.offlineScreens = Read16(bytes, image::kOfflineScreensOffset);
    out.offlineScreenCount = bytes[image::kOfflineScreenCount];
    out.onlineScreens = Read24(bytes, image::kOnlineScreensOffset);
    out.onlineScreenCount = bytes[image::kOnlineScreenCount];
    // A block [from, from + length) must start at or after the Online code and end no later than
    // end.
    const auto inside = [&](int from, int length) { return from >= image::kOnlineCode && from + length <= end; };
    if (!inside(out.offlineScreens, kScreenSize * out.offlineScreenCount))
        return refuse("the Offline screens (offset " + std::to_string(out.offlineScreens) + ", "
                      + std::to_string(out.offlineScreenCount) + " screens) lie outside the image's "
                      + std::to_string(image::kOnlineCode) + ".." + std::to_string(end));
    if (!inside(out.onlineScreens, kScreenSize * out.onlineScreenCount))
        return refuse("the Online screens (offset " + std::to_string(out.onlineScreens) + ", "
                      + std::to_string(out.onlineScreenCount) + " screens) lie outside the image's "
                      + std::to_string(image::kOnlineCode) + ".." + std::to_string(end));
    // Checked only when there is Offline code; when there is none, offlineCode may hold any value,
    // and codeEnd never reads it.
    if (out.hasOffline && !(out.offlineCode >= image::kOnlineCode && out.offlineCode <= out.offlineScreens))
        return refuse("the Offline code (offset " + std::to_string(out.offlineCode)
                      + ") does not lie between the Online code (offset " + std::to_string(image::kOnlineCode)
                      + ") and the Offline screens (offset " + std::to_string(out.offlineScreens) + ")");
    // Only the trimmed bytes are kept. The image goes into the optional only after every check has
    // passed.
    out.bytes.assign(bytes.begin(), bytes.end());
    load.image = std::move(out);
    return load;
}

std::string MissingProgram(const TerminalImage& image, TerminalMode mode)
{
    // An empty string tells the caller that the mode can run.
    if (image.hasProgram(mode))
        return {};
    return mode == TerminalMode::Online ? "the image has no Online program" : "the image has no Offline program";
}

const char* ModeName(TerminalMode mode)
{
    return mode == TerminalMode::Online ? "online" : "offline";
}

} // namespace qvt
