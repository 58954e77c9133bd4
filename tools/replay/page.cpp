#include "page.h"

#include "html.h"
#include "player.h"
#include "replay_assets.h"

namespace {

// The page's file holds the games' data where it names them; they come between its two halves.
constexpr std::string_view kGames = "{{games}}";

std::string_view Before() {
    return kReplayHtml.substr(0, kReplayHtml.find(kGames));
}

std::string_view After() {
    return kReplayHtml.substr(kReplayHtml.find(kGames) + kGames.size());
}

}  // namespace

Page::Page()
    : page_(Filled(Before(), {{"head", kPageHeadHtml},
                              {"style", kReplayCss},
                              {"playerStyle", kPlayerCss},
                              {"player", kPlayerHtml}})) {}

void Page::Add(const RunGame& game) {
    if (!first_) page_ += ',';
    page_ += PlayerData(game);
    first_ = false;
}

std::string& Page::Finish() {
    page_ += Filled(After(), {{"playerScript", PlayerScript()}, {"script", kReplayJs}});
    return page_;
}
