#include "runtime/console.h"

#include <cstdint>
#include <cstring>

#include "runtime/float_format.h"
#include "runtime/platform.h"

TextChannel input;
TextChannel output;
TextChannel errorOutput;
std::uint16_t ioError = 0;

namespace {

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

// Stores count bytes, from bytes or else blanks, handing the buffer over whenever it is full
// before a byte is stored: the same transfers as storing them one at a time, in runs.
void Store(TextChannel& channel, const char* bytes, std::size_t count) {
    while (count > 0) {
        if (channel.bufPos == channel.bufSize) channel.transfer(channel);
        // Not std::min, whose references give count a guarded stack slot in sanitizer builds.
        std::size_t room = static_cast<std::size_t>(channel.bufSize - channel.bufPos);
        std::size_t run = count < room ? count : room;
        if (bytes != nullptr) {
            std::memcpy(channel.buffer + channel.bufPos, bytes, run);
            bytes += run;
        } else {
            std::memset(channel.buffer + channel.bufPos, ' ', run);
        }
        channel.bufPos += static_cast<std::int32_t>(run);
        count -= run;
    }
}

// The field rule of every item: blanks up to the width, then the item's bytes, never cut.
void StoreItem(TextChannel& channel, int width, std::string_view bytes) {
    if (width > static_cast<int>(bytes.size()))
        Store(channel, nullptr, static_cast<std::size_t>(width) - bytes.size());
    Store(channel, bytes.data(), bytes.size());
}

}  // namespace

void OpenChannel(TextChannel& channel, Direction direction, PlatformHandle handle) {
    channel.handle = handle;
    channel.direction = direction;
    channel.bufSize = sizeof channel.buffer;
    channel.bufPos = 0;
    channel.bufEnd = 0;
    channel.lineEnd = "\r\n";
    channel.transfer = direction == Direction::Input ? Fill : WriteOut;
    channel.flush = direction == Direction::Input ? nullptr : WriteOut;
    channel.atEnd = false;
}

void WriteText(TextChannel& channel, int width, std::string_view text) {
    if (ioError != 0) return;
    StoreItem(channel, width, text);
}

void WriteField(TextChannel& channel, int width, std::span<const char> field) {
    if (ioError != 0) return;
    StoreItem(channel, width, std::string_view(field.data(), field.size()));
}

void WriteInt(TextChannel& channel, int width, std::int32_t value) {
    if (ioError != 0) return;
    char digits[12];
    char* start = digits + sizeof digits;
    std::int64_t magnitude = value < 0 ? -std::int64_t{value} : value;
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--start = '-';
    StoreItem(channel, width, std::string_view(start, digits + sizeof digits - start));
}

void WriteChar(TextChannel& channel, int width, char ch) {
    if (ioError != 0) return;
    StoreItem(channel, width, std::string_view(&ch, 1));
}

void WriteFloat(TextChannel& channel, double value) {
    if (ioError != 0) return;
    char text[kFloatTextLength];
    FormatFloat(value, text);
    StoreItem(channel, 0, std::string_view(text, sizeof text));
}

void EndWrite(TextChannel& channel) {
    if (channel.flush != nullptr) channel.flush(channel);
}

void EndLine(TextChannel& channel) {
    if (ioError != 0) return;
    StoreItem(channel, 0, channel.lineEnd);
    if (channel.flush != nullptr) channel.flush(channel);
}

// An empty line answers CR, whatever its line end, and its line end is left for SkipLine, so
// that an empty answer never takes the next line with it.
char ReadChar(TextChannel& channel) {
    if (ioError != 0) return 0;
    if (channel.bufPos >= channel.bufEnd) channel.transfer(channel);
    if (channel.bufPos >= channel.bufEnd) return kEndOfInput;
    char byte = channel.buffer[channel.bufPos];
    if (byte == kLineFeed || byte == kCarriageReturn) return kCarriageReturn;
    ++channel.bufPos;
    return byte;
}

// A line ends at LF, CR LF, a CR followed by anything else, before a byte 26, or at the end of
// input; a CR that ends a fill makes it fill again to look for its LF.
void SkipLine(TextChannel& channel) {
    if (ioError != 0) return;
    if (channel.bufPos >= channel.bufEnd) {
        channel.transfer(channel);
        if (channel.bufPos >= channel.bufEnd) return;
    }
    if (channel.buffer[channel.bufPos] == kEndOfInput) return;
    for (;;) {
        char prev = channel.buffer[channel.bufPos++];
        if (prev == kLineFeed) return;
        if (channel.bufPos >= channel.bufEnd) {
            channel.transfer(channel);
            if (channel.bufPos >= channel.bufEnd) return;
        }
        if (channel.buffer[channel.bufPos] == kEndOfInput) return;
        if (prev == kCarriageReturn) {
            if (channel.buffer[channel.bufPos] == kLineFeed) ++channel.bufPos;
            return;
        }
    }
}

bool InputEnded(const TextChannel& channel) {
    return channel.atEnd && channel.bufPos >= channel.bufEnd;
}

void Fill(TextChannel& channel) {
    std::uint16_t error = 0;
    std::int32_t count = ReadBytes(channel.handle, channel.buffer, channel.bufSize, error);
    channel.bufPos = 0;
    channel.bufEnd = count > 0 ? count : 0;
    channel.atEnd = count == 0;
    if (count < 0) ioError = error;
}

// Hands the buffered bytes to the platform in one write; a failed or short write drops them.
void WriteOut(TextChannel& channel) {
    if (channel.bufPos == 0) return;
    if (!WriteBytes(channel.handle, channel.buffer, channel.bufPos)) ioError = kWriteFailed;
    channel.bufPos = 0;
}
