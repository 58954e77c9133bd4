const report = JSON.parse(document.getElementById("report").textContent);
const tip = document.getElementById("tip");
document.querySelectorAll("#heatmap .cell").forEach(cell => {
  const figures = document.getElementById("cell-" + cell.dataset.cell);
  const summary = figures.querySelector("summary");
  cell.setAttribute("tabindex", "0");
  cell.setAttribute("role", "button");
  cell.setAttribute("aria-label", summary.textContent);
  const point = () => {
    tip.textContent = summary.textContent;
    const box = cell.getBoundingClientRect();
    tip.style.left = Math.max(0, Math.min(box.left, window.innerWidth - 290)) + "px";
    tip.style.top = (box.bottom + 4) + "px";
    tip.hidden = false;
  };
  const leave = () => { tip.hidden = true; };
  const open = () => { figures.open = true; summary.focus(); };
  cell.addEventListener("mouseenter", point);
  cell.addEventListener("focus", point);
  cell.addEventListener("mouseleave", leave);
  cell.addEventListener("blur", leave);
  cell.addEventListener("click", open);
  cell.addEventListener("keydown", e => {
    if (e.key === "Enter" || e.key === " ") { e.preventDefault(); open(); }
  });
});
const examples = document.getElementById("example-games");
if (examples) {
  const games = JSON.parse(examples.textContent);
  document.querySelectorAll("button[data-example]").forEach(button => button.addEventListener("click", () => {
    const example = games[parseInt(button.dataset.example, 10)];
    document.getElementById("example-name").textContent = example.name;
    document.getElementById("example").hidden = false;
    load(example.game, report.rules.passes);
    document.getElementById("player").focus();
  }));
  playerKeys(document.getElementById("player"));
}
