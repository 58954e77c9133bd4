// Every text that the program writes of its own, byte for byte, named for where it stands: the
// question, the trace of a game and the verdicts. The program writes them from here, and so do
// the tools that read what it writes.
#pragma once

namespace texts {

// The suit names, 1 to 4, in the six-character fields the program writes them in: a shorter
// name is padded with NULs.
constexpr char kSuitNames[5][7] = {"", "hertta", "ruutu", "risti", "pata"};

// The question, in three lines; the second is written in two statements.
constexpr const char* kAskTrace = "Syota \"t\", jos haluat tulostaa pasianssipelin vaiheet.";
constexpr const char* kAskSilent =
    "Syota \"s\", jos haluat vain simuloida tilastollista tutkimusta varten ";
constexpr const char* kAskSilentEnd = " ilman tulostusta.";
constexpr const char* kAskQuit = "Syota \"l\" jos haluat kokonaan lopettaa simuloinnin";

// The deck listing and the deal.
constexpr const char* kDeckHeading = "Arpomasi pakka paalimmaisesta kortista lahtien:";
constexpr const char* kDealt = "Jaan kortit poytaan niin aloitetaan peli";

// The moves: each names its card between its two texts.
constexpr const char* kFromApurivi = "Nostetaan apurivista";
constexpr const char* kToFoundation = " peruspakkaan.";
constexpr const char* kRefill = "...ja piilopinosta";
constexpr const char* kRefilled = " tilalle.";
constexpr const char* kTurn = "Selataan kasipakkaa, kasipakasta kaannettiin: ";
constexpr const char* kFromHand = "Nostetaan kasipakasta";
constexpr const char* kToFoundationFromHand = " peruspakkaan";
// A new pass: its number between the first text and the two others.
constexpr const char* kNewPass = "Kasipakan selauksessa alkaa";
constexpr const char* kNewPassOrdinal = ".s";
constexpr const char* kNewPassRound = "kierros.";

// The table display's headings.
constexpr const char* kFoundations = "Peruspakat:";
constexpr const char* kVisible = "Nakyvakasipakka:";
constexpr const char* kApurivi = "Apurivi:";

// The verdicts.
constexpr const char* kPassLimitReached = "Kasipakkaa on selattu liikaa. Pasianssi ei mennyt lapi.";
constexpr const char* kWon = "Pasianssi meni lapi! :)";
constexpr const char* kNextCardsHidden =
    "Ei kannata jatkaa. Kaikki seuraavaksi peruspakkaan kayvat kortit ovat piilopinossa.";

}  // namespace texts
