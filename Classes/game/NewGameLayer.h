// The level-play layer: one per level scene. Its members are the shared data model of
// every level-play source file (NewGameLayer*.cpp); they are public so that the files of
// the level, the tests and the desktop host's automatic player read the same state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/Config.h"
#include "config/Records.h"
#include "engine/Fwd.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "game/GameTypes.h"

class User;
class LogicBubble;
class ItemBubble;
class ItemFrog;
class BoxNewbie;
struct stRowCol;

class NewGameLayer : public engine::Layer {
public:
    // ---- scene and creation ---------------------------------------------------------
    // The level scene (autoreleased), or null (logged) when the layer cannot be created.
    static engine::Scene* createScene(int chapter, int level, eGameType type);
    // The layer (autoreleased), or null when its creation fails.
    static NewGameLayer* create(int chapter, int level, eGameType type);
    // What the stage entries ask before they charge anything: the base table gives the grid
    // a radius and columns, a story level has a level record to play, and the level layout
    // loads with every node the level cannot run without. False (with the reason logged)
    // when the level cannot start; creates no level.
    static bool canStart(int chapter, int level, eGameType type);
    // Why the data of a level cannot bring it to an end, "" when nothing is known to stop
    // it: a kind the launcher shoots has no speed, falling bubbles have no gravity to reach
    // the jars, a collection goal's kind is on neither the board nor the launcher's queue,
    // a key level has no key, a story level has no star threshold to win with.
    static std::string progressProblems(const stLevelInfo& level, eGameType type);
    ~NewGameLayer() override;

    // Per-frame step of the level.
    void update(float dt) override;

    // Touch handlers (the layer's own one-by-one swallowing listener).
    virtual bool onTouchBegan(engine::Touch* touch);
    virtual void onTouchMoved(engine::Touch* touch);
    virtual void onTouchEnded(engine::Touch* touch);
    virtual void onTouchCancelled(engine::Touch* touch);

    // The creation routine; called only by create.
    using engine::Layer::init;
    virtual bool init(int chapter, int level, eGameType type);

    // ---- the level's data model, in declaration order -------------------------------
    // A layer that exists has passed init: uiRoot, user, logic, frog, boardNode, shootNode,
    // efNode and efBackNode are set and never null, and the level's code relies on it.
    engine::Node* uiRoot = nullptr;
    eGameType gameType = kGameStory;
    stLevelInfo levelInfo;
    stChaptersInfo chapterInfo;
    stTimeInfo timeInfo;
    // The boss "b" first, then its limbs "l"; retained so that a burst boss is never
    // reached through a dangling pointer.
    engine::RefVector<ItemBubble> bossBubbles;
    eGameState gameState = kStateInit;
    User* user = nullptr;
    LogicBubble* logic = nullptr;  // one reference held for the layer's lifetime
    ItemFrog* frog = nullptr;
    engine::Node* boardNode = nullptr;
    engine::Node* shootNode = nullptr;
    engine::Node* efNode = nullptr;
    bool touching = false;
    bool paused = false;
    bool levelDone = false;
    float aimLimit = 0.0f;
    bool dropRecheck = false;
    bool dropCheckPending = false;
    int topRow = 0;
    ItemBubble* bottomBubble = nullptr;
    std::map<std::string, int> collectedCounts;
    std::map<std::string, int> collectTargets;
    int shotsLeft = 0;
    float timeLeft = 0.0f;
    int bonusStep = 0;
    bool goalKeyReady = false;
    std::map<int, int> jarCounts;
    float fastSpeed = 0.0f;
    int visibleLines = 0;
    float descentSpeed = 0.0f;
    int dropStyle = 0;
    bool warned = false;
    int powerMax = 0;
    float power = 0.0f;
    int skill5Level = 0;
    int skill2Level = 0;
    int skill4Level = 0;
    bool itemShotArmed = false;
    engine::Node* roleNode = nullptr;
    engine::Timeline* roleTimeline = nullptr;
    engine::Node* partnerNode = nullptr;
    engine::Timeline* partnerTimeline = nullptr;
    bool dancing = false;
    engine::Node* swapEffect = nullptr;
    bool starEffectBusy = false;
    bool powerReady = false;
    engine::Node* warningEffect = nullptr;
    engine::Node* roleWorryNode = nullptr;
    engine::Timeline* roleWorryTimeline = nullptr;
    engine::Node* roleSwapNode = nullptr;
    engine::Timeline* roleSwapTimeline = nullptr;
    engine::Node* roleHappyNode = nullptr;
    engine::Timeline* roleHappyTimeline = nullptr;
    engine::Node* powerEffect = nullptr;
    engine::Timeline* powerEffectTimeline = nullptr;
    engine::ParticleSystem* powerParticle = nullptr;
    int energyShot = 0;
    float newbieTimer = 0.0f;
    BoxNewbie* newbieBox = nullptr;
    int newbieStep = 0;
    engine::Node* efBackNode = nullptr;
    std::map<std::string, engine::RefVector<engine::Node>> efPool;
    float timeModeLeft = 0.0f;
    std::vector<std::string> timeColours;

    // Which result dialog the level reached (the dialogs themselves come later).
    struct DialogRecord {
        int winCount = 0;
        int winType = -1;  // argument of the last win dialog: 0 story, 1 timed match
        int failCount = 0;
        int reviveCount = 0;
    };
    DialogRecord dialogs;
    // Coins picked up in this level (the profile keeps only the total).
    int levelCoins = 0;

    // The node at a name path below uiRoot ("top/score_num"): each segment is a child's
    // name, looked up among the direct children first, then depth-first. Null when absent.
    engine::Node* findUi(const std::string& path) const;
    // The top-left corner of the play area in the board's space.
    engine::Vec2 playTopInBoard() const;

    // ---- creation (NewGameLayer.cpp) -------------------------------------------------
    void initPhysics();

    // ---- board set-up (NewGameLayer_board.cpp) ---------------------------------------
    void initView();
    ItemBubble* createBubble(const std::string& id, int row, int col);
    ItemBubble* createBubble(const std::string& id, const stRowCol& cell);
    void checkLimit(const std::string& id);
    void addTimeBubbles(int n);

    // ---- display and effects (NewGameLayer_view.cpp) ---------------------------------
    void initAni(int chapter);
    void fillEfNodeVec();
    engine::Node* getEfNode(const std::string& layoutName, engine::Node* parent);
    void updateView();
    void addScore(int points);
    void addCoin(int coins);
    // The flying star for s stars; `queued` is the variant started 1.0 s later.
    void runStarEffect(int stars, bool queued);

    // ---- aiming, shooting, flight, snapping (NewGameLayer_shoot.cpp) -----------------
    void shoot();
    ItemBubble* addShootBubble(const std::string& id);
    void updateShoot(float dt);
    void checkShootCollision();
    void impactBubble(ItemBubble* bubble);

    // ---- matching, bursting, dropping, jars (NewGameLayer_burst.cpp) -----------------
    void findClearBubble(ItemBubble* bubble);
    void runBubblesClear();
    void runBubbleClear(ItemBubble* bubble, int score);
    void runBubbleHits(ItemBubble* bubble);
    void runBubblesDrop(engine::RefVector<ItemBubble>& list);
    void addDropBubblePhysics(ItemBubble* bubble, const engine::Vec2& velocity);
    bool onContact(engine::PhysicsContact& contact);
    void checkInRect();

    // ---- bubble functions (NewGameLayer_func.cpp) ------------------------------------
    void dealBubbleFunc(ItemBubble* bubble, ItemBubble* other);
    void dealBubbleHit(ItemBubble* bubble, ItemBubble* other);
    void clearBubbles(ItemBubble* bubble, ItemBubble* other, int range, int clearType, int clearLvPer);

    // ---- boss (NewGameLayer_boss.cpp) ------------------------------------------------
    void onBossBorn(engine::Ref* object);
    void onBossOver(engine::Ref* object);

    // ---- level states, end of level, bonus time, revive (NewGameLayer_state.cpp) -----
    void changeState(eGameState state);
    // The per-frame work shared by the playing and the over states, ending in the end test.
    void commonWork(float dt);
    bool checkOver();
    bool checkWin();
    void checkGood(int count);
    void onCheckBubble();
    void onCheckBubble1();
    void onRevive(engine::Ref* object);
    // The board node counts as empty with at most its two fixed layout children.
    bool isBoardEmpty() const;
    // Start tip after the intro scroll.
    void showGoalTip();
    // The celebration when the level becomes over with at least one star.
    void playWinShow();
    void startBonusShots();
    void bonusShot(const engine::Vec2& from);
    void jarBonusLaunch(const engine::Vec2& from);
    void runBonusSteps();
    void showResultDialog();

    // Result dialogs; each also records that it was reached.
    void openWinDialog(int type);
    void openFailDialog();
    void openReviveDialog();

    // ---- power-ups, items, swap, pause, adverts (NewGameLayer_items.cpp) -------------
    // The four power buttons; the button's tag tells the power (0 role, 1 "light",
    // 2 "colour", 3 "energy").
    void onSkillClick(engine::Ref* sender);
    // "UpdateItemInfo": the item counts again.
    void updateItemInfo(engine::Ref* object);
    void onChangeBtnClick(engine::Ref* sender);
    void onPauseBtnClick(engine::Ref* sender);
    // "CancelPause": play goes on.
    void pauseNotice(engine::Ref* object);
    void showVideoAd(engine::Ref* sender);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);

    // ---- tutorial (NewGameLayer_tutorial.cpp) ------------------------------------------
    // The start tip ended: the level becomes ready; in the tutorial it plays at once and
    // the guided steps begin.
    void touchTips(engine::Ref* object);
    // Enters a tutorial step (2..11 guided, 12 the end).
    void changeNewbieStep(int step);
    // The tutorial's tap target: shoots at the step's angle and moves on.
    void onItem0Click(engine::Ref* sender, const engine::Vec2& position);

protected:
    friend class engine::CreateAccess;
    NewGameLayer();

private:
    void useRolePower();
    // The launcher's current bubble is the role power's.
    bool powerBubbleLoaded() const;
    void useItemPower(int tag);
    // Opens the item purchase box of the kind over the level; false when none opened.
    bool openItemPurchase(int kind);
    void endSwapPose();
    void openPausePanel();
    void openAdReward();
    void endTutorial();

    // ---- creation steps, in the order init runs them (NewGameLayer.cpp) ---------------
    // False (logged) when the base table gives no bubble radius or column count.
    static bool gridIsPlayable(int level);
    void resetLevelFlags();
    void readSkillLevels();
    void observeNotifications();
    // Reports the chosen start items; the aiming-guide item turns the guide's mirror on.
    void applyStartItems(int level);
    // False (logged) when the level layout does not load or lacks a node findPlayNodes takes.
    bool loadLayout(int level);
    // The place for every button of the level layout.
    void bindButtons();
    // The board, its effect layer, the shot layer, the effect back layer, the launcher's place.
    void findPlayNodes();
    void listenToContacts();
    void listenToTouches();
    void createBoardModel();
    // False (logged) when the launcher's layout does not load.
    bool createLauncher(int level);
    void readLevelRecords(int chapter, int level);
    // One logged line when the level's data cannot bring it to an end.
    void reportProgressProblems() const;
    // The frame step, the first state, and the intro a second later.
    void startIntro();
    // The tutorial's overlay and touch target while the tutorial runs (in
    // NewGameLayer_tutorial.cpp); outside it the target takes no touches.
    void prepareTutorialTarget();
    void playLevelMusic(eGameType type);

    // ---- board set-up steps, in the order initView runs them (NewGameLayer_board.cpp) --
    void resetLevelProgress();
    // The result fields of the profile at the start of a level.
    void resetProfileResult();
    void readPowerCapacity();
    void showItemCounts();
    void measureAimLimit();
    void startTimedMatch();
    void pickTimedColours();
    void startStoryLevel();
    // The level's rows of bubbles, their colours permuted by `colours`.
    void placeStoryBoard(const std::map<std::string, std::string>& colours);
    void placeStarMarkers();
    void showKeyGoal();
    void showCollectionGoal();
    // Shots and time of the level, with the start items that raise them.
    void applyLimitItems();
    void plantFlowers();
    void showLimitValue();

    // ---- animations, in the order initAni adds them (NewGameLayer_view.cpp) -------------
    // Kept alive even after the win show takes them off the tree.
    void keepAlive(engine::Node* node, engine::Timeline* timeline);
    void addRole();
    void addPartner();
    void addSwapEffect(int chapter);
    void addWarningEffect();
    void addPowerEffects();
    void addRolePoses();
    void addItemIcons();

    // ---- the head-up display of a story level, in the order updateView shows it --------
    void showStarBar(int score);
    // The stars reached, with their sound and flying star when one more is reached.
    void showStars(int score);
    // Shots or seconds left, for a level with such a limit.
    void showLimitText();
    void showCollectedCount();

    // ---- the frame step of shots and board, in its order (NewGameLayer_shoot.cpp) --------
    void moveShots(float dt);
    // False when the timed match's clock ended just as its top row came into view: the
    // rest of the step waits.
    bool trackTopRow();
    void showProgress();
    void catchUpScroll(float dt);
    // The over-line warning and the worried pose.
    void updateWarning();

    // ---- entry actions of the states with more than a line (NewGameLayer_state.cpp) ----
    // The board scrolls the lowest rows into view, then the goal tip shows.
    void enterIntro();
    // The banner, then the bonus shots.
    void enterBonus();

    // ---- bonus time (NewGameLayer_state.cpp) ---------------------------------------------
    // Pegs and jars stop colliding.
    void stopPegsAndJars();
    // Bonus shots from the jars, as many as the caught bubbles earn.
    void launchJarBonus();

    // ---- contacts of the shots (NewGameLayer_shoot.cpp) -----------------------------------
    // Clears the once-a-pass function flags of the shot and the rows in view down to lowestRow.
    void allowFunctionsOnce(ItemBubble* flyer, int lowestRow);
    // The shot snaps into the grid, runs its function against target (null: the ceiling)
    // and touches its neighbours.
    void stickShot(ItemBubble* flyer, ItemBubble* target);
    // A shot that does not stop at target goes on past it.
    void passThrough(ItemBubble* flyer, ItemBubble* target);

    // ---- a burst, at the end of its delay (NewGameLayer_burst.cpp) -----------------------
    // Its score, sound, pop-up and effect; boardPos is where it was on the board.
    void burstNow(ItemBubble* bubble, int score, const engine::Vec2& boardPos, int clearType);
    // A pooled score pop-up of `pool` under parent, shown at `at` with the score.
    engine::Node* showScorePopup(const std::string& pool, engine::Node* parent, int score, const engine::Vec2& at);
    void flyScorePopup(int score, const engine::Vec2& at);
    // Outside bonus time: the effect the bubble's record names.
    void playBurstEffect(const stBubbleInfo& info, int clearType, const engine::Vec2& at);
    void playPooledBurst(const stBubbleInfo& info, const engine::Vec2& at);

    // ---- the jar catch (NewGameLayer_burst.cpp) -----------------------------------------
    // Score, counts, sparkle and power for a falling bubble that reached jar number `jar`.
    void catchInJar(ItemBubble* bubble, int jar);
    void popJarScore(int score, const engine::Vec2& at);
    void sparkleJar(engine::Node* jarArt, const std::string& particleFile);
    void gainPower(int amount);

    // ---- bubble functions: one handler per function code (NewGameLayer_func.cpp) -------
    // What a handler works on: the bubble, the bubble it met (may be null), the bubble's
    // record, and its place in the effect back layer, taken before the function moves it.
    struct FuncCall {
        ItemBubble* bubble;
        ItemBubble* other;
        stBubbleInfo info;
        engine::Vec2 at;
    };
    using FuncHandler = void (NewGameLayer::*)(const FuncCall&);
    // The drop check runs again after this pass.
    void requestDropCheck();
    void funcMatch(const FuncCall& call);
    void funcBurst(const FuncCall& call);
    void funcCoin(const FuncCall& call);
    void funcKey(const FuncCall& call);
    void flyKeyToGoal();
    void funcBossPart(const FuncCall& call);
    void funcCollect(const FuncCall& call);
    void playCollectFlight(const FuncCall& call);
    void funcBlackHole(const FuncCall& call);
    void funcDye(const FuncCall& call);
    void funcLightning(const FuncCall& call);
    void funcSpread(const FuncCall& call);
    void funcPowerBomb(const FuncCall& call);
    void funcBombAround(const FuncCall& call);
    void funcBombAround1(const FuncCall& call);
    void funcBombRange5(const FuncCall& call);
    void funcClearTarget(const FuncCall& call);
    void funcClearAll(const FuncCall& call);
    void funcRisingLine(const FuncCall& call);

    // Pose nodes and timelines stay alive even after the win show takes them off the tree.
    engine::RefVector<engine::Ref> keepAlive_;
};
