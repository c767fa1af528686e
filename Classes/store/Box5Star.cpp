/*
 * Shows the rating prompt and ends it in one of two ways. Both buttons play the same closing
 * frames and hand close a callback for what follows: the store page for OK, a later stage for
 * exit. The isClosing check lets only the first press count, so the two outcomes exclude each
 * other.
 */
#include "store/Box5Star.h"

#include "scene/MapUi.h"
#include "store/WebPages.h"

namespace {

constexpr const char* kLayout = "res/box_5star.csb";
constexpr int kOpenEnd = 100;
constexpr int kLoopStart = 100;
constexpr int kLoopEnd = 265;
constexpr int kCloseStart = 300;
constexpr int kCloseEnd = 350;

}  // namespace

Box5Star* Box5Star::create() { return engine::createAutoreleased<Box5Star>(); }

bool Box5Star::init() {
    if (!engine::Layer::init() || !loadLayout(kLayout)) return false;
    playOpening(kOpenEnd, kLoopStart, kLoopEnd);
    bindButton("btn_ok", [this](engine::Ref* sender) { sure(sender); });
    bindButton("exit", [this](engine::Ref* sender) { exit(sender); });
    return true;
}

void Box5Star::sure(engine::Ref*) {
    if (isClosing()) return;
    // Set at the press itself, ahead of the closing frames and the store page.
    mapui::settings().setBool("FiveStar", true);
    close(kCloseStart, kCloseEnd, [this] { openStorePage(); });
}

void Box5Star::exit(engine::Ref*) {
    if (isClosing()) return;
    close(kCloseStart, kCloseEnd, [this] { postponeRatingPrompt(); });
}

void Box5Star::openStorePage() { webpages::open(webpages::kStorePage); }

void Box5Star::postponeRatingPrompt() {
    engine::Settings& settings = mapui::settings();
    // With nothing stored the stage counts as 8, so the first refusal stores 8 + 6 = 14 and the
    // next one 20.
    settings.setInt("FiveStarNoticeStage", settings.getInt("FiveStarNoticeStage", kFirstStage) + kPostpone);
}
