// What every page of the tools shares: the start of the page, and the player of traced games,
// one a page: its styles, its markup (the table, the step's text and the controls) and its
// script; and a game of a run as the script's data.
//
// The files in assets/ are built in (player_assets.h): the start of every page of the tools up
// to its title (kPageHeadHtml: its type, its character set, its width on a phone, and a policy
// under which it asks nothing of any other address); the player's styles (kPlayerCss), which
// style only what stands in the markup's element of class "player"; its markup (kPlayerHtml),
// one element of class "player", id "player"; and its script (kPlayerJs), for a script element
// after the markup, after the program's verdicts that PlayerScript puts before it. The script
// defines load(game, passLimit, step), which shows the step of a
// game (as PlayerData writes it; a pass limit of null when the game does not tell it),
// go(step), and playerKeys(element), which lets the arrow keys, Home, End and space play the
// game while the focus is within the element; player.onShow, when set, is called after each
// step is shown.
#pragma once

#include <string>

#include "player_assets.h"
#include "trace.h"

// A game of a run as the player's data, in JSON that cannot end the script element holding it.
std::string PlayerData(const RunGame& game);

// JSON made safe to stand inside a script element: each "<" written as an escape, so that no
// text of the data can close the element or open a comment.
std::string ScriptSafe(const std::string& json);

// The player's script, kPlayerJs, after the program's own verdicts, which it names as
// verdicts.won, verdicts.passLimit and verdicts.hidden.
std::string PlayerScript();
