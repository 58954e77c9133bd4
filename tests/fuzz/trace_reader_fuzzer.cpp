// Any bytes as the output of a run: either a page, or one line that names a line of the input and
// what was expected there; never a crash or a hang. The page's data, which holds the trace's
// texts for the player that every page shares, holds no "<": nothing of a trace can close the
// script element that holds it, or any other, or open a comment.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "page.h"
#include "trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Page replay;
        for (const RunGame& game :
             ReadRun(std::string_view(reinterpret_cast<const char*>(data), size)))
            replay.Add(game);
        const std::string page = replay.Finish();
        const std::string start = "<script id=\"data\" type=\"application/json\">";
        const std::size_t from = page.find(start);
        const std::size_t to = page.find("</script>", from);
        if (!page.starts_with("<!DOCTYPE html>") || from == std::string::npos ||
            to == std::string::npos || !page.ends_with("</script>\n</body>\n</html>\n"))
            std::abort();
        if (page.substr(from + start.size(), to - from - start.size()).find('<') !=
            std::string::npos)
            std::abort();
        // The page's own elements, each closed once: none added or cut short by the data.
        std::size_t scripts = 0;
        for (std::size_t at = 0; (at = page.find("</script>", at)) != std::string::npos; ++at)
            ++scripts;
        if (scripts != 2 || page.find("</style>") != page.rfind("</style>")) std::abort();
    } catch (const TraceError& error) {
        std::string_view message = error.what();
        if (!message.starts_with("line ") || message.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
    return 0;
}
