// An automatic player for the whole game from launch: it waits for each screen, taps
// the buttons a person would (found by name in the running scene, touched at their world
// centre through the touch path), plays each level with the level's automatic aiming, and
// reports every change of scene, every dialog and every level result.
#pragma once

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Fwd.h"
#include "LinePrinter.h"
#include "engine/Geometry.h"

class BoxStage;
class BoxTask;
class NewGameLayer;

class MainRoadPlayer {
public:
    struct Options {
        int stages = 3;
        double frameTime = 0.025;
        // Frames one step of the road (a screen to appear, a dialog to open) may take.
        long stepFrameCap = 6000;
        // Frames of one level.
        long levelFrameCap = 48000;
        // Called once each level's scene runs, before the first shot (tests shape the level).
        std::function<void(NewGameLayer*)> onLevelStart;
    };

    enum class Outcome {
        Finished,   // the stages were played and the map is back
        Refused,    // the stage entry refused the start (too little stamina or coins)
        Blocked,    // the current stage lies in a chapter the map does not open yet
        Stuck,      // a step did not happen within its frame cap
    };

    struct StageRecord {
        int stage = 0;
        int chapter = 0;
        bool won = false;
        int stars = 0;
        int score = 0;
        int shots = 0;
    };

    struct TimedRecord {
        int score = 0;
        int shots = 0;
        int dailyTier = 0;  // the daily tier collected after it, 0 for none
    };

    struct Result {
        Outcome outcome = Outcome::Stuck;
        std::string message;  // why the road stopped early
        std::vector<StageRecord> stages;
        std::vector<TimedRecord> timed;
        long frames = 0;
        // 0 when the road ended as the game allows, 3 when it got stuck.
        int exitCode() const { return outcome == Outcome::Stuck ? 3 : 0; }
    };

    // Lines go to `out` (null: nowhere).
    MainRoadPlayer(std::FILE* out, Options options);
    explicit MainRoadPlayer(std::FILE* out);
    ~MainRoadPlayer();
    MainRoadPlayer(const MainRoadPlayer&) = delete;
    MainRoadPlayer& operator=(const MainRoadPlayer&) = delete;

    // Plays from the scene running now (the launch's loading scene, or any later screen).
    Result run();

    // One frame, then the report of what changed.
    void frame();
    // Reports a new running scene and the dialogs opened since the last call.
    void observe();
    // Coins, diamonds, stamina, stars of the stages played and the current chapter and stage.
    void printProfile(const std::vector<int>& stages) const;

    // The first visible, enabled and touch-enabled widget with the name, depth-first
    // below `root` (the running scene when null), skipping hidden branches.
    static engine::Widget* findButton(const std::string& name, engine::Node* root = nullptr);
    // A press and release at the node's world centre.
    static void tap(engine::Node* node);
    static engine::Vec2 worldCentre(engine::Node* node);
    // The running scene's main layer, named: "FormStage (chapter 2)".
    static std::string describeScene(engine::Scene* scene);

    long framesRun() const { return frames_; }

private:
    bool stepUntil(const std::function<bool()>& done, const std::string& what, long cap = -1);
    void settle(int frames);
    bool stuck(const std::string& what);

    bool enterFromLaunch();
    bool playStage();
    // Drags the map's scroll view until the widget's centre shows between the bars.
    bool scrollIntoView(engine::Widget* widget);
    // The same in any scroll view: until the centre lies between low and high.
    bool scrollIntoView(engine::Widget* widget, float low, float high);
    bool declineRevive(long& waited);
    // What a person does on the map before the next stage: answers the boxes it pops up
    // (takes what they give, puts off the rating prompt and the paid pack), collects the
    // sign-in when it opens, claims finished tasks when the bar's badge shows them, and
    // now and then buys a pack in the shop with diamonds.
    bool visitTheMap();
    bool answerPopUps();
    bool claimSignIn();
    bool claimFinishedTasks();
    // Claims every finished row of the task dialog's tab; the number claimed, -1 when stuck.
    int claimRowsOfTab(BoxTask* tasks);
    bool buyShopPack();
    // Waits for a reward list, then closes it with its OK.
    bool closeRewardList(const std::string& what);
    // Taps the dialog's button (the line names the dialog as `what`) and waits until the
    // dialog has gone.
    bool closeWith(engine::Node* dialog, const char* button, const std::string& what);
    // The pending real-money purchase before a frame, reported when the frame ends it.
    struct PendingPay {
        int payIndex = 0;
        std::string goods;
    };
    PendingPay pendingPay() const;
    void reportPayment(const PendingPay& before);

    // The timed match, once a run, from the bottom bar while a ticket is held: started,
    // played with the automatic aiming, a reached daily tier collected, the entry closed.
    bool timedMatchDue() const;
    bool playTimedMatch();
    bool collectDailyTier(TimedRecord& record);
    bool closeTimedEntry();
    // While a tutorial overlay shows below root: one tap at its hole; false when none shows.
    bool tapTutorialHole(engine::Node* root, const std::string& what);
    // The stage entry's tutorial: the item its hole points at, then "start".
    bool followEntryTutorial(BoxStage* entry);

    LinePrinter print_;
    Options options_;
    Result result_;
    long frames_ = 0;
    engine::Scene* lastScene_ = nullptr;  // compared only, never used
    std::set<std::pair<const void*, std::string>> openDialogs_;
    long grantsSeen_ = 0;
    long grantsBefore_ = 0;  // grantsSeen_ when the frame began
    int shopVisitedAt_ = 0;  // stages played when the shop was last visited
    bool timedPlayed_ = false;
};
