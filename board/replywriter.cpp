#include "replywriter.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

std::vector<std::uint8_t> ReplyWriter::send(std::vector<std::uint8_t> reply, const FaultSet &faults,
                                            int delayBeforeUs) const
{
    if (faults.drop || reply.empty()) {
        return {};
    }
    corrupt(reply, faults);
    sleepUs(delayBeforeUs + 1000L * faults.lateMs);
    if (faults.splitGapMs >= 0) {
        writeInPieces(reply, faults.splitGapMs);
    } else {
        writeAll(reply.data(), reply.size());
    }
    return reply;
}

// The noise never starts with the reply's own address byte, so a master
// cannot mistake it for the start of the frame.
void ReplyWriter::corrupt(std::vector<std::uint8_t> &reply, const FaultSet &faults)
{
    if (faults.badCrc) {
        reply.back() ^= 0xFF;
    }
    if (!faults.garbage.empty()) {
        std::vector<std::uint8_t> noise = faults.garbage;
        if (noise.front() == reply.front()) {
            noise.front() ^= 0xFF;
        }
        reply.insert(reply.begin(), noise.begin(), noise.end());
    }
}

// Cut after the address byte and before the CRC: the places where a master
// that expects a frame in one read goes wrong.
void ReplyWriter::writeInPieces(const std::vector<std::uint8_t> &reply, int gapMs) const
{
    const std::size_t cuts[] = {1, reply.size() > 3 ? reply.size() - 2 : reply.size()};
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        if (cut > start && cut < reply.size()) {
            writeAll(reply.data() + start, cut - start);
            sleepUs(1000L * gapMs);
            start = cut;
        }
    }
    writeAll(reply.data() + start, reply.size() - start);
}

void ReplyWriter::writeAll(const std::uint8_t *data, std::size_t length) const
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the line is gone; the main loop notices on its next read
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// A stop signal cuts the wait short; the reply still goes out and the main
// loop ends right after.
void ReplyWriter::sleepUs(long microseconds)
{
    if (microseconds <= 0) {
        return;
    }
    timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000};
    nanosleep(&wait, nullptr);
}
