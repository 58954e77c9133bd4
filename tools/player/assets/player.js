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
  [verdicts.won]: "The patience came out!",
  [verdicts.passLimit]: "The hand has been passed through as often as the rules allow: the patience did not come out.",
  [verdicts.hidden]: "No point going on: every card the foundations need next lies in the hidden pile."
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
