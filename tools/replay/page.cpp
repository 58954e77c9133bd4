#include "page.h"

#include "player.h"

namespace {

constexpr const char* kHead = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>pasianssi replay</title>
<style>
body { font-family: system-ui, sans-serif; margin: 0; background: #1f5130; color: #f4f1e8; }
header, main { max-width: 1040px; margin: 0 auto; padding: 8px 16px; }
h1 { font-size: 20px; margin: 8px 0; }
a { color: #ffe9a8; }
#games a { margin-right: 10px; }
.silent { font-family: ui-monospace, monospace; opacity: 0.8; }
)page";

constexpr const char* kBody = R"page(</style>
</head>
<body>
<header>
<h1>pasianssi replay <span id="which"></span></h1>
<div id="games"></div>
</header>
<main>
)page";

constexpr const char* kData = R"page(<p><a id="link" href="#">link to this step</a></p>
<div id="silent"></div>
</main>
<script id="data" type="application/json">)page";

// The run's games, which game the page shows and the link to its step.
constexpr const char* kScript = R"page(
const games = JSON.parse(document.getElementById("data").textContent);
const traced = games.map((g, i) => i).filter(i => games[i].traced);
// The pass limit shows where a game of the run ended by it; a run none of whose games did so
// does not tell it.
const limited = traced.map(i => games[i]).find(g => g.verdict.startsWith("Kasipakkaa"));
const passLimit = limited ? limited.steps[limited.steps.length - 1].table.kierros : null;
let game = 0;
player.onShow = () => {
  document.getElementById("which").textContent = "\u2014 traced game " + (game + 1) + " of " + traced.length;
  const hash = "#game=" + (game + 1) + "&step=" + player.step;
  document.getElementById("link").href = hash;
  if (location.hash !== hash) history.replaceState(null, "", hash);
};
function fromHash() {
  const params = new URLSearchParams(location.hash.slice(1));
  const g = parseInt(params.get("game") || "1", 10), s = parseInt(params.get("step") || "0", 10);
  game = Math.max(0, Math.min(traced.length - 1, (isNaN(g) ? 1 : g) - 1));
  load(games[traced[game]], passLimit, isNaN(s) ? 0 : s);
}
function listGames() {
  let html = "", silent = "", played = 0;
  games.forEach((g, i) => {
    const first = played + 1;
    played += g.traced ? 1 : g.games;
    if (g.traced) html += '<a href="#game=' + (traced.indexOf(i) + 1) + '&step=0">traced game ' + (traced.indexOf(i) + 1) + "</a>";
    else silent += '<div class="silent">' + (g.games > 1 ? "games " + first + " .. " + played : "game " + first) + ", silent; win percentage after " + (g.games > 1 ? "them" : "it") + ":" + g.statistics + "</div>";
  });
  document.getElementById("games").innerHTML = html;
  document.getElementById("silent").innerHTML = silent ? "<h2>Silent games of the run</h2>" + silent : "";
}
playerKeys(document);
window.addEventListener("hashchange", fromHash);
listGames();
if (traced.length) fromHash();
else document.getElementById("player").outerHTML = "<p>This run has no traced game.</p>";
</script>
</body>
</html>
)page";

}  // namespace

Page::Page() : page_(std::string(kHead) + kPlayerStyle + kBody + kPlayerMarkup + kData + "[") {}

void Page::Add(const RunGame& game) {
    if (!first_) page_ += ',';
    page_ += PlayerData(game);
    first_ = false;
}

std::string& Page::Finish() {
    page_ += "]</script>\n<script>\n\"use strict\";";
    page_ += kPlayerScript;
    page_ += kScript;
    return page_;
}
