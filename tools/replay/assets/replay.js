const games = JSON.parse(document.getElementById("data").textContent);
const traced = games.map((g, i) => i).filter(i => games[i].traced);
// The pass limit shows where a game of the run ended by it; a run none of whose games did so
// does not tell it.
const limited = traced.map(i => games[i]).find(g => g.verdict === verdicts.passLimit);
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
