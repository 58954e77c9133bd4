#include "checkpoint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "files.h"
#include "json_report.h"
#include "system.h"
#include "tool.h"

namespace {

// A checkpoint is a report of about a kilobyte a rule set, of at most a sweep's 1596.
constexpr std::size_t kMostCheckpointBytes = 4 << 20;

}  // namespace

void LockCheckpoint(const std::string& path) {
    // A checkpoint is replaced by a rename: never over a device, a pipe or a folder.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw IoFailure("cannot use checkpoint " + path + ": it is not a regular file");
    // The checkpoint itself is replaced at every save, so the lock is on a file beside it that
    // stays; O_NOFOLLOW keeps a planted link from being opened in its place.
    if (!LockForLife(path + ".lock", "checkpoint " + path))
        throw IoFailure("checkpoint " + path + " is in use by another census");
}

bool ReadCheckpoint(const std::string& path, std::vector<Counted>& cells) {
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return false;
    try {
        cells = ReadJsonReports(ReadInput(path, kMostCheckpointBytes, "a checkpoint"));
    } catch (const IoFailure&) {
        throw;
    } catch (const BadInput& error) {
        throw BadInput("checkpoint " + path + " is not usable: " + error.what());
    }
    return true;
}

void WriteCheckpoint(const std::string& path, const std::vector<Counted>& cells, bool sweep) {
    ReplaceFile(path, JsonReport(ViewOf(cells, sweep)), "checkpoint " + path);
}
