#include "MainRoadPlayer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "AutoPlayer.h"
#include "config/Config.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Texture.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxFail.h"
#include "scene/BoxOverview.h"
#include "scene/BoxRevive.h"
#include "scene/BoxStage.h"
#include "scene/BoxWin.h"
#include "scene/ComicScene.h"
#include "scene/FormMenu.h"
#include "scene/FormStage.h"
#include "scene/LoadingScene.h"
#include "scene/SoundSetting.h"

using engine::Node;
using engine::Vec2;

namespace {

// A person looks at a new screen or dialog for a moment before tapping.
constexpr int kSettleFrames = 20;
// The comic is tapped through at this pace (a tap at its first frames is ignored).
constexpr int kComicTapEvery = 8;
// Where the map's stage buttons are tapped: clear of the top and bottom bars.
constexpr float kBandLow = 260.0f;
constexpr float kBandHigh = 1040.0f;
// A drag of the map starts here, left of the stage path.
constexpr float kDragX = 24.0f;
constexpr float kDragStep = 40.0f;
constexpr int kMaxDrags = 12;

engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }

// A direct child of the running scene of the class: the scene's main layer.
template <class T>
T* mainLayer() {
    engine::Scene* scene = runner().getRunningScene();
    if (scene == nullptr) return nullptr;
    for (Node* child : scene->getChildren()) {
        if (auto* hit = dynamic_cast<T*>(child)) return hit;
    }
    return nullptr;
}

// The first node of the class below `from` (the running scene when null), depth-first.
template <class T>
T* findNode(Node* from = nullptr) {
    if (from == nullptr) from = runner().getRunningScene();
    if (from == nullptr) return nullptr;
    if (auto* hit = dynamic_cast<T*>(from)) return hit;
    for (Node* child : from->getChildren()) {
        if (T* hit = findNode<T>(child)) return hit;
    }
    return nullptr;
}

// No transition mask is running: the screen can be used.
bool idle() { return findNode<BoxChange>() == nullptr; }

std::string dialogName(Node* node) {
    if (auto* box = dynamic_cast<BoxStage*>(node)) {
        return "BoxStage (stage entry, stage " + std::to_string(box->getStageId()) + ")";
    }
    if (auto* win = dynamic_cast<BoxWin*>(node)) {
        return win->getMode() == 1 ? "BoxWin (timed match ended)" : "BoxWin (stage won)";
    }
    if (dynamic_cast<BoxFail*>(node) != nullptr) return "BoxFail (stage lost)";
    if (dynamic_cast<BoxRevive*>(node) != nullptr) return "BoxRevive (revive offer)";
    if (dynamic_cast<SoundSetting*>(node) != nullptr) return "SoundSetting";
    if (dynamic_cast<BoxOverview*>(node) != nullptr) return "BoxOverview";
    return "";
}

void collectDialogs(Node* node, std::set<std::pair<const void*, std::string>>& found) {
    std::string name = dialogName(node);
    if (!name.empty()) found.emplace(node, std::move(name));
    for (Node* child : node->getChildren()) collectDialogs(child, found);
}

engine::ScrollView* enclosingScrollView(Node* node) {
    for (Node* p = node != nullptr ? node->getParent() : nullptr; p != nullptr; p = p->getParent()) {
        if (auto* sv = dynamic_cast<engine::ScrollView*>(p)) return sv;
    }
    return nullptr;
}

}  // namespace

MainRoadPlayer::MainRoadPlayer(std::FILE* out, Options options) : print_(out, true), options_(options) {}

MainRoadPlayer::MainRoadPlayer(std::FILE* out) : MainRoadPlayer(out, Options()) {}

// ---- looking and touching -----------------------------------------------------------

engine::Widget* MainRoadPlayer::findButton(const std::string& name, Node* root) {
    if (root == nullptr) root = runner().getRunningScene();
    if (root == nullptr || !root->isVisible()) return nullptr;
    if (auto* w = dynamic_cast<engine::Widget*>(root)) {
        if (w->getName() == name && w->isEnabled() && w->isTouchEnabled()) return w;
    }
    for (Node* child : root->getChildren()) {
        if (engine::Widget* hit = findButton(name, child)) return hit;
    }
    return nullptr;
}

Vec2 MainRoadPlayer::worldCentre(Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

void MainRoadPlayer::tap(Node* node) {
    if (node == nullptr) return;
    const Vec2 at = worldCentre(node);
    runner().touchBegan(at);
    runner().touchEnded(at);
}

std::string MainRoadPlayer::describeScene(engine::Scene* scene) {
    if (scene == nullptr) return "none";
    for (Node* child : scene->getChildren()) {
        if (dynamic_cast<LoadingScene*>(child) != nullptr) return "LoadingScene";
        if (dynamic_cast<FormMenu*>(child) != nullptr) return "FormMenu";
        if (dynamic_cast<ComicScene*>(child) != nullptr) return "ComicScene";
        if (auto* map = dynamic_cast<FormStage*>(child)) {
            return "FormStage (chapter " + std::to_string(map->getChapter()) + ")";
        }
        if (auto* level = dynamic_cast<NewGameLayer*>(child)) {
            return "NewGameLayer (stage " + std::to_string(level->levelInfo.id) + ", " +
                   (level->gameType == kGameTime ? "timed match" : "story") + ")";
        }
    }
    return "a scene of " + std::to_string(scene->getChildrenCount()) + " nodes";
}

// ---- time ------------------------------------------------------------------------------

void MainRoadPlayer::frame() {
    // Textures decode on the cache's worker thread while frames go by; a real frame loop
    // leaves it time, so does this one.
    if (engine::TextureCache::instance().getPendingAsyncCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runner().step(options_.frameTime);
    ++frames_;
    observe();
}

void MainRoadPlayer::observe() {
    engine::Scene* scene = runner().getRunningScene();
    if (scene != lastScene_) {
        lastScene_ = scene;
        openDialogs_.clear();
        print_("scene: %s", describeScene(scene).c_str());
    }
    std::set<std::pair<const void*, std::string>> now;
    if (scene != nullptr) collectDialogs(scene, now);
    for (const auto& dialog : now) {
        if (openDialogs_.count(dialog) == 0) print_("dialog: %s", dialog.second.c_str());
    }
    openDialogs_ = std::move(now);
}

bool MainRoadPlayer::stepUntil(const std::function<bool()>& done, const std::string& what, long cap) {
    if (cap < 0) cap = options_.stepFrameCap;
    for (long i = 0; i < cap; ++i) {
        if (done()) return true;
        frame();
    }
    if (done()) return true;
    return stuck(what + " did not happen within " + std::to_string(cap) + " frames");
}

void MainRoadPlayer::settle(int n) {
    for (int i = 0; i < n; ++i) frame();
}

bool MainRoadPlayer::stuck(const std::string& what) {
    result_.outcome = Outcome::Stuck;
    result_.message = what + " (scene: " + describeScene(runner().getRunningScene()) + ")";
    return false;
}

// ---- the road ----------------------------------------------------------------------------

MainRoadPlayer::Result MainRoadPlayer::run() {
    result_ = Result();
    observe();
    bool ok = enterFromLaunch();
    while (ok && static_cast<int>(result_.stages.size()) < options_.stages) ok = playStage();
    if (ok) {
        result_.outcome = Outcome::Finished;
        print_("played %zu stage(s); stopping", result_.stages.size());
    } else if (result_.outcome == Outcome::Stuck) {
        print_("stuck: %s", result_.message.c_str());
    } else {
        print_("stopping: %s", result_.message.c_str());
    }
    std::vector<int> played;
    for (const StageRecord& r : result_.stages) {
        if (std::find(played.begin(), played.end(), r.stage) == played.end()) played.push_back(r.stage);
    }
    printProfile(played);
    result_.frames = frames_;
    return result_;
}

bool MainRoadPlayer::enterFromLaunch() {
    // Already past the menu (a later screen was running): nothing to enter.
    if (mainLayer<FormStage>() != nullptr || mainLayer<NewGameLayer>() != nullptr) {
        return stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map");
    }
    if (!stepUntil([] { return mainLayer<FormMenu>() != nullptr && idle(); }, "the main menu")) return false;
    settle(kSettleFrames);
    engine::Widget* guest = findButton("guest", mainLayer<FormMenu>());
    if (guest == nullptr) return stuck("the menu has no \"guest\" button");
    tap(guest);
    if (!stepUntil([] { return mainLayer<ComicScene>() != nullptr || mainLayer<FormStage>() != nullptr; },
                   "the change from the menu")) {
        return false;
    }

    // The intro comic of the first start: tapped through page by page.
    long sinceTap = 0;
    auto pastComic = [&sinceTap] {
        ComicScene* comic = mainLayer<ComicScene>();
        if (comic == nullptr) return true;
        if (++sinceTap >= kComicTapEvery) {
            sinceTap = 0;
            if (engine::Widget* back = findButton("itemBack", comic)) tap(back);
        }
        return false;
    };
    if (!stepUntil(pastComic, "the end of the intro comic")) return false;
    return stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map");
}

bool MainRoadPlayer::scrollIntoView(engine::Widget* widget) {
    engine::ScrollView* sv = enclosingScrollView(widget);
    for (int drag = 0; drag < kMaxDrags; ++drag) {
        const float y = worldCentre(widget).y;
        if (y >= kBandLow && y <= kBandHigh) return true;
        if (sv == nullptr) return stuck("\"" + widget->getName() + "\" is off the screen and nothing scrolls");
        // Drag the map the way the finger would: the content follows it.
        const float want = (kBandLow + kBandHigh) * 0.5f - y;
        const float distance = std::max(-(kBandHigh - kBandLow), std::min(kBandHigh - kBandLow, want));
        const float from = distance > 0.0f ? kBandLow : kBandHigh;
        const float to = from + distance;
        Vec2 at(kDragX, from);
        runner().touchBegan(at);
        const int steps = std::max(1, static_cast<int>(std::abs(distance) / kDragStep));
        for (int i = 1; i <= steps; ++i) {
            at.y = from + distance * static_cast<float>(i) / static_cast<float>(steps);
            runner().touchMoved(at);
        }
        runner().touchEnded(Vec2(kDragX, to));
        const float moved = worldCentre(widget).y - y;
        frame();
        if (std::abs(moved) < 0.5f) break;  // at the end of the map
    }
    const float y = worldCentre(widget).y;
    if (y >= kBandLow && y <= kBandHigh) return true;
    return stuck("the map does not scroll \"" + widget->getName() + "\" into view (y " + std::to_string(y) + ")");
}

bool MainRoadPlayer::playStage() {
    if (!stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map")) return false;
    settle(kSettleFrames);

    const int stage = Config::getCurStageID();
    const int chapter = Config::getChaptersID(stage);
    FormStage* map = mainLayer<FormStage>();

    // The current stage lies in another chapter: the map's arrow leads there.
    if (map->getChapter() != chapter) {
        const char* arrow = chapter > map->getChapter() ? "next" : "pre";
        engine::Widget* button = findButton(arrow, map);
        if (button == nullptr) {
            result_.outcome = Outcome::Blocked;
            result_.message = "stage " + std::to_string(stage) + " is in chapter " + std::to_string(chapter) +
                              ", and the map of chapter " + std::to_string(map->getChapter()) +
                              " does not open the way there (\"" + arrow + "\" is locked)";
            return false;
        }
        if (!scrollIntoView(button)) return false;
        print_("tap: \"%s\" (to chapter %d)", arrow, chapter);
        const int from = map->getChapter();
        tap(button);
        return stepUntil(
            [from] {
                FormStage* m = mainLayer<FormStage>();
                return m != nullptr && m->getChapter() != from && idle();
            },
            "the map of the next chapter");
    }

    const std::vector<int>& stages = Config::getChapters(chapter).stages;
    const auto it = std::find(stages.begin(), stages.end(), stage);
    const int position = static_cast<int>(it - stages.begin()) + 1;
    const std::string name = "stage_" + std::to_string(position);
    engine::Widget* button = findButton(name, map);
    if (button == nullptr) return stuck("the map has no open button \"" + name + "\" for stage " + std::to_string(stage));
    if (!scrollIntoView(button)) return false;
    print_("tap: \"%s\" (stage %d of chapter %d)", name.c_str(), stage, chapter);
    tap(button);
    observe();

    // The stage-entry dialog.
    if (!stepUntil([] { return findNode<BoxStage>() != nullptr; }, "the stage-entry dialog")) return false;
    settle(kSettleFrames);
    engine::RefPtr<BoxStage> entry(findNode<BoxStage>());
    if (!entry) return stuck("the stage-entry dialog closed by itself");
    engine::Widget* start = findButton("start", entry.get());
    if (start == nullptr) return stuck("the stage-entry dialog has no \"start\" button");
    const int refusedBefore = entry->refusedStarts();
    print_("tap: \"start\"");
    tap(start);
    observe();
    if (entry->refusedStarts() > refusedBefore) {
        User* user = Config::getUser();
        result_.outcome = Outcome::Refused;
        result_.message = "the stage entry refused stage " + std::to_string(stage) + ": stamina " +
                          std::to_string(user->getVit()) + " (a start takes " + std::to_string(BoxStage::kStartVit) +
                          "), coins " + std::to_string(user->getCoin());
        return false;
    }
    if (!entry->isStarted()) return stuck("the tap on \"start\" neither started nor was refused");
    entry.reset();

    // The level.
    if (!stepUntil([] { return mainLayer<NewGameLayer>() != nullptr; }, "the level")) return false;
    engine::RefPtr<NewGameLayer> level(mainLayer<NewGameLayer>());
    if (options_.onLevelStart) options_.onLevelStart(level.get());
    AutoPlayer player(level.get(), nullptr);
    long waited = 0;
    player.setReviveHandler([this, &waited] { return declineRevive(waited); });
    const AutoPlayer::Result played = player.play(options_.levelFrameCap, options_.frameTime);
    frames_ += played.frames;
    observe();
    if (!played.finished) {
        return stuck("stage " + std::to_string(stage) + " did not end within " +
                     std::to_string(options_.levelFrameCap) + " frames");
    }
    StageRecord record;
    record.stage = stage;
    record.chapter = chapter;
    record.won = played.dialog == "win";
    record.stars = played.stars;
    record.score = played.score;
    record.shots = played.shots;
    result_.stages.push_back(record);
    print_("level: stage %d %s, %d star(s), score %d, %d shots, %.1f s of play", stage, record.won ? "won" : "lost",
          record.stars, record.score, record.shots, played.seconds);
    level.reset();

    // The result dialog, and back to the map.
    auto resultDialog = []() -> Node* {
        if (BoxWin* win = findNode<BoxWin>()) return win;
        return findNode<BoxFail>();
    };
    if (!stepUntil([&resultDialog] { return resultDialog() != nullptr; }, "the result dialog")) return false;
    settle(kSettleFrames);
    Node* dialog = resultDialog();
    engine::Widget* next = dialog != nullptr ? findButton("continue", dialog) : nullptr;
    if (next == nullptr) return stuck("the result dialog has no \"continue\" button");
    print_("tap: \"continue\"");
    tap(next);
    return stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map after the level");
}

bool MainRoadPlayer::declineRevive(long& waited) {
    observe();
    BoxRevive* offer = findNode<BoxRevive>();
    if (offer == nullptr) {
        if (++waited < options_.stepFrameCap) return false;
        // Never leave the level hanging on an offer that cannot be seen.
        print_("no revive dialog appeared; declining the offer");
        engine::NotificationCenter::instance().post("CancelRevive");
        return true;
    }
    if (++waited < kSettleFrames) return false;
    engine::Widget* exit = findButton("exit", offer);
    if (exit == nullptr) {
        if (waited < options_.stepFrameCap) return false;
        print_("the revive dialog has no \"exit\" button; declining the offer");
        engine::NotificationCenter::instance().post("CancelRevive");
        return true;
    }
    print_("tap: \"exit\" (no revive)");
    tap(exit);
    return true;
}

void MainRoadPlayer::printProfile(const std::vector<int>& stages) const {
    User* user = Config::getUser();
    if (user == nullptr) return;
    print_("profile: coins %d, diamonds %d, stamina %d/%d", user->getCoin(), user->getItemNum("dm"), user->getVit(),
          user->getVitMax());
    std::string stars;
    for (int s : stages) {
        if (!stars.empty()) stars += ", ";
        stars += "stage " + std::to_string(s) + " " + std::to_string(user->getStageStar(s));
    }
    print_("stars: %s", stars.empty() ? "no stage played" : stars.c_str());
    print_("current chapter %d, current stage %d", user->getCurChapters(), Config::getCurStageID());
}
