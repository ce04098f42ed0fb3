#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvt {

enum class TerminalMode { Online, Offline };

// The parts of a checked image the terminal runs: the bytes up to the image's
// own end (the padding of an uploaded last block is dropped) and the places
// of its blocks, each known to lie inside the bytes.
struct TerminalImage {
    std::vector<std::uint8_t> bytes;
    int end = 0;
    bool hasOnline = false;
    bool hasOffline = false;
    int offlineCode = 0;
    int offlineScreens = 0;
    int offlineScreenCount = 0;
    int onlineScreens = 0;
    int onlineScreenCount = 0;

    bool hasProgram(TerminalMode mode) const { return mode == TerminalMode::Online ? hasOnline : hasOffline; }
    // Where the mode's code starts and ends (exclusive).
    int codeBegin(TerminalMode mode) const;
    int codeEnd(TerminalMode mode) const;
    int jumpTable(TerminalMode mode) const;
    int screens(TerminalMode mode) const { return mode == TerminalMode::Online ? onlineScreens : offlineScreens; }
    int screenCount(TerminalMode mode) const
    {
        return mode == TerminalMode::Online ? onlineScreenCount : offlineScreenCount;
    }
    int timerTicks(TerminalMode mode) const;
    int timerBase(TerminalMode mode) const;

    int word(int at) const { return bytes[size_t(at)] | bytes[size_t(at) + 1] << 8; }
};

struct ImageLoad {
    std::optional<TerminalImage> image;
    std::string reason; // one line, when refused
};

// Checks an image file's bytes before anything runs: long enough, its end
// inside the file, the checksum of offsets 4 to end + 3, every block inside.
ImageLoad LoadTerminalImage(std::span<const std::uint8_t> file);

// "the image has no Online program" (or Offline); empty when it has one.
std::string MissingProgram(const TerminalImage& image, TerminalMode mode);

const char* ModeName(TerminalMode mode); // "online", "offline"

} // namespace qvt
