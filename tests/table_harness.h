// Helpers shared by the tests of the program's parts, on every platform: capturing what the
// program writes, building positions from literal card lists, dealing the deal of a tick, and
// counting the requests for card memory.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "table/cards.h"

// Runs body with the output channel kept in memory and returns every byte written.
std::string CaptureOutput(const std::function<void()>& body, char traceMode = 't');

// A card as the tests write it: {suit, rank}.
struct CardSpec {
    int suit;
    int rank;
};

// Empties the table and the run state as ResetTable would, without touching the console.
void ClearTable();

// Builds a pile from the top card down. Records come from the test's own storage.
Pile MakePile(std::initializer_list<CardSpec> fromTop);

// Puts foundation s at the given top rank (all lower ranks below it, down to the base card).
void SetFoundation(int suit, int topRank);

// The cards of a pile, top first.
std::vector<CardSpec> Cards(Pile pile);
bool operator==(const CardSpec& a, const CardSpec& b);

// Shuffles and deals as the first game of a run whose tick counter reads tick, onto an empty
// table; records come from the card pool, which holds only records of earlier deals.
void DealFromTick(std::uint32_t tick);

// Returns every card of the table to the card pool and frees the pool's records.
void ReleaseCards();

// Counts the requests for card memory, and refuses them while refuseMemory is set.
extern int memoryRequests;
extern bool refuseMemory;

// Splits text at CR LF.
std::vector<std::string> Lines(std::string_view text);

// The text with NUL bytes shown as '.' so that expected output can be written readably.
std::string Visible(std::string_view text);

// The tick counter reads these values, one per game, the last one repeated.
void SetTicks(std::vector<std::uint32_t> ticks);
