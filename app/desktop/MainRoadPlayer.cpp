#include "MainRoadPlayer.h"

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include <algorithm>
#include <chrono>
#include <thread>

#include "AutoPlayer.h"
#include "config/Config.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/Texture.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxFail.h"
#include "scene/BoxGetTicket.h"
#include "scene/BoxNewbie.h"
#include "scene/BoxOverview.h"
#include "scene/BoxRevive.h"
#include "scene/BoxStage.h"
#include "scene/BoxTimeStage.h"
#include "scene/BoxWin.h"
#include "scene/ComicScene.h"
#include "scene/FormMenu.h"
#include "scene/FormStage.h"
#include "scene/LoadingScene.h"
#include "scene/SoundSetting.h"
#include "store/Box5Star.h"
#include "store/BoxAd.h"
#include "store/BoxFaceBookInvite.h"
#include "store/BoxFb.h"
#include "store/BoxMakeUp.h"
#include "store/BoxPresent.h"
#include "store/Grants.h"
#include "store/BoxReward.h"
#include "store/BoxSign.h"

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

// ---- the map's pop-up boxes ------------------------------------------------------------

struct PopUp {
    const char* name;
    const char* answer;  // the button a person presses
    bool (*is)(Node*);
};

template <class T>
bool isA(Node* node) {
    return dynamic_cast<T*>(node) != nullptr;
}

const PopUp kPopUps[] = {
    {"BoxReward (reward list)", "btn_ok", isA<BoxReward>},
    {"BoxSign (sign-in)", "okBtn", isA<BoxSign>},
    {"BoxMakeUp (compensation)", "btn_ok", isA<BoxMakeUp>},
    {"BoxPresent (gift)", "btn_ok", isA<BoxPresent>},
    {"BoxAd (advert reward)", "btn_ok", isA<BoxAd>},
    {"Box5Star (rating prompt)", "exit", isA<Box5Star>},
};

const PopUp* popUpOf(Node* node) {
    for (const PopUp& p : kPopUps) {
        if (p.is(node)) return &p;
    }
    return nullptr;
}

std::string popUpName(Node* node) {
    if (const PopUp* p = popUpOf(node)) return p->name;
    if (dynamic_cast<BoxFb*>(node) != nullptr) return "BoxFb (social pages)";
    return "";
}

// The first pop-up below `from`, depth-first.
Node* findPopUp(Node* from) {
    if (from == nullptr) return nullptr;
    if (popUpOf(from) != nullptr) return from;
    for (Node* child : from->getChildren()) {
        if (Node* hit = findPopUp(child)) return hit;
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
    if (dynamic_cast<BoxFaceBookInvite*>(node) != nullptr) return "BoxFaceBookInvite (friend invitation)";
    if (dynamic_cast<BoxTimeStage*>(node) != nullptr) return "BoxTimeStage (timed-match entry)";
    if (dynamic_cast<BoxGetTicket*>(node) != nullptr) return "BoxGetTicket (tickets)";
    if (dynamic_cast<BoxReward*>(node) != nullptr) return "BoxReward (reward list)";
    return popUpName(node);
}

// Whether nodes of a class can have a dialog name at all: the casts answer the same for
// every node of one class, and the walk runs every frame over every node.
bool mayBeDialog(Node* node) {
    static std::unordered_map<std::type_index, bool> byClass;
    const std::type_index type(typeid(*node));
    auto it = byClass.find(type);
    if (it == byClass.end()) it = byClass.emplace(type, !dialogName(node).empty()).first;
    return it->second;
}

void collectDialogs(Node* node, std::set<std::pair<const void*, std::string>>& found) {
    if (mayBeDialog(node)) {
        std::string name = dialogName(node);
        if (!name.empty()) found.emplace(node, std::move(name));
    }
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
    const GrantReport grantReport(this);
    observe();
    bool ok = enterFromLaunch();
    while (ok && static_cast<int>(result_.stages.size()) < options_.stages) {
        if (timedMatchDue()) ok = playTimedMatch();
        if (ok) ok = playStage();
    }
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

    if (!answerPopUps()) return false;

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
    if (!tapTutorialHole(map, "the map's first stage")) {
        if (!scrollIntoView(button)) return false;
        print_("tap: \"%s\" (stage %d of chapter %d)", name.c_str(), stage, chapter);
        tap(button);
    }
    observe();

    // The stage-entry dialog.
    if (!stepUntil([] { return findNode<BoxStage>() != nullptr; }, "the stage-entry dialog")) return false;
    settle(kSettleFrames);
    engine::RefPtr<BoxStage> entry(findNode<BoxStage>());
    if (!entry) return stuck("the stage-entry dialog closed by itself");
    engine::Widget* start = findButton("start", entry.get());
    if (start == nullptr) return stuck("the stage-entry dialog has no \"start\" button");
    const int refusedBefore = entry->refusedStarts();
    if (followEntryTutorial(entry.get())) {
        settle(kSettleFrames);
    } else {
        print_("tap: \"start\"");
        tap(start);
    }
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
    player.setEventOutput(print_);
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

// ---- the tutorial ---------------------------------------------------------------------------

namespace {

BoxNewbie* shownOverlay(Node* from) {
    for (Node* child : from->getChildren()) {
        if (!child->isVisible()) continue;
        if (auto* overlay = dynamic_cast<BoxNewbie*>(child)) return overlay;
        if (BoxNewbie* below = shownOverlay(child)) return below;
    }
    return nullptr;
}

}  // namespace

bool MainRoadPlayer::tapTutorialHole(Node* root, const std::string& what) {
    if (root == nullptr || !Config::_isNewbie) return false;
    BoxNewbie* overlay = shownOverlay(root);
    if (overlay == nullptr) return false;
    const Vec2 hole = overlay->getHoleCentre();
    print_("tutorial: %s, tap the hole at (%.0f, %.0f)", what.c_str(), hole.x, hole.y);
    runner().touchBegan(hole);
    runner().touchEnded(hole);
    observe();
    return true;
}

bool MainRoadPlayer::followEntryTutorial(BoxStage* entry) {
    if (!tapTutorialHole(entry, "the stage entry's item")) return false;
    settle(kSettleFrames);
    return tapTutorialHole(entry, "the stage entry's start");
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

// ---- what the road is given -------------------------------------------------------------

MainRoadPlayer::GrantReport::GrantReport(const MainRoadPlayer* player) {
    grants::setWatcher([player](const stRewardInfo& reward) {
        player->print_("grant: %s x%d", reward.item.idStr.c_str(), reward.count);
    });
}

MainRoadPlayer::GrantReport::~GrantReport() { grants::setWatcher(nullptr); }

bool MainRoadPlayer::answerPopUps() {
    constexpr int kMostAtOnce = 8;
    // The sign-in opens half a second after the map.
    settle(kSettleFrames);
    bool signClaimed = false;
    for (int i = 0; i < kMostAtOnce; ++i) {
        engine::RefPtr<Node> box(findPopUp(mainLayer<FormStage>()));
        if (!box) return true;
        // A person waits for the sign-in to stamp today, closes its reward list, then the sign-in.
        auto* sign = dynamic_cast<BoxSign*>(box.get());
        if (sign != nullptr && !signClaimed) {
            signClaimed = true;
            if (!stepUntil([sign] { return findNode<BoxReward>(sign) != nullptr; }, "the sign-in's claim")) return false;
            settle(kSettleFrames);
            box = findNode<BoxReward>(sign);
        }
        const PopUp* popUp = popUpOf(box.get());
        engine::Widget* button = findButton(popUp->answer, box.get());
        if (button == nullptr) return stuck(std::string(popUp->name) + " has no \"" + popUp->answer + "\" button");
        print_("tap: \"%s\" (%s)", popUp->answer, popUp->name);
        tap(button);
        if (!stepUntil([&box] { return box->getParent() == nullptr; }, std::string("the close of ") + popUp->name)) {
            return false;
        }
    }
    return stuck("the map keeps opening boxes");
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

// ---- the timed match ---------------------------------------------------------------------

bool MainRoadPlayer::timedMatchDue() const {
    return !timedPlayed_ && engine::Settings::instance().getInt("WeekMatchTicket", 0) > 0;
}

bool MainRoadPlayer::playTimedMatch() {
    timedPlayed_ = true;
    if (!stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map")) return false;
    settle(kSettleFrames);
    const int chapter = mainLayer<FormStage>()->getChapter();
    engine::Widget* open = findButton("btn_8", mainLayer<FormStage>());
    if (open == nullptr) return stuck("the bottom bar has no timed-match button \"btn_8\"");
    print_("tap: \"btn_8\" (timed match, %d ticket(s))", engine::Settings::instance().getInt("WeekMatchTicket", 0));
    tap(open);
    observe();
    if (!stepUntil([] { return findNode<BoxTimeStage>() != nullptr; }, "the timed-match entry")) return false;
    settle(kSettleFrames);
    engine::RefPtr<BoxTimeStage> entry(findNode<BoxTimeStage>());
    engine::Widget* start = findButton("start", entry.get());
    if (start == nullptr) return stuck("the timed-match entry has no \"start\" button");
    print_("tap: \"start\" (timed match)");
    tap(start);
    observe();
    if (!entry->isStarted()) {
        print_("timed match: the start was refused (%d refusal(s)); going on with the stages", entry->refusedStarts());
        entry.reset();
        return closeTimedEntry();
    }
    entry.reset();

    auto timedLevel = [] {
        NewGameLayer* level = mainLayer<NewGameLayer>();
        return level != nullptr && level->gameType == kGameTime ? level : nullptr;
    };
    if (!stepUntil([&timedLevel] { return timedLevel() != nullptr; }, "the timed match")) return false;
    engine::RefPtr<NewGameLayer> level(timedLevel());
    AutoPlayer player(level.get(), nullptr);
    player.setEventOutput(print_);  // the power-ups used
    const AutoPlayer::Result played = player.play(options_.levelFrameCap, options_.frameTime);
    frames_ += played.frames;
    observe();
    if (!played.finished) return stuck("the timed match did not end within " + std::to_string(options_.levelFrameCap) + " frames");
    level.reset();
    TimedRecord record;
    record.score = played.score;
    record.shots = played.shots;
    print_("timed match: score %d, %d shots, %.1f s of play", played.score, played.shots, played.seconds);

    if (!stepUntil([] { return findNode<BoxWin>() != nullptr; }, "the timed match's result dialog")) return false;
    settle(kSettleFrames);
    engine::Widget* next = findButton("continue", findNode<BoxWin>());
    if (next == nullptr) return stuck("the timed match's result dialog has no \"continue\" button");
    print_("tap: \"continue\"");
    tap(next);
    if (!stepUntil(
            [chapter] {
                FormStage* map = mainLayer<FormStage>();
                return map != nullptr && map->getChapter() == chapter && idle() && findNode<BoxTimeStage>() != nullptr;
            },
            "the map of chapter " + std::to_string(chapter) + " with the timed-match entry")) {
        return false;
    }
    settle(kSettleFrames);
    const bool collected = collectDailyTier(record);
    result_.timed.push_back(record);
    return collected && closeTimedEntry();
}

bool MainRoadPlayer::collectDailyTier(TimedRecord& record) {
    BoxTimeStage* entry = findNode<BoxTimeStage>();
    engine::Widget* collect = entry != nullptr ? findButton("daily_receive", entry) : nullptr;
    if (collect == nullptr) {
        const stWeekInfo* next = BoxTimeStage::dailyTier(engine::Settings::instance().getInt("DailyMatchLv", 0) + 1);
        print_("timed match: no daily tier to collect (today's score %d, the next tier needs %d)",
              BoxTimeStage::todayScore(), next != nullptr ? next->score : 0);
        return true;
    }
    const int before = engine::Settings::instance().getInt("DailyMatchLv", 0);
    print_("tap: \"daily_receive\"");
    tap(collect);
    observe();
    record.dailyTier = engine::Settings::instance().getInt("DailyMatchLv", 0);
    if (record.dailyTier != before + 1) return stuck("the daily tier was not collected");
    print_("timed match: daily tier %d collected", record.dailyTier);
    if (!stepUntil([] { return findNode<BoxReward>() != nullptr; }, "the reward list")) return false;
    settle(kSettleFrames);
    engine::Widget* ok = findButton("btn_ok", findNode<BoxReward>());
    if (ok == nullptr) return stuck("the reward list has no \"btn_ok\" button");
    print_("tap: \"btn_ok\" (reward list)");
    tap(ok);
    return stepUntil([] { return findNode<BoxReward>() == nullptr; }, "the reward list to close");
}

bool MainRoadPlayer::closeTimedEntry() {
    BoxTimeStage* entry = findNode<BoxTimeStage>();
    engine::Widget* exit = entry != nullptr ? findButton("exit", entry) : nullptr;
    if (exit == nullptr) return stuck("the timed-match entry has no \"exit\" button");
    print_("tap: \"exit\" (timed-match entry)");
    tap(exit);
    return stepUntil([] { return findNode<BoxTimeStage>() == nullptr; }, "the timed-match entry to close");
}
