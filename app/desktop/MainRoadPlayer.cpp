/*
 * Drives the running game from its menu to the chapter map and through levels by sending touches
 * to the scene runner, printing what it sees and does. run() enters the map once, then alternates
 * a due timed match with playStage() until enough stage records exist; the shots inside a level
 * are left to AutoPlayer. Waiting goes through stepUntil(), which calls frame(), which steps the
 * runner and then lets observe() print scene and dialog changes. The steps return false on
 * failure, with result_ already holding the outcome and message, so callers just pass the false
 * up. Frames run between finding a node and using it, so nodes are looked up again or held in a
 * RefPtr.
 */
#include "MainRoadPlayer.h"

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include <algorithm>
#include <chrono>
#include <thread>

#include "AutoPlayer.h"
#include "config/Config.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/Texture.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxBottom.h"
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
#include "store/BoxBuyItem.h"
#include "store/BoxEnhance.h"
#include "store/BoxFaceBookInvite.h"
#include "store/BoxFb.h"
#include "store/BoxFirstCharge.h"
#include "store/BoxMakeUp.h"
#include "store/BoxPresent.h"
#include "store/BoxReward.h"
#include "store/BoxShop.h"
#include "store/BoxSign.h"
#include "store/BoxTask.h"
#include "store/Grants.h"
#include "store/ItemShop.h"
#include "store/PaySettlement.h"
#include "store/TaskRow.h"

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
// The finger's travel per move, used as a divisor and rounded down: a drag of 550 becomes 13 moves
// of about 42, so one move is usually a little longer than this.
constexpr float kDragStep = 40.0f;
// One drag covers at most the height of the band, so on the map twelve of them reach 12 * 780 =
// 9360 units.
constexpr int kMaxDrags = 12;

engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }

// A direct child of the running scene of the class: the scene's main layer.
template <class T>
T* mainLayer() {
    // The scene is asked for on each call because a change of scene replaces the layer; a pointer
    // from an earlier call must not be trusted after frames have run. Deeper nodes are not
    // searched, unlike in findNode().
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
    // A null argument widens the search to the whole scene. A caller passing on the result of
    // another lookup has to check it first if it means to stay below that node.
    if (from == nullptr) from = runner().getRunningScene();
    if (from == nullptr) return nullptr;
    if (auto* hit = dynamic_cast<T*>(from)) return hit;
    for (Node* child : from->getChildren()) {
        if (T* hit = findNode<T>(child)) return hit;
    }
    return nullptr;
}

// ---- the map's pop-up boxes and the store ----------------------------------------------

// A new dialog's opening range has played (the longest is 60 frames at 60 per second).
constexpr int kOpeningFrames = 44;
// The sign-in opens half a second after the map: the road waits a little longer.
constexpr long kSignInWait = 40;
// Claims from one tab at the most (more rows than the sample tables hold).
constexpr int kMostRows = 20;
// Once in a while a person spends diamonds in the shop: after every this many stages.
constexpr int kShopEveryStages = 4;
// Goods of this type are packs bought with diamonds.
constexpr int kPackType = 1;

// One kind of box the map can open. The class test is a plain function pointer, so the table below
// needs no objects, and a new row is enough for answerPopUps() to close the box and for the log to
// name it.
struct PopUp {
    const char* name;
    const char* answer;  // the button a person presses
    bool (*is)(Node*);
};

// Subclasses match too, so if one listed class derived from another, the derived one would have to
// stand first in its table.
template <class T>
bool isA(Node* node) {
    return dynamic_cast<T*>(node) != nullptr;
}

// The first three are accepted with their OK button, the last two are left through their exit.
const PopUp kPopUps[] = {
    {"BoxMakeUp (compensation)", "btn_ok", isA<BoxMakeUp>},
    {"BoxPresent (gift)", "btn_ok", isA<BoxPresent>},
    {"BoxAd (advert reward)", "btn_ok", isA<BoxAd>},
    {"Box5Star (rating prompt)", "exit", isA<Box5Star>},
    {"BoxFirstCharge (first-purchase pack)", "exit", isA<BoxFirstCharge>},
};

const PopUp* popUpOf(Node* node) {
    for (const PopUp& p : kPopUps) {
        if (p.is(node)) return &p;
    }
    return nullptr;
}

// The store's dialogs, as the road reports them.
std::string storeDialogName(Node* node) {
    // The pop-up table is asked first, so those boxes carry the same name in the dialog lines and
    // in the lines of closeWith().
    if (const PopUp* p = popUpOf(node)) return p->name;
    struct Named {
        const char* name;
        bool (*is)(Node*);
    };
    static const Named kDialogs[] = {
        {"BoxFb (social pages)", isA<BoxFb>},
        {"BoxSign (sign-in)", isA<BoxSign>},
        {"BoxTask (tasks)", isA<BoxTask>},
        {"BoxShop (shop)", isA<BoxShop>},
        {"BoxReward (reward list)", isA<BoxReward>},
        {"BoxBuyItem (item purchase)", isA<BoxBuyItem>},
        {"BoxEnhance (skills)", isA<BoxEnhance>},
    };
    for (const Named& d : kDialogs) {
        if (d.is(node)) return d.name;
    }
    // Empty means "not a dialog"; mayBeDialog() and collectDialogs() both rely on it.
    return "";
}

// The part of a scroll view's height where a row can be tapped (the whole view, less a margin).
void viewBand(engine::ScrollView* sv, float& low, float& high) {
    constexpr float kMargin = 10.0f;
    // Without a scroll view the map's band stands, so callers get a usable range in either case.
    low = kBandLow;
    high = kBandHigh;
    if (sv == nullptr) return;
    const engine::Size size = sv->getContentSize();
    // Both edges are converted to world space, where touches are sent, so the view's position and
    // scale are included. A view reaching from y 200 to 900 gives 210 to 890; one less than 20
    // high gives an empty band that no widget can be scrolled into.
    low = sv->convertToWorldSpace(Vec2(0.0f, 0.0f)).y + kMargin;
    high = sv->convertToWorldSpace(Vec2(0.0f, size.height)).y - kMargin;
}

// The first pop-up below `from`, depth-first.
Node* findPopUp(Node* from) {
    // Null gives null, so answerPopUps() treats a scene without a map as one without pop-ups.
    if (from == nullptr) return nullptr;
    if (popUpOf(from) != nullptr) return from;
    for (Node* child : from->getChildren()) {
        if (Node* hit = findPopUp(child)) return hit;
    }
    return nullptr;
}

// No transition mask is running: the screen can be used.
bool idle() { return findNode<BoxChange>() == nullptr; }

// The text is half of the key observe() compares, so a name that changes while the dialog stays
// open, such as another stage number, is printed as a new dialog. Whether the result is empty must
// depend on the class alone, since mayBeDialog() remembers it per class.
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
    return storeDialogName(node);
}

// Whether nodes of a class can have a dialog name at all: the casts answer the same for
// every node of one class, and the walk runs every frame over every node.
bool mayBeDialog(Node* node) {
    // Kept for the life of the process and filled by the first node met of each class. A
    // dialogName() that returned "" only in some states could shut its class out for good. The
    // node must not be null, because typeid on a dereferenced null pointer throws.
    static std::unordered_map<std::type_index, bool> byClass;
    const std::type_index type(typeid(*node));
    auto it = byClass.find(type);
    if (it == byClass.end()) it = byClass.emplace(type, !dialogName(node).empty()).first;
    return it->second;
}

// Pairs the node's address with its name, so two open dialogs of one class stay apart. The address
// serves only for comparison and is never followed, which lets the set outlive the nodes.
void collectDialogs(Node* node, std::set<std::pair<const void*, std::string>>& found) {
    if (mayBeDialog(node)) {
        std::string name = dialogName(node);
        if (!name.empty()) found.emplace(node, std::move(name));
    }
    for (Node* child : node->getChildren()) collectDialogs(child, found);
}

// Starts at the parent, so a scroll view passed in does not count as its own. Null when nothing
// around the node scrolls.
engine::ScrollView* enclosingScrollView(Node* node) {
    for (Node* p = node != nullptr ? node->getParent() : nullptr; p != nullptr; p = p->getParent()) {
        if (auto* sv = dynamic_cast<engine::ScrollView*>(p)) return sv;
    }
    return nullptr;
}

}  // namespace

// The watcher captures this object, so the destructor has to take it away again. Its counter is
// more than a log: reportPayment() compares it across a frame to tell whether a purchase paid
// anything out.
MainRoadPlayer::MainRoadPlayer(std::FILE* out, Options options) : print_(out, true), options_(options) {
    grants::setWatcher([this](const stRewardInfo& reward) {
        ++grantsSeen_;
        print_("grant: %s x%d", reward.item.idStr.c_str(), reward.count);
    });
}

MainRoadPlayer::~MainRoadPlayer() { grants::setWatcher(nullptr); }

MainRoadPlayer::MainRoadPlayer(std::FILE* out) : MainRoadPlayer(out, Options()) {}

// ---- looking and touching -----------------------------------------------------------

engine::Widget* MainRoadPlayer::findButton(const std::string& name, Node* root) {
    // As in findNode(), a null root means the whole scene, so a null dialog passed in here could
    // yield a like-named button of some other dialog.
    if (root == nullptr) root = runner().getRunningScene();
    // An invisible node hides its whole subtree. A disabled or untouchable widget only fails to
    // match itself, and the search goes on below and beside it. Callers therefore read null as
    // "not pressable now", which covers a locked button as well as an absent one.
    if (root == nullptr || !root->isVisible()) return nullptr;
    if (auto* w = dynamic_cast<engine::Widget*>(root)) {
        if (w->getName() == name && w->isEnabled() && w->isTouchEnabled()) return w;
    }
    for (Node* child : root->getChildren()) {
        if (engine::Widget* hit = findButton(name, child)) return hit;
    }
    return nullptr;
}

// Goes through the node's own transform, so scrolling and scaling of its ancestors count. The
// point holds only until the next move; scrollIntoView() asks again after each drag.
Vec2 MainRoadPlayer::worldCentre(Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

// Press and release are sent at one point with no frame between them, so callers can check at once
// for effects the touch has directly. The touch goes to a position, not to the node: the node has
// to be on the screen, hence the scrolling before taps on the map and in lists.
void MainRoadPlayer::tap(Node* node) {
    if (node == nullptr) return;
    const Vec2 at = worldCentre(node);
    runner().touchBegan(at);
    runner().touchEnded(at);
}

std::string MainRoadPlayer::describeScene(engine::Scene* scene) {
    if (scene == nullptr) return "none";
    // The first child that matches names the scene, so the order of the children decides if two of
    // these layers are present.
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
    // Taken before the step, because the step may settle the purchase and clear it. The grant
    // counter is saved at the same moment, so that reportPayment() sees just the grants of this
    // one frame.
    const PendingPay paying = pendingPay();
    grantsBefore_ = grantsSeen_;
    runner().step(options_.frameTime);
    ++frames_;
    reportPayment(paying);
    observe();
}

void MainRoadPlayer::observe() {
    engine::Scene* scene = runner().getRunningScene();
    // A new scene forgets the known dialogs, so those open in it are printed after its scene line.
    if (scene != lastScene_) {
        lastScene_ = scene;
        openDialogs_.clear();
        print_("scene: %s", describeScene(scene).c_str());
    }
    // Built anew on each call and compared with the last one: a dialog is printed when it first
    // appears, drops out when it closes, and is printed again if it comes back after that. Callers
    // also observe right after a tap, so that what the tap opened is logged before another frame
    // runs.
    std::set<std::pair<const void*, std::string>> now;
    if (scene != nullptr) collectDialogs(scene, now);
    for (const auto& dialog : now) {
        if (openDialogs_.count(dialog) == 0) print_("dialog: %s", dialog.second.c_str());
    }
    openDialogs_ = std::move(now);
}

// The condition is tested before each frame and once more after the last, so a cap of 3 gives up
// to four tests, and a condition that already holds costs no frame. A negative cap stands for the
// one in the options. Running out records Stuck, with the text built from `what`.
bool MainRoadPlayer::stepUntil(const std::function<bool()>& done, const std::string& what, long cap) {
    if (cap < 0) cap = options_.stepFrameCap;
    for (long i = 0; i < cap; ++i) {
        if (done()) return true;
        frame();
    }
    if (done()) return true;
    return stuck(what + " did not happen within " + std::to_string(cap) + " frames");
}

// Checks nothing on the way: a dialog may close or the scene may change during these frames, so
// the caller must look its nodes up again or hold them.
void MainRoadPlayer::settle(int n) {
    for (int i = 0; i < n; ++i) frame();
}

// Returns false so that callers can write "return stuck(...)". The scene is described at the
// moment of failure, and an outcome set earlier is overwritten.
bool MainRoadPlayer::stuck(const std::string& what) {
    result_.outcome = Outcome::Stuck;
    result_.message = what + " (scene: " + describeScene(runner().getRunningScene()) + ")";
    return false;
}

// ---- the road ----------------------------------------------------------------------------

MainRoadPlayer::Result MainRoadPlayer::run() {
    result_ = Result();
    // Prints the scene and dialogs the run starts on before the first frame can change them.
    observe();
    bool ok = enterFromLaunch();
    // Counts records, not rounds: a playStage() that only moved the map to another chapter returns
    // true without adding one, and the next round goes on from there.
    while (ok && static_cast<int>(result_.stages.size()) < options_.stages) {
        if (timedMatchDue()) ok = playTimedMatch();
        if (ok) ok = playStage();
    }
    // A false with an outcome other than Stuck comes from playStage(): Blocked when the map's
    // arrow is not open, Refused when the stage entry turned the start down. Those print as
    // "stopping", because the game said no and the player did not lose its way.
    if (ok) {
        result_.outcome = Outcome::Finished;
        print_("played %zu stage(s); stopping", result_.stages.size());
    } else if (result_.outcome == Outcome::Stuck) {
        print_("stuck: %s", result_.message.c_str());
    } else {
        print_("stopping: %s", result_.message.c_str());
    }
    // A stage can be played several times, for example after a loss. Records for 3, 3, 4 give one
    // profile entry each for 3 and 4, in the order first played.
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
    // The layer can be in the scene while the transition mask still runs, so both are asked before
    // anything is tapped.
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
    // A condition with a side effect: stepUntil() calls it once per frame, and it taps on calls 8,
    // 16, 24 and so on while the comic is there. The counter restarts even when the button is not
    // found, so the next try is again eight frames away. The comic layer being gone, or never
    // there, ends the wait.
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

bool MainRoadPlayer::scrollIntoView(engine::Widget* widget) { return scrollIntoView(widget, kBandLow, kBandHigh); }

// Drags the view until the widget's centre lies between low and high; the widget's edges may still
// stick out. True means it can be tapped now, false that Stuck is recorded.
bool MainRoadPlayer::scrollIntoView(engine::Widget* widget, float low, float high) {
    engine::ScrollView* sv = enclosingScrollView(widget);
    // Drags start near the view's left edge (on the map: left of the stage path).
    const float dragX = (sv != nullptr ? sv->convertToWorldSpace(Vec2(0.0f, 0.0f)).x : 0.0f) + kDragX;
    for (int drag = 0; drag < kMaxDrags; ++drag) {
        const float y = worldCentre(widget).y;
        if (y >= low && y <= high) return true;
        if (sv == nullptr) return stuck("\"" + widget->getName() + "\" is off the screen and nothing scrolls");
        // Drag the view the way the finger would: the content follows it.
        const float want = (low + high) * 0.5f - y;
        // Aims for the middle of the band but keeps the finger inside it. With the map's band of
        // 260 to 1040, a widget at y 1700 wants -1050, is cut to -780, and the finger goes from
        // 1040 down to 260; if the content follows fully, the widget is at 920 and the next round
        // accepts it. A widget at 100 wants 550, and the finger goes from 260 up to 810.
        const float distance = std::max(-(high - low), std::min(high - low, want));
        const float from = distance > 0.0f ? low : high;
        const float to = from + distance;
        Vec2 at(dragX, from);
        runner().touchBegan(at);
        // At least one move, so that even a drag shorter than one step in a low band shifts the
        // content. The last move already ends at `to`, so the release adds no distance.
        const int steps = std::max(1, static_cast<int>(std::abs(distance) / kDragStep));
        for (int i = 1; i <= steps; ++i) {
            at.y = from + distance * static_cast<float>(i) / static_cast<float>(steps);
            runner().touchMoved(at);
        }
        runner().touchEnded(Vec2(dragX, to));
        // Measured before the frame runs, so only what the finger dragged counts and not what the
        // view does by itself afterwards.
        const float moved = worldCentre(widget).y - y;
        frame();
        if (std::abs(moved) < 0.5f) break;  // at the end of the view
    }
    // Looked at once more, because the last drag may have brought the widget into the band just
    // before the loop ended.
    const float y = worldCentre(widget).y;
    if (y >= low && y <= high) return true;
    return stuck("the view does not scroll \"" + widget->getName() + "\" into view (y " + std::to_string(y) + ")");
}

// Plays the current stage once, or takes one step towards its chapter and returns true without a
// record. The record is stored as soon as the level has ended, so a failure at the result dialog
// still leaves it in the result.
bool MainRoadPlayer::playStage() {
    if (!stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map")) return false;
    settle(kSettleFrames);

    if (!visitTheMap()) return false;

    const int stage = Config::getCurStageID();
    const int chapter = Config::getChaptersID(stage);
    FormStage* map = mainLayer<FormStage>();

    // The current stage lies in another chapter: the map's arrow leads there.
    if (map->getChapter() != chapter) {
        // One arrow leads one chapter on, so going from chapter 1 to 3 takes two calls, each
        // starting again with the wait for the map and the visit to its boxes.
        const char* arrow = chapter > map->getChapter() ? "next" : "pre";
        engine::Widget* button = findButton(arrow, map);
        if (button == nullptr) {
            // findButton() skips buttons that are hidden or disabled, so null here means the way
            // is not open. That is the game's rule and not a lost player, hence Blocked.
            result_.outcome = Outcome::Blocked;
            result_.message = "stage " + std::to_string(stage) + " is in chapter " + std::to_string(chapter) +
                              ", and the map of chapter " + std::to_string(map->getChapter()) +
                              " does not open the way there (\"" + arrow + "\" is locked)";
            return false;
        }
        if (!scrollIntoView(button)) return false;
        print_("tap: \"%s\" (to chapter %d)", arrow, chapter);
        // Copied before the tap, since the tap can replace the map; the condition below looks up
        // the new one instead of using `map`.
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
    // The buttons are numbered from 1 within their chapter: in a chapter with stages 11, 12, 13,
    // stage 12 has index 1 and so the button "stage_2".
    const int position = static_cast<int>(it - stages.begin()) + 1;
    const std::string name = "stage_" + std::to_string(position);
    engine::Widget* button = findButton(name, map);
    if (button == nullptr) return stuck("the map has no open button \"" + name + "\" for stage " + std::to_string(stage));
    // While the tutorial's overlay is up, the tap goes to its hole and nothing is scrolled. False
    // only says that no overlay was shown, and the button is then tapped the usual way.
    if (!tapTutorialHole(map, "the map's first stage")) {
        if (!scrollIntoView(button)) return false;
        print_("tap: \"%s\" (stage %d of chapter %d)", name.c_str(), stage, chapter);
        tap(button);
    }
    observe();

    // The stage-entry dialog.
    if (!stepUntil([] { return findNode<BoxStage>() != nullptr; }, "the stage-entry dialog")) return false;
    settle(kSettleFrames);
    // Held because a successful start can take the dialog off the scene, and its refusal count and
    // started flag are read after the tap.
    engine::RefPtr<BoxStage> entry(findNode<BoxStage>());
    if (!entry) return stuck("the stage-entry dialog closed by itself");
    engine::Widget* start = findButton("start", entry.get());
    if (start == nullptr) return stuck("the stage-entry dialog has no \"start\" button");
    // Compared after the tap: the count rises on a refusal, which sets it apart from a tap that
    // did nothing at all.
    const int refusedBefore = entry->refusedStarts();
    // False also when the item's hole was tapped but no second overlay followed; the start button
    // is then tapped directly.
    if (followEntryTutorial(entry.get())) {
        settle(kSettleFrames);
    } else {
        print_("tap: \"start\"");
        tap(start);
    }
    observe();
    // The game itself turned the start down, so the run ends as Refused, with the stamina and
    // coins that explain it.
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
    // The reference keeps the layer alive while the player works on it, even if the scene lets go
    // of it meanwhile.
    engine::RefPtr<NewGameLayer> level(mainLayer<NewGameLayer>());
    if (options_.onLevelStart) options_.onLevelStart(level.get());
    // The null stream drops the line for each shot; the next call sends the tutorial and power-up
    // lines to this log all the same.
    AutoPlayer player(level.get(), nullptr);
    player.setEventOutput(print_);
    // Shared by the handler's calls through the reference and starting at 0 for each stage, so the
    // delay in declineRevive() is counted over the whole level.
    long waited = 0;
    player.setReviveHandler([this, &waited] { return declineRevive(waited); });
    const AutoPlayer::Result played = player.play(options_.levelFrameCap, options_.frameTime);
    // The level's frames do not pass through frame(), so they are added here, and the observe()
    // below catches up on dialogs that opened meanwhile.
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
    // Looked up again, as the dialog found before the wait may be gone. The null check below
    // matters: findButton() with a null root would search the whole scene for a "continue".
    Node* dialog = resultDialog();
    engine::Widget* next = dialog != nullptr ? findButton("continue", dialog) : nullptr;
    if (next == nullptr) return stuck("the result dialog has no \"continue\" button");
    print_("tap: \"continue\"");
    tap(next);
    return stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map after the level");
}

// ---- the tutorial ---------------------------------------------------------------------------

namespace {

// Tests the nodes below `from`, not `from` itself, and skips hidden subtrees, so an overlay that
// exists but is not shown does not count, as it would with findNode().
BoxNewbie* shownOverlay(Node* from) {
    for (Node* child : from->getChildren()) {
        if (!child->isVisible()) continue;
        if (auto* overlay = dynamic_cast<BoxNewbie*>(child)) return overlay;
        if (BoxNewbie* below = shownOverlay(child)) return below;
    }
    return nullptr;
}

}  // namespace

// False means there was nothing to tap and records no failure, so callers can fall back to the
// normal tap. The touch goes to the hole's centre, and whatever lies there receives it.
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

// Two steps with a pause between them, since the overlay has to move on from the item to the start
// button. True only when both holes were tapped; without the first, the second is not looked for.
bool MainRoadPlayer::followEntryTutorial(BoxStage* entry) {
    if (!tapTutorialHole(entry, "the stage entry's item")) return false;
    settle(kSettleFrames);
    return tapTutorialHole(entry, "the stage entry's start");
}

// Called once per frame of the offer until it returns true. Calls spent waiting for the dialog
// count towards the pause: a dialog there from the start is tapped on the 20th call, one that
// appears after 30 calls on the first call that sees it.
bool MainRoadPlayer::declineRevive(long& waited) {
    // Needed here because the frames of a level do not run through frame(), which would otherwise
    // report the dialog.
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
        // A dialog without a usable exit gets the rest of the frame cap to show one before the
        // offer is declined by notification.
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
    // Each entry is the stage and then its stars: stage 3 with two stars and stage 4 with three
    // print as "stage 3 2, stage 4 3".
    std::string stars;
    for (int s : stages) {
        if (!stars.empty()) stars += ", ";
        stars += "stage " + std::to_string(s) + " " + std::to_string(user->getStageStar(s));
    }
    print_("stars: %s", stars.empty() ? "no stage played" : stars.c_str());
    print_("current chapter %d, current stage %d", user->getCurChapters(), Config::getCurStageID());
}

// ---- the store on the way -------------------------------------------------------------

bool MainRoadPlayer::visitTheMap() { return answerPopUps() && claimSignIn() && claimFinishedTasks() && buyShopPack(); }

// Searches again after each close, since closing one box can bring up the next. Up to seven in a
// row are fine; the eighth round has to find none, or the run is stuck.
bool MainRoadPlayer::answerPopUps() {
    constexpr int kMostAtOnce = 8;
    for (int i = 0; i < kMostAtOnce; ++i) {
        engine::RefPtr<Node> box(findPopUp(mainLayer<FormStage>()));
        if (!box) return true;
        // Not null here: findPopUp() returns only nodes that popUpOf() recognises.
        const PopUp* popUp = popUpOf(box.get());
        if (!closeWith(box.get(), popUp->answer, popUp->name)) return false;
    }
    return stuck("the map keeps opening boxes");
}

// Waits for the list, gives it time to be seen, then finds it again, because it could have closed
// during the pause; closeWith() turns a null into Stuck.
bool MainRoadPlayer::closeRewardList(const std::string& what) {
    if (!stepUntil([] { return findNode<BoxReward>() != nullptr; }, "the reward list of " + what)) return false;
    settle(kSettleFrames);
    return closeWith(findNode<BoxReward>(), "btn_ok", "reward list");
}

// Taps the dialog's button and waits until the dialog has left its parent. The reference is what
// makes that test possible, as a dialog taken off the scene could otherwise be freed while it is
// still being asked. Removing only an ancestor would not end the wait.
bool MainRoadPlayer::closeWith(Node* dialog, const char* button, const std::string& what) {
    engine::RefPtr<Node> keep(dialog);
    engine::Widget* widget = dialog != nullptr ? findButton(button, dialog) : nullptr;
    if (widget == nullptr) return stuck(what + " has no \"" + button + "\" button");
    print_("tap: \"%s\" (%s)", button, what.c_str());
    tap(widget);
    return stepUntil([&keep] { return keep->getParent() == nullptr; }, "the close of " + what);
}

bool MainRoadPlayer::claimSignIn() {
    // The bar opens the sign-in by itself half a second after the map while today is not signed.
    const int today = Config::getTodayTime();
    // A day of 0 counts as nothing due, and so does a running tutorial.
    const bool due = today != 0 && !Config::_isNewbie && Config::getUser()->getSignState(today) == 0;
    // A sign-in that is already open is handled even when none is due, because it would cover the
    // map.
    if (!due && findNode<BoxSign>() == nullptr) return true;
    // Not finding it in time is only logged and does not fail the visit, so the stages go on.
    for (long i = 0; i < kSignInWait && findNode<BoxSign>() == nullptr; ++i) frame();
    engine::RefPtr<BoxSign> sign(findNode<BoxSign>());
    if (!sign) {
        print_("sign-in: due today, but the map did not open it");
        return true;
    }
    // It stamps today by itself and shows the day's rewards.
    if (!closeRewardList("the sign-in")) return false;
    print_("sign-in: day %d claimed", Config::getUser()->getSignDay());
    // The reward list comes up over the sign-in, so this close has to be the second one.
    return closeWith(sign.get(), "okBtn", "sign-in");
}

bool MainRoadPlayer::claimFinishedTasks() {
    FormStage* map = mainLayer<FormStage>();
    BoxBottom* bar = map != nullptr ? map->getBottom() : nullptr;
    Node* badge = bar != nullptr && bar->getBack() != nullptr ? bar->getBack()->getChildByName("tips") : nullptr;
    // The badge alone decides whether the task dialog is opened. No map, no bar or no badge all
    // mean there is nothing to claim, which is a success.
    if (badge == nullptr || !badge->isVisible()) return true;
    engine::Widget* open = findButton("btn_2", bar);
    if (open == nullptr) return stuck("the bottom bar has no task button \"btn_2\"");
    print_("tap: \"btn_2\" (tasks: the badge shows one finished)");
    tap(open);
    if (!stepUntil([] { return findNode<BoxTask>() != nullptr; }, "the task dialog")) return false;
    engine::RefPtr<BoxTask> tasks(findNode<BoxTask>());
    // At 0.025 s a frame, 44 frames last 1.1 s, just past the longest opening of one second. A
    // shorter frame time would need more of them.
    settle(kOpeningFrames);

    // The daily tab first; the achievements when no daily task was finished.
    int claimed = claimRowsOfTab(tasks.get());
    // Negative means failed, with the reason already recorded; 0 is a valid answer and leads to
    // the second tab.
    if (claimed < 0) return false;
    if (claimed == 0) {
        engine::Widget* achieve = findButton("achieve", tasks.get());
        if (achieve == nullptr) return stuck("the task dialog has no \"achieve\" tab");
        print_("tap: \"achieve\" (achievements)");
        tap(achieve);
        claimed = claimRowsOfTab(tasks.get());
        if (claimed < 0) return false;
        if (claimed == 0) print_("tasks: the badge showed, but no row could be claimed");
    }
    return closeWith(tasks.get(), "exit", "tasks");
}

// Claims one row per round, the topmost that can be claimed, and returns the number claimed or -1
// on failure. The rows are fetched anew in each round, so no row pointer is kept across the frames
// in which a claim may rebuild the list.
int MainRoadPlayer::claimRowsOfTab(BoxTask* tasks) {
    int claimed = 0;
    for (int row = 0; row < kMostRows; ++row) {
        // The rows slide in; a person waits until they stand still.
        auto still = [tasks] {
            // Looks at the actions of the rows themselves, not of their children. An empty list
            // counts as standing still.
            for (Node* r : tasks->rowsFromTop()) {
                if (r->getNumberOfRunningActions() > 0) return false;
            }
            return true;
        };
        if (!stepUntil(still, "the task rows to stand still")) return -1;
        engine::Widget* claim = nullptr;
        std::string what;
        for (Node* r : tasks->rowsFromTop()) {
            auto* sure = dynamic_cast<engine::Button*>(findButton("sure", r));
            // Having a pressable "sure" button is not enough to be claimable; its picture tells a
            // claim from the button's other uses.
            if (sure == nullptr || sure->getNormalPicture().name != TaskRow::kClaimPicture) continue;
            claim = sure;
            auto* word = dynamic_cast<engine::Label*>(r->findChildByName("word"));
            what = word != nullptr ? word->getString() : "row " + std::to_string(r->getTag());
            break;
        }
        if (claim == nullptr) return claimed;
        float low = 0.0f, high = 0.0f;
        // The band is the list's own visible height, not the map's, so a row scrolled out of the
        // list is brought in before the tap.
        viewBand(enclosingScrollView(claim), low, high);
        if (!scrollIntoView(claim, low, high)) return -1;
        print_("tap: \"sure\" (claim: %s)", what.c_str());
        tap(claim);
        // The reward list must be gone before the next round, or it would lie over the rows.
        if (!closeRewardList("the claim")) return -1;
        ++claimed;
    }
    return claimed;
}

bool MainRoadPlayer::buyShopPack() {
    const int played = static_cast<int>(result_.stages.size());
    // With a step of 4 the visits fall after 4, 8, 12 stages. visitTheMap() can run several times
    // at the same count, before a timed match or after a chapter change, so the count of the last
    // visit is remembered.
    if (played == 0 || played % kShopEveryStages != 0 || shopVisitedAt_ == played) return true;
    // Set before anything is bought, so a visit that finds no affordable pack is not repeated at
    // this count.
    shopVisitedAt_ = played;
    const int diamonds = Config::getUser()->getItemNum("dm");
    // The cheapest pack the diamonds pay for.
    const stGoodsInfo* pack = nullptr;
    for (const auto& entry : Config::_goodsConfig) {
        const stGoodsInfo& goods = entry.second;
        if (goods.type != kPackType || goods.payPrice > diamonds) continue;
        // Strictly less, so the first of two equally cheap packs stays. With 100 diamonds and
        // prices 120, 80 and 50, the first is skipped and 50 wins.
        if (pack == nullptr || goods.payPrice < pack->payPrice) pack = &goods;
    }
    if (pack == nullptr) {
        print_("shop: no pack that %d diamonds pay for", diamonds);
        return true;
    }
    // Copied, so that the rest of the purchase, which runs many frames, does not depend on the
    // entry in the config table.
    const std::string id = pack->idStr;
    const std::string name = pack->nameStr;
    const int price = pack->payPrice;

    FormStage* map = mainLayer<FormStage>();
    engine::Widget* open = findButton("btn_4", map != nullptr ? map->getBottom() : nullptr);
    if (open == nullptr) return stuck("the bottom bar has no shop button \"btn_4\"");
    print_("tap: \"btn_4\" (shop)");
    tap(open);
    if (!stepUntil([] { return findNode<BoxShop>() != nullptr; }, "the shop")) return false;
    engine::RefPtr<BoxShop> shop(findNode<BoxShop>());
    settle(kOpeningFrames);

    engine::Widget* buy = nullptr;
    if (engine::ScrollView* list = shop->getList()) {
        for (Node* child : list->getInnerContainer()->getChildren()) {
            auto* cell = dynamic_cast<ItemShop*>(child);
            // Matched by id, since the list's order need not follow the config's. A cell whose
            // button cannot be pressed leaves `buy` null and ends as Stuck.
            if (cell != nullptr && cell->getInfo().idStr == id) buy = findButton("buy_btn", cell);
        }
    }
    if (buy == nullptr) return stuck("the shop lists no \"buy_btn\" for " + name);
    float low = 0.0f, high = 0.0f;
    viewBand(enclosingScrollView(buy), low, high);
    if (!scrollIntoView(buy, low, high)) return false;
    print_("tap: \"buy_btn\" (shop: %s for %d diamonds)", name.c_str(), price);
    tap(buy);
    // Read straight after the tap with no frame between, so the sale must be complete within the
    // touch. The balance has to fall by exactly the price: 100 diamonds and a pack for 50 must
    // leave 50.
    const int after = Config::getUser()->getItemNum("dm");
    if (after != diamonds - price) return stuck("the shop did not sell " + name);
    print_("shop: bought %s, diamonds %d -> %d", name.c_str(), diamonds, after);
    if (!closeRewardList("the purchase")) return false;
    return closeWith(shop.get(), "exit", "shop");
}

// Empty goods in the result stand for "no purchase pending", which is what reportPayment() tests
// first.
MainRoadPlayer::PendingPay MainRoadPlayer::pendingPay() const {
    PendingPay pay;
    if (!PaySettlement::hasPending()) return pay;
    pay.payIndex = PaySettlement::pendingPayIndex();
    pay.goods = PaySettlement::pendingGoodsId();
    return pay;
}

// Compares the purchase pending before the frame with the one after it. The same goods and index
// mean it is still open; a cleared or different one means the old one has been settled.
void MainRoadPlayer::reportPayment(const PendingPay& before) {
    if (before.goods.empty()) return;
    const PendingPay now = pendingPay();
    if (now.goods == before.goods && now.payIndex == before.payIndex) return;
    // The frame's report ended the purchase: it either paid the goods out or nothing.
    const bool paid = grantsSeen_ != grantsBefore_;
    print_("payment settled: goods %s (pay index %d)%s", before.goods.c_str(), before.payIndex,
           paid ? "" : ", nothing granted");
}

// ---- the timed match ---------------------------------------------------------------------

bool MainRoadPlayer::timedMatchDue() const {
    // One attempt per player object, and only with a ticket in the settings.
    return !timedPlayed_ && engine::Settings::instance().getInt("WeekMatchTicket", 0) > 0;
}

bool MainRoadPlayer::playTimedMatch() {
    // Set before the first step, so a refused start is not tried again in the next round of run().
    timedPlayed_ = true;
    if (!stepUntil([] { return mainLayer<FormStage>() != nullptr && idle(); }, "the chapter map")) return false;
    settle(kSettleFrames);
    // The map's own boxes come first: they cover the bar.
    if (!visitTheMap()) return false;
    // Remembered because the match replaces the map, and the way back has to end in this same
    // chapter.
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
    // Unlike a refused stage, this does not end the run: the entry is closed and the stages
    // continue.
    if (!entry->isStarted()) {
        print_("timed match: the start was refused (%d refusal(s)); going on with the stages", entry->refusedStarts());
        entry.reset();
        return closeTimedEntry();
    }
    entry.reset();

    // Also checks the game type, so a story level would not be taken for the timed match.
    auto timedLevel = [] {
        NewGameLayer* level = mainLayer<NewGameLayer>();
        return level != nullptr && level->gameType == kGameTime ? level : nullptr;
    };
    if (!stepUntil([&timedLevel] { return timedLevel() != nullptr; }, "the timed match")) return false;
    engine::RefPtr<NewGameLayer> level(timedLevel());
    AutoPlayer player(level.get(), nullptr);
    // No revive handler is set here, so the player's own way of declining applies if an offer
    // comes.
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
    // The entry dialog has to come back by itself along with the map; it is not opened again from
    // here, and the steps below work on it.
    if (!stepUntil(
            [chapter] {
                FormStage* map = mainLayer<FormStage>();
                return map != nullptr && map->getChapter() == chapter && idle() && findNode<BoxTimeStage>() != nullptr;
            },
            "the map of chapter " + std::to_string(chapter) + " with the timed-match entry")) {
        return false;
    }
    settle(kSettleFrames);
    // The result is kept apart so that the record is stored even when collecting fails; only then
    // does a failure stop the run.
    const bool collected = collectDailyTier(record);
    result_.timed.push_back(record);
    return collected && closeTimedEntry();
}

bool MainRoadPlayer::collectDailyTier(TimedRecord& record) {
    BoxTimeStage* entry = findNode<BoxTimeStage>();
    engine::Widget* collect = entry != nullptr ? findButton("daily_receive", entry) : nullptr;
    if (collect == nullptr) {
        // No button to collect is a normal end. The next tier is the stored level plus one, and
        // past the last tier the line prints 0 as the score needed.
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
    // One tap must raise the stored level by exactly one, say from 2 to 3; otherwise the run is
    // stuck, and the record still shows the level that was read.
    if (record.dailyTier != before + 1) return stuck("the daily tier was not collected");
    print_("timed match: daily tier %d collected", record.dailyTier);
    return closeRewardList("the daily tier");
}

// Finds the dialog at the moment of the call; if it is already gone, closeWith() records Stuck.
bool MainRoadPlayer::closeTimedEntry() { return closeWith(findNode<BoxTimeStage>(), "exit", "timed-match entry"); }
