/*
 * Drives the program through its own globals: the piles, the output channel, the tick source and
 * the allocator that card memory comes from. Card records have two origins that must not mix.
 * MakePile and SetFoundation take theirs from cardStore, which keeps them, while dealt ones are
 * allocated and go round through cardPool until ReleaseCards deletes them. A test that deals
 * therefore clears hand-built cards off the table before it releases anything.
 */
#include "table_harness.h"

#include <deque>
#include <new>

#include "main/run_state.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "table/deal.h"

#ifdef _WIN32
#include "runtime/windows_calls.h"
#endif

namespace {

std::deque<Card> cardStore;  // records of test positions, stable across insertions

std::vector<std::uint32_t> ticksToRead;
std::size_t nextTick = 0;

// Stays on the last entry once it is reached: after SetTicks({5, 9}) the reads give 5, 9, 9. The
// list must hold at least one tick.
std::uint32_t TickFromList() {
    std::uint32_t tick = ticksToRead[nextTick];
    if (nextTick + 1 < ticksToRead.size()) ++nextTick;
    return tick;
}

std::string captured;

// Serves as both transfer and flush. Setting bufPos to 0 hands the whole buffer back to the
// writer, and without it the same bytes would be appended again.
void KeepWritten(TextChannel& channel) {
    captured.append(channel.buffer, static_cast<std::size_t>(channel.bufPos));
    channel.bufPos = 0;
}

}  // namespace

std::string CaptureOutput(const std::function<void()>& body, char traceMode) {
    OpenChannel(output, Direction::Output, -1);
    output.transfer = output.flush = KeepWritten;
    ioError = 0;
    char savedMode = mode;
    mode = traceMode;
    // The previous call moved the string out, and a moved-from string has no specified content, so
    // it is cleared before use.
    captured.clear();
    body();
    mode = savedMode;
    return std::move(captured);
}

void SetTicks(std::vector<std::uint32_t> ticks) {
    ticksToRead = std::move(ticks);
    nextTick = 0;
    tickSource = TickFromList;
}

void ClearTable() {
    EmptyPiles();
    deckSize = 56;
    kierros = 1;
    FillSuitNames();
    for (int s = 1; s <= kSuits; ++s) SetFoundation(s, 1);
}

Pile MakePile(std::initializer_list<CardSpec> fromTop) {
    Pile pile = nullptr;
    // Goes from the bottom card up because each record links to the one below it: for {{1, 2}, {2,
    // 3}} the record {2, 3} is made first, with a null link.
    for (auto it = std::rbegin(fromTop); it != std::rend(fromTop); ++it) {
        Card& card = cardStore.emplace_back(
            Card{static_cast<std::uint8_t>(it->suit), static_cast<std::uint8_t>(it->rank), pile});
        pile = &card;
    }
    return pile;
}

void SetFoundation(int suit, int topRank) {
    peruspakat[suit] = nullptr;
    for (int rank = 1; rank <= topRank; ++rank) {
        Card& card = cardStore.emplace_back(Card{
            static_cast<std::uint8_t>(suit), static_cast<std::uint8_t>(rank), peruspakat[suit]});
        peruspakat[suit] = &card;
    }
}

std::vector<CardSpec> Cards(Pile pile) {
    std::vector<CardSpec> cards;
    for (; pile != nullptr; pile = pile->next) cards.push_back({pile->suit, pile->rank});
    return cards;
}

bool operator==(const CardSpec& a, const CardSpec& b) {
    return a.suit == b.suit && a.rank == b.rank;
}

// Drops whatever is on the table without returning it to the pool, so call CollectCards first if
// the records are to serve again. cardPool itself is left as it is.
void DealFromTick(std::uint32_t tick) {
    for (auto& pile : peruspakat) pile = nullptr;
    for (auto& pile : apurivi) pile = nullptr;
    piilopino = kasipakka = nakyvakasipakka = pakka = nullptr;
    deckSize = 56;
    FillSuitNames();
    ResetRandomSource();
    // SetTicks replaces tickSource, so the caller's source is saved here and put back after the
    // deal.
    auto saved = tickSource;
    SetTicks({tick});
    ShuffleDeck();
    DealTable();
    tickSource = saved;
    kierros = 1;
}

void ReleaseCards() {
    CollectCards();
    while (!IsEmpty(cardPool)) {
        Card* record = cardPool;
        // The link has to be read before the record that holds it is deleted.
        cardPool = record->next;
        delete record;
    }
}

int memoryRequests = 0;
bool refuseMemory = false;

#ifdef _WIN32
namespace {

// The program takes card memory from the process heap.
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    ++memoryRequests;
    return refuseMemory ? nullptr : HeapAlloc(heap, flags, size);
}

// Initialising this constant installs the counting function. The comma expression does the
// assignment and then yields true.
[[maybe_unused]] const bool counting = (Calls().heapAlloc = CountedHeapAlloc, true);

}  // namespace
#else
// The program takes card memory through the nothrow form, which nothing else here uses.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Counted before the refusal, so refused requests show up in memoryRequests too.
    ++memoryRequests;
    if (refuseMemory) return nullptr;
    try {
        // The throwing form does the allocation. Its exception must become a null pointer, since
        // leaving a noexcept function by exception would end the process.
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
#endif

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos;
         start = end + 2)
        lines.emplace_back(text.substr(start, end - start));
    // Keeps a last line without CR LF: "a\r\nb" gives two lines, and so does "a\r\nb\r\n".
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string Visible(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c == '\0') c = '.';
    return shown;
}
