// The console layer on Linux: write statements and their platform writes, the line rules
// of the answer, and the numbers left in ioError.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "answer_lines.h"
#include "harness.h"
#include "runtime/console.h"

namespace {

// A packet socket keeps the boundaries of every write and delivers one packet per read, so a
// test sees each platform write and controls each fill.
struct PacketPair {
    // The program end goes to the channel under test, and the test end reads what was written or
    // supplies the fills.
    int program;
    int test;
    PacketPair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        program = fds[0];
        test = fds[1];
    }
    // Send closes the test end early and leaves -1 there, which keeps the same descriptor from
    // being closed twice.
    ~PacketPair() {
        close(program);
        if (test >= 0) close(test);
    }
    std::vector<std::string> Packets() {
        // Without the shutdown the loop below would block after the last packet. With it, read
        // returns 0 once the queued packets are used up. The channel can't write to this pair
        // afterwards.
        shutdown(program, SHUT_WR);
        std::vector<std::string> packets;
        // Larger than the 256-byte pieces the channel writes; a packet longer than the buffer
        // would lose its tail.
        char buffer[1024];
        ssize_t n;
        while ((n = read(test, buffer, sizeof buffer)) > 0) packets.emplace_back(buffer, n);
        return packets;
    }
    void Send(const std::vector<std::string>& fills) {
        for (const auto& fill : fills)
            ASSERT_EQ(write(test, fill.data(), fill.size()), ssize_t(fill.size()));
        // The packets stay queued after the close, so the program's end reads every fill and then
        // the end of input. Closing also lets a whole case be prepared before the first read.
        close(test);
        test = -1;
    }
};

TEST(WriteStatement, GoesOutAsOneWriteEndedByCrLf) {
    PacketPair pair;
    OpenChannel(output, Direction::Output, pair.program);
    ioError = 0;
    WriteText(output, 0, "Apurivi:");
    // Width 4 puts two blanks before 12. EndLine then adds the line end and finishes the
    // statement, while the second statement finishes through EndWrite and gets no line end.
    WriteInt(output, 4, 12);
    EndLine(output);
    WriteText(output, 0, "open");
    EndWrite(output);
    EXPECT_EQ(pair.Packets(), (std::vector<std::string>{"Apurivi:  12\r\n", "open"}));
    EXPECT_EQ(ioError, 0);
}

TEST(WriteStatement, LongerThanTheBufferGoesOutInPiecesOf256) {
    PacketPair pair;
    OpenChannel(output, Direction::Output, pair.program);
    ioError = 0;
    WriteText(output, 0, std::string(200, 'a'));
    WriteText(output, 0, std::string(200, 'b'));
    EndLine(output);
    auto packets = pair.Packets();
    ASSERT_EQ(packets.size(), 2u);
    // The first piece is filled to the brim across an item boundary: 200 + 56 = 256. The other 144
    // letters and the two bytes of the line end make the second piece, 146 bytes.
    EXPECT_EQ(packets[0], std::string(200, 'a') + std::string(56, 'b'));
    EXPECT_EQ(packets[1], std::string(144, 'b') + "\r\n");
}

TEST(WriteStatement, FailedWriteLeaves101AndLaterItemsDoNothing) {
    // This device opens normally but refuses every write for lack of space, so the failure appears
    // at the write and not at the open.
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    OpenChannel(output, Direction::Output, fd);
    ioError = 0;
    WriteText(output, 0, "Syota");
    EXPECT_EQ(ioError, 0) << "nothing reaches the platform before the statement ends";
    EndLine(output);
    EXPECT_EQ(ioError, kWriteFailed);
    EXPECT_EQ(output.bufPos, 0) << "bytes that did not go out are dropped";
    // ioError still holds 101 here, so the item must not even enter the buffer.
    WriteText(output, 0, "more");
    EXPECT_EQ(output.bufPos, 0);
    EXPECT_EQ(ReadChar(input), 0) << "a pending error makes reads yield 0";
    close(fd);
    // ioError is shared by all tests of the program, and a number left here would silence the next
    // test's items.
    ioError = 0;
}

TEST(WriteStatement, ReaderGoneIsAFailedWrite) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
    // Ignored, it lets the write return an error that the channel can turn into 101.
    signal(SIGPIPE, SIG_IGN);
    OpenChannel(output, Direction::Output, fds[1]);
    ioError = 0;
    WriteText(output, 0, "x");
    EndWrite(output);
    EXPECT_EQ(ioError, kWriteFailed);
    close(fds[1]);
    ioError = 0;
}

class AnswerLines : public testing::TestWithParam<LineCase> {};

TEST_P(AnswerLines, ReadCharThenSkipLine) {
    PacketPair pair;
    pair.Send(GetParam().fills);
    OpenChannel(input, Direction::Input, pair.program);
    ioError = 0;
    // The number of expected answers decides how many are read, so a case can also list answers
    // past its last fill.
    EXPECT_EQ(ReadAnswers(GetParam().answers.size()), GetParam().answers);
    EXPECT_EQ(ioError, 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, AnswerLines, testing::ValuesIn(kAnswerLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerLines, LongLineFromAPipeIsDiscarded) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe has no packet boundaries, and 300 letters don't fit in one 256-byte fill. SkipLine
    // therefore has to go on into the next fill before it finds the line end, and must keep the l
    // that follows it.
    std::string bytes = std::string(300, 'q') + "\r\nl\r\n";
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fds[1]);
    OpenChannel(input, Direction::Input, fds[0]);
    ioError = 0;
    EXPECT_EQ(ReadChar(input), 'q');
    SkipLine(input);
    EXPECT_EQ(ReadChar(input), 'l');
    close(fds[0]);
}

TEST(AnswerLines, EndOfInputIsToldFromAByteTwentySix) {
    PacketPair pair;
    // The first 26 has a line end after it, the second stands alone as the last byte before the
    // end of input. ReadChar returns the same value for both and for the real end, so InputEnded
    // alone can tell them apart.
    pair.Send({"\x1a\r\n", "\x1a"});
    OpenChannel(input, Direction::Input, pair.program);
    EXPECT_EQ(ReadChar(input), kEndOfInput);
    EXPECT_FALSE(InputEnded(input));
    SkipLine(input);
    EXPECT_EQ(ReadChar(input), kEndOfInput);
    EXPECT_FALSE(InputEnded(input)) << "the last byte of a fill is still data";
    SkipLine(input);
    EXPECT_EQ(ReadChar(input), kEndOfInput);
    EXPECT_TRUE(InputEnded(input));
}

TEST(ReadFailure, LeavesTheErrorNumber) {
    struct Case {
        int fd;
        std::uint16_t number;
    };
    int directory = open("/", O_RDONLY | O_DIRECTORY);
    // Reading a directory gives EISDIR, 21, and a descriptor that isn't open gives EBADF, 9. Both
    // numbers reach ioError unchanged.
    for (Case c : {Case{directory, 21}, Case{999, 9}}) {
        OpenChannel(input, Direction::Input, c.fd);
        ioError = 0;
        // The read that fails yields the end-of-input value; the 0 belongs to reads made while an
        // error is already pending.
        EXPECT_EQ(ReadChar(input), kEndOfInput);
        EXPECT_EQ(ioError, c.number);
        ioError = 0;
    }
    close(directory);
}

}  // namespace
