// What every page of the tools shares: the start of the page, and the player of traced games,
// one a page: its styles, its markup (the table, the step's text and the controls) and its
// script; and a game of a run as the script's data.
#pragma once

#include <string>

#include "trace.h"

// A game of a run as the player's data, in JSON that cannot end the script element holding it.
std::string PlayerData(const RunGame& game);

// JSON made safe to stand inside a script element: each "<" written as an escape, so that no
// text of the data can close the element or open a comment.
std::string ScriptSafe(const std::string& json);

// The start of every page of the tools, up to its title: its type, its character set, its
// width on a phone, and a policy under which it asks nothing of any other address.
extern const char* const kPageHead;

// The player's styles, for a style element; they style only what stands in the markup's
// element of class "player".
extern const char* const kPlayerStyle;
// The player's markup: one element of class "player", id "player".
extern const char* const kPlayerMarkup;
// The player's script, for a script element after the markup. It defines load(game, passLimit,
// step), which shows the step of a game (as PlayerData writes it; a pass limit of null when the
// game does not tell it), go(step), and playerKeys(element), which lets the arrow keys, Home,
// End and space play the game while the focus is within the element; player.onShow, when set,
// is called after each step is shown.
extern const char* const kPlayerScript;
