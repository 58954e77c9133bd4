#include "player.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

json Card(const TraceCard& card) {
    return json::array({card.suit, card.rank});
}

json Cards(const std::vector<TraceCard>& cards) {
    json list = json::array();
    for (const TraceCard& card : cards) list.push_back(Card(card));
    return list;
}

const char* KindName(StepKind kind) {
    switch (kind) {
        case StepKind::Deal:
            return "deal";
        case StepKind::FromApurivi:
            return "apurivi";
        case StepKind::Turn:
            return "turn";
        case StepKind::FromHand:
            return "hand";
        case StepKind::NewPass:
            return "pass";
        case StepKind::End:
            return "end";
    }
    return "";
}

json Table(const TraceTable& table) {
    json slots = json::array();
    for (int slot = 1; slot <= kSlots; ++slot)
        slots.push_back(table.slots[slot] ? Card(*table.slots[slot]) : json());
    return {{"foundations",
             {table.foundation[1], table.foundation[2], table.foundation[3], table.foundation[4]}},
            {"slots", slots},
            {"hidden", Cards(table.hidden)},
            {"hand", Cards(table.hand)},
            {"visible", Cards(table.visible)},
            {"kierros", table.kierros},
            {"played", table.played}};
}

}  // namespace

std::string ScriptSafe(const std::string& json) {
    std::string safe;
    for (char c : json) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

// A traced game step by step, or the silent games between two traced ones.
std::string PlayerData(const RunGame& game) {
    json data;
    if (!game.traced) {
        data = {{"traced", false}, {"games", game.silentGames}, {"statistics", game.statistics}};
    } else {
        json steps = json::array();
        for (const TraceStep& step : game.game.steps)
            steps.push_back(
                {{"kind", KindName(step.kind)}, {"text", step.text}, {"table", Table(step.table)}});
        data = {{"traced", true},
                {"line", game.game.line},
                {"statistics", game.game.statistics},
                {"verdict", game.game.verdict},
                {"steps", steps}};
    }
    return ScriptSafe(data.dump());
}

const char* const kPageHead = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
)page";

const char* const kPlayerStyle = R"page(
.player { background: #1f5130; color: #f4f1e8; padding: 8px 16px; border-radius: 8px; }
.player .row { display: flex; gap: 10px; align-items: flex-start; margin: 10px 0; flex-wrap: wrap; }
.player .pile { display: flex; flex-direction: column; align-items: center; gap: 4px; font-size: 12px; }
.player .label { opacity: 0.85; }
.player .card { width: 64px; height: 90px; border-radius: 7px; background: #fffdf7; color: #222;
        border: 1px solid #777; display: flex; flex-direction: column; align-items: center;
        justify-content: center; font-size: 22px; font-weight: 600; box-shadow: 1px 2px 3px #0005; }
.player .card.red { color: #c0262d; }
.player .card .suit { font-size: 26px; line-height: 1; }
.player .card.empty { background: transparent; border: 2px dashed #9dbfa8; box-shadow: none; }
.player .card.back { background: repeating-linear-gradient(45deg, #2d4d8c, #2d4d8c 6px, #3b60a8 6px, #3b60a8 12px);
             color: #fff; font-size: 16px; }
.player .card.base { opacity: 0.55; }
.player .stack { display: flex; gap: 3px; flex-wrap: wrap; max-width: 420px; }
.player .stack .card { width: 44px; height: 62px; font-size: 15px; }
.player .stack .card .suit { font-size: 17px; }
@media (max-width: 600px) {
  .player .card { width: 36px; height: 52px; font-size: 14px; }
  .player .card .suit { font-size: 15px; }
  .player .stack .card { width: 30px; height: 44px; font-size: 12px; }
  .player .stack .card .suit { font-size: 13px; }
  .player .row { gap: 4px; }
}
#step-text { font-family: ui-monospace, monospace; background: #0003; padding: 8px; border-radius: 6px;
             min-height: 1.4em; white-space: pre-wrap; }
#gloss { font-style: italic; margin: 4px 0 8px; }
#controls { display: flex; gap: 6px; align-items: center; flex-wrap: wrap; }
#controls button { font-size: 16px; min-width: 44px; }
#slider { flex: 1; min-width: 160px; }
#verdict { font-size: 18px; font-weight: 600; margin: 6px 0; }
)page";

const char* const kPlayerMarkup = R"page(<div class="player" id="player" tabindex="-1">
<div class="row" id="foundations"></div>
<div class="row" id="apurivi"></div>
<div class="row">
  <div class="pile"><div class="label">piilopino (<span id="hidden-count"></span>)
    <label><input type="checkbox" id="show-hidden"> show</label></div><div class="stack" id="hidden"></div></div>
  <div class="pile"><div class="label">kasipakka (<span id="hand-count"></span>)</div><div id="hand"></div></div>
  <div class="pile"><div class="label">nakyvakasipakka (<span id="visible-count"></span>)</div><div class="stack" id="visible"></div></div>
</div>
<div id="status"></div>
<div id="step-text"></div>
<div id="gloss"></div>
<div id="verdict"></div>
<div id="controls">
  <button type="button" id="first" title="first step (Home)">|&#x25C0;</button>
  <button type="button" id="previous" title="previous step (&#x2190;)">&#x25C0;</button>
  <button type="button" id="play" title="play or pause (space)">play</button>
  <button type="button" id="next" title="next step (&#x2192;)">&#x25B6;</button>
  <button type="button" id="last" title="last step (End)">&#x25B6;|</button>
  <input type="range" id="slider" min="0" value="0" aria-label="step">
  <span id="position"></span>
</div>
</div>
)page";

const char* const kPlayerScript = R"page(
const suits = [null, ["&#x2665;", "hertta", true], ["&#x2666;", "ruutu", true],
               ["&#x2663;", "risti", false], ["&#x2660;", "pata", false]];
const glosses = {
  deal: "The deck is dealt: a base card on each foundation, eight cards in the row (apurivi), eight face down in the hidden pile (piilopino) and the rest in the hand (kasipakka).",
  apurivi: "A card of the row goes to its foundation; the top card of the hidden pile, if any is left, fills its place.",
  turn: "The hand is turned a card at a time onto the visible pile (nakyvakasipakka) until a card fits or the hand is used up.",
  hand: "The top card of the visible pile goes to its foundation.",
  pass: "A new pass through the hand begins: the visible pile goes back into the hand, in the order it was turned.",
  end: "The game is over."
};
const verdictGlosses = {
  "Pasianssi meni lapi! :)": "The patience came out!",
  "Kasipakkaa on selattu liikaa. Pasianssi ei mennyt lapi.": "The hand has been passed through as often as the rules allow: the patience did not come out.",
  "Ei kannata jatkaa. Kaikki seuraavaksi peruspakkaan kayvat kortit ovat piilopinossa.": "No point going on: every card the foundations need next lies in the hidden pile."
};
const player = {game: null, step: 0, timer: null, passLimit: null, onShow: null};

function cardHtml(card, extra) {
  if (!card) return '<div class="card empty"></div>';
  const [symbol, name, red] = suits[card[0]];
  return '<div class="card' + (red ? " red" : "") + (extra || "") + '" data-card="' + name + " " + card[1] +
         '"><span class="suit">' + symbol + "</span>" + card[1] + "</div>";
}
function pile(id, label, inner) {
  return '<div class="pile"><div class="label">' + label + '</div><div id="' + id + '">' + inner + "</div></div>";
}
function show() {
  const g = player.game, steps = g.steps, s = steps[player.step], t = s.table;
  let html = "";
  for (let i = 0; i < 4; ++i) {
    const rank = t.foundations[i];
    html += pile("foundation-" + (i + 1), "peruspakka " + (i + 1),
                 cardHtml([i + 1, rank], rank === 1 ? " base" : ""));
  }
  document.getElementById("foundations").innerHTML = html;
  html = "";
  for (let i = 0; i < t.slots.length; ++i) html += pile("slot-" + (i + 1), "apurivi " + (i + 1), cardHtml(t.slots[i]));
  document.getElementById("apurivi").innerHTML = html;
  const showHidden = document.getElementById("show-hidden").checked;
  document.getElementById("hidden").innerHTML =
    t.hidden.map(c => showHidden ? cardHtml(c) : '<div class="card back"></div>').join("");
  document.getElementById("hidden-count").textContent = t.hidden.length;
  document.getElementById("hand").innerHTML = t.hand.length ? '<div class="card back">' + t.hand.length + "</div>" : cardHtml(null);
  document.getElementById("hand-count").textContent = t.hand.length;
  document.getElementById("visible").innerHTML = t.visible.length ? t.visible.slice(0, 8).map(c => cardHtml(c)).join("") : cardHtml(null);
  document.getElementById("visible-count").textContent = t.visible.length;
  document.getElementById("status").textContent = "Pass " + t.kierros + (player.passLimit ? " of at most " + player.passLimit : "") +
    " \u00b7 " + t.played + " of 56 cards played";
  document.getElementById("step-text").textContent = s.text;
  document.getElementById("gloss").textContent = s.kind === "end" ? verdictGlosses[s.text] : glosses[s.kind];
  document.getElementById("verdict").textContent = s.kind === "end" ? "Win percentage after this game:" + g.statistics : "";
  const slider = document.getElementById("slider");
  slider.max = steps.length - 1;
  slider.value = player.step;
  document.getElementById("position").textContent = "step " + player.step + " of " + (steps.length - 1);
  if (player.onShow) player.onShow();
}
function go(to) {
  const last = player.game.steps.length - 1;
  player.step = Math.max(0, Math.min(last, to));
  if (player.step === last) pause();
  show();
}
function pause() {
  if (player.timer) clearInterval(player.timer);
  player.timer = null;
  document.getElementById("play").textContent = "play";
}
function play() {
  if (player.timer) return pause();
  player.timer = setInterval(() => go(player.step + 1), 700);
  document.getElementById("play").textContent = "pause";
}
function load(game, passLimit, step) {
  pause();
  player.game = game;
  player.passLimit = passLimit;
  go(step || 0);
}
function playerKeys(element) {
  element.addEventListener("keydown", e => {
    if (!player.game || (e.target.tagName === "INPUT" && e.target.type === "range")) return;
    const keys = {ArrowLeft: () => go(player.step - 1), ArrowRight: () => go(player.step + 1),
                  Home: () => go(0), End: () => go(Infinity), " ": play};
    if (keys[e.key]) { e.preventDefault(); keys[e.key](); }
  });
}
document.getElementById("first").onclick = () => go(0);
document.getElementById("previous").onclick = () => go(player.step - 1);
document.getElementById("next").onclick = () => go(player.step + 1);
document.getElementById("last").onclick = () => go(Infinity);
document.getElementById("play").onclick = play;
document.getElementById("slider").oninput = e => go(parseInt(e.target.value, 10));
document.getElementById("show-hidden").onchange = () => { if (player.game) show(); };
)page";
