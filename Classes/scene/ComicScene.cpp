/*
 * Plays three animated layouts in a row and then opens the chapter map. Each page's timeline calls
 * pageEnded() at its last frame, which either shows the next page or leaves, so the chain drives
 * itself once init() has shown page 1. A page that fails to load or play calls pageEnded()
 * directly, and the comic still reaches the map. Pages are numbered from 1 while the arrays start
 * at 0, so lookups go through validPage() first.
 */
#include "scene/ComicScene.h"

#include <string>

#include "config/Config.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"

namespace {

constexpr const char* kTag = "comic";
constexpr const char* kAnimation = "p1";

struct PageInfo {
    const char* file;
    // First and last frame of the page's closing part, to which a tap jumps.
    int tailStart;
    int tailEnd;
};

const PageInfo kPageInfo[ComicScene::kPages] = {
    {"res/box_manhua_1.csb", 400, 520},
    {"res/box_manhua_2.csb", 400, 500},
    {"res/box_manhua_3.csb", 200, 280},
};

bool validPage(int page) { return page >= 1 && page <= ComicScene::kPages; }

}  // namespace

engine::Scene* ComicScene::createScene() { return mapui::sceneWith<ComicScene>(); }

ComicScene* ComicScene::create() { return engine::createAutoreleased<ComicScene>(); }

bool ComicScene::init() {
    if (!engine::Layer::init()) return false;
    showPage(1);
    return true;
}

int ComicScene::tailStart(int page) { return validPage(page) ? kPageInfo[page - 1].tailStart : 0; }
int ComicScene::tailEnd(int page) { return validPage(page) ? kPageInfo[page - 1].tailEnd : 0; }

engine::Timeline* ComicScene::getTimeline(int page) const {
    return validPage(page) ? _timelines[page - 1].get() : nullptr;
}

engine::Node* ComicScene::getPage(int page) const { return validPage(page) ? _pages[page - 1] : nullptr; }

void ComicScene::showPage(int page) {
    // Pages come in order, once each.
    if (page != shown_ + 1 || !validPage(page)) return;
    // Counted before loading, so a page that fails also uses up its number and pageEnded() can
    // pass the guard for the next one.
    shown_ = page;
    const PageInfo& info = kPageInfo[page - 1];

    engine::Node* layout = engine::LayoutLoader::createNode(info.file);
    engine::Timeline* timeline = mapui::runTimeline(layout, info.file);
    if (timeline == nullptr) {
        // A page that cannot be shown must not stop the comic.
        engine::logError(kTag, "page %d (\"%s\") cannot be shown; going on", page, info.file);
        pageEnded(page);
        return;
    }
    addChild(layout);  // over the pages before it
    _pages[page - 1] = layout;
    _timelines[page - 1] = timeline;
    if (!timeline->play(kAnimation, false)) {
        engine::logError(kTag, "page %d (\"%s\") has no \"%s\"; going on", page, info.file, kAnimation);
        pageEnded(page);
        return;
    }

    if (auto* panel = dynamic_cast<engine::Widget*>(layout->getChildByName("itemBack"))) {
        panel->setTouchEnabled(true);
        panel->addClickListener([this, page](engine::Ref*) { skip(page); });
    } else {
        engine::logError(kTag, "page %d (\"%s\") has no panel \"itemBack\"", page, info.file);
    }
    // Without this callback the comic would stay on the page, since nothing else moves it on after
    // a normal play.
    timeline->setLastFrameCallFunc([this, page] { pageEnded(page); });
}

// A repeated end of the same page does no harm: showPage() refuses a page already shown, and
// returnToStageMap() runs once.
void ComicScene::pageEnded(int page) {
    if (page < kPages) {
        showPage(page + 1);
    } else {
        returnToStageMap();
    }
}

void ComicScene::skip(int page) {
    engine::Timeline* timeline = getTimeline(page);
    if (timeline == nullptr) return;
    const int frame = timeline->getCurrentFrame();
    // On page 1 a tap at frame 150 plays 400 to 520, while one at frame 450 is ignored, so the
    // tail can't be restarted. The tail's end then leads on through the page's end callback.
    if (frame > 1 && frame < tailStart(page)) timeline->gotoFrameAndPlay(tailStart(page), tailEnd(page), false);
}

void ComicScene::returnToStageMap() {
    if (leaving_) return;
    leaving_ = true;
    User* user = Config::getUser();
    // Without a user the map opens at chapter 1.
    BoxChange::openScene(mapui::sceneWith<FormStage>(user != nullptr ? user->getCurChapters() : 1));
}
