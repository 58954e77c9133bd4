/*
 * Keeps a census's progress as lines of text, each a word followed by its numbers, and closes them
 * with a digest of all that stands before it. Writing builds the body, appends its digest and
 * swaps the finished file in by a rename. Reading goes the other way: it checks the first words
 * and the digest, parses the fields in the order they were written, and then tests that the counts
 * agree with each other. The writer and the parser share this order, so a change to one needs the
 * same change in the other.
 */
#include "checkpoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "io.h"

namespace {

constexpr const char* kMagic = "pasianssi-census-checkpoint 3";

// FNV-1a over the body, so that a truncated or edited file is refused.
std::uint64_t Digest(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes are taken as unsigned, since a negative char would set the high bits of the hash.
    // The product wraps modulo 2^64, as the algorithm wants.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Array lengths are not written: the reader expects as many numbers as its own arrays hold.
std::string Body(const Checkpoint& c) {
    std::ostringstream body;
    body << kMagic << "\nfrom " << c.from << "\nto " << c.to << "\nrules " << c.rules.passes << ' '
         << c.rules.hidden << ' ' << c.rules.slots << "\ndone " << c.doneTo << "\ngames "
         << c.totals.games << "\nendings";
    for (std::uint64_t e : c.totals.endings) body << ' ' << e;
    body << "\ncards";
    for (std::uint64_t n : c.totals.cardsPlayed) body << ' ' << n;
    body << "\nwins";
    for (std::uint64_t n : c.totals.winsByPass) body << ' ' << n;
    body << "\niterations " << c.totals.maxIterations << "\noutcomes " << c.totals.digest << '\n';
    return body.str();
}

[[noreturn]] void Corrupt(const std::string& path, const std::string& why) {
    throw std::runtime_error("checkpoint " + path + " is not usable: " + why);
}

}  // namespace

bool ReadCheckpoint(const std::string& path, Checkpoint& c) {
    // Only a file that does not exist means a new start; any other failure goes on to ReadInput.
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return false;
    std::string text = ReadInput(path);
    std::size_t digestAt = text.rfind("digest ");
    if (text.rfind(kMagic, 0) != 0 || digestAt == std::string::npos)
        Corrupt(path, "not a checkpoint");
    // The body keeps its last newline, as it was hashed when written.
    std::string body = text.substr(0, digestAt);
    std::uint64_t digest = 0;
    if (std::istringstream(text.substr(digestAt + 7)) >> digest; digest != Digest(body))
        Corrupt(path, "its contents do not match their digest");

    std::istringstream in(body.substr(std::strlen(kMagic)));
    std::string word;
    auto name = [&](std::string_view expected) {
        return static_cast<bool>(in >> word) && word == expected;
    };
    auto read = [&](auto& value) { return static_cast<bool>(in >> value); };
    auto readAll = [&](auto& values) {
        return std::all_of(std::begin(values), std::end(values), read);
    };
    // The chain stops at the first wrong word or number. Values go straight into c, so after a
    // throw it may be partly overwritten.
    bool ok = name("from") && read(c.from) && name("to") && read(c.to) && name("rules") &&
              read(c.rules.passes) && read(c.rules.hidden) && read(c.rules.slots) && name("done") &&
              read(c.doneTo) && name("games") && read(c.totals.games) && name("endings") &&
              readAll(c.totals.endings) && name("cards") && readAll(c.totals.cardsPlayed) &&
              name("wins") && readAll(c.totals.winsByPass) && name("iterations") &&
              read(c.totals.maxIterations) && name("outcomes") && read(c.totals.digest);
    if (!ok) Corrupt(path, "a field is missing or malformed");

    std::uint64_t endings =
        std::accumulate(std::begin(c.totals.endings), std::end(c.totals.endings), std::uint64_t{0});
    std::uint64_t cards = std::accumulate(std::begin(c.totals.cardsPlayed),
                                          std::end(c.totals.cardsPlayed), std::uint64_t{0});
    // Each game counts once among the endings and once among the cards: from 100 to 200 with
    // doneTo 150 needs 50 in all three. The order of the bounds is tested first, because the
    // unsigned difference would wrap.
    if (c.from > c.doneTo || c.doneTo > c.to || c.totals.games != c.doneTo - c.from ||
        endings != c.totals.games || cards != c.totals.games)
        Corrupt(path, "its counts do not add up");
    return true;
}

void WriteCheckpoint(const std::string& path, const Checkpoint& c) {
    std::string body = Body(c);
    std::string text = body + "digest " + std::to_string(Digest(body)) + "\n";
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw IoFailure("cannot write checkpoint " + path + ": " + std::strerror(errno));
    // A short write counts as a failure. The data is flushed before the rename, so that path does
    // not come to name a file whose contents have not reached the disk.
    bool written =
        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // Kept here because close may change errno.
    int savedErrno = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        throw IoFailure("cannot write checkpoint " + path + ": " +
                        std::strerror(written ? errno : savedErrno));
    }
}
