// pasianssi-replay: reads what pasianssi (or pasianssi-census --show, --deck) writes and writes a
// page that plays back every traced game of it, step by step.
#include <string>

#include <CLI/CLI.hpp>

#include "files.h"
#include "options.h"
#include "page.h"
#include "tool.h"
#include "trace.h"

namespace {

int Run(int argc, char** argv) {
    std::string input = "-";
    std::string output = "-";
    CLI::App app(
        "Reads the output of pasianssi (any run: prompts, silent games, traced games) or of "
        "pasianssi-census --show or --deck, checks every table display of every traced game "
        "against the moves before it, and writes one self-contained HTML page that plays the "
        "traced games back. A trace that does not fit is refused with the line where it stops "
        "fitting, and exit status 2.",
        "pasianssi-replay");
    app.add_option("input", input, "the output to read; - for standard input (the default)")
        ->check(FileName())
        ->type_name("FILE");
    app.add_option("-o,--output", output,
                   "where the page goes; - for standard output (the default)")
        ->check(FileName())
        ->type_name("FILE");
    if (!ParseCommandLine(app, argc, argv)) return kDone;
    // Each game goes into the page as it is read, so that the page is most of what is held; the
    // page is written once whole, so that a trace that does not fit writes nothing.
    Page page;
    try {
        Input from(input);
        ReadRun([&](std::string& text, std::size_t count) { return from.ReadMore(text, count); },
                [&](const RunGame& game) { page.Add(game); });
    } catch (const TraceError& error) {
        throw BadInput(InputName(input) + ": " + error.what());
    }
    WriteOutput(output, page.Finish());
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool("pasianssi-replay", [&] { return Run(argc, argv); });
}
