// The level-play scene, the layer's creation in its fixed order, the static bodies of the
// play field.
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Assert.h"
#include "engine/Audio.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Physics.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/Timeline.h"
#include "engine/Touch.h"
#include "engine/Widget.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/PlayField.h"
#include "model/User.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "NewGameLayer";
constexpr const char* kLevelLayout = "res/form_main.csb";
// The nodes findPlayNodes takes from the level layout; the board's effect layer is a
// direct child of the board.
constexpr const char* kBoardPath = "bubbles";
constexpr const char* kBoardEffects = "bubbles_ef";
constexpr const char* kShotPath = "shoot_bubbles";
constexpr const char* kEffectBackPath = "ef_back";
// The spelling has to match the node's name in the layout: with a path that finds nothing,
// missingPlayNode reports it and both canStart and loadLayout refuse the level.
constexpr const char* kLauncherPath = "bottom/forg";

// The node at a name path below root: each segment is a child's name, looked up among the
// direct children first, then depth-first.
std::string join(const std::vector<std::string>& parts) {
    std::string text;
    // The separator goes in only once text holds something: "a" and "b" give "a; b", and an empty
    // list gives "", which reportProgressProblems reads as nothing to log.
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// Takes one segment per pass. For "bottom/forg" the first pass looks up "bottom" and moves start
// to 7, the second finds no further slash, looks up "forg" below that node and stops. A null root
// or a segment that is not found ends the walk with null, so callers test only the final result.
Node* findUnder(Node* root, const std::string& path) {
    Node* node = root;
    std::size_t start = 0;
    while (node != nullptr && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        // Looked up every frame: the segment goes into storage kept between calls.
        thread_local std::string name;
        name.assign(path, start, slash == std::string::npos ? std::string::npos : slash - start);
        Node* next = node->getChildByName(name);
        if (next == nullptr) next = node->findChildByName(name);
        node = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return node;
}

// The first node of the level layout that findPlayNodes needs and root lacks; null when
// it holds them all.
const char* missingPlayNode(Node* root) {
    Node* board = findUnder(root, kBoardPath);
    if (board == nullptr) return kBoardPath;
    // Only a direct child counts, because findPlayNodes fetches the effect layer with the same
    // getChildByName and does not search deeper. A layer nested further down would pass a deep
    // search here and then fail the assertion there.
    if (board->getChildByName(kBoardEffects) == nullptr) return "bubbles/bubbles_ef";
    for (const char* path : {kShotPath, kEffectBackPath, kLauncherPath}) {
        // The results are pointers to string constants, so they stay valid for the log line even
        // when the inspected layout is dropped.
        if (findUnder(root, path) == nullptr) return path;
    }
    return nullptr;
}

}  // namespace

engine::Scene* NewGameLayer::createScene(int chapter, int level, eGameType type) {
    engine::Scene* scene = engine::Scene::createWithPhysics();
    if (scene == nullptr) return nullptr;
    if (engine::PhysicsWorld* world = scene->getPhysicsWorld()) {
        world->setDebugDrawMask(0);
        // The table holds a whole number, and it has to be below 0 for loose bubbles to fall;
        // progressProblems reports 0 or more as a level that cannot end.
        world->setGravity(Vec2(0.0f, static_cast<float>(Config::getBase("world_gracity_y"))));
        world->setSpeed(1.0f);
    }
    NewGameLayer* layer = NewGameLayer::create(chapter, level, type);
    if (layer == nullptr) {
        // An empty scene in place of the map would leave the player nowhere.
        engine::logError(kTag, "level %d of chapter %d could not start", level, chapter);
        return nullptr;
    }
    scene->addChild(layer);
    return scene;
}

NewGameLayer* NewGameLayer::create(int chapter, int level, eGameType type) {
    // Every member is value-initialised by its declaration, the equivalent of a zeroed object.
    return engine::createAutoreleased<NewGameLayer>(chapter, level, type);
}

NewGameLayer::NewGameLayer() = default;

NewGameLayer::~NewGameLayer() {
    // The six observers of the start and the boss observers of the board.
    engine::NotificationCenter::instance().removeAllObservers(this);
    // logic is still null when init returned false before createBoardModel, hence the test. The
    // release gives back the one reference taken there.
    if (logic != nullptr) {
        logic->release();
        logic = nullptr;
    }
}

// Runs the checks that init repeats, without making a layer, so a refusal here leaves no counter,
// observer or profile change behind. The launcher is loaded only in init, so the result of
// createScene still needs its own null test.
bool NewGameLayer::canStart(int chapter, int level, eGameType type) {
    if (!gridIsPlayable(level)) return false;
    // Only an empty table stops a story level. A number absent from a filled table passes, because
    // readLevelRecords then falls back to the first record.
    if (type == kGameStory && Config::_levelInfoConfig.empty()) {
        engine::logError(kTag, "cannot start level %d of chapter %d: the level table is empty", level, chapter);
        return false;
    }
    // Loaded only to be inspected: it is not added to any parent, and loadLayout loads the layout
    // again for the level itself.
    Node* root = engine::LayoutLoader::createNode(kLevelLayout);
    if (root == nullptr) {
        engine::logError(kTag, "cannot start level %d of chapter %d: %s did not load", level, chapter, kLevelLayout);
        return false;
    }
    if (const char* missing = missingPlayNode(root)) {
        engine::logError(kTag, "cannot start level %d of chapter %d: %s has no \"%s\"", level, chapter, kLevelLayout,
                         missing);
        return false;
    }
    return true;
}

Node* NewGameLayer::findUi(const std::string& path) const { return findUnder(uiRoot, path); }

Vec2 NewGameLayer::playTopInBoard() const {
    // Takes the shot layer's height as a world height and converts it. With an unscaled board
    // whose origin is at world y 300 and a shot layer 1136 high, y comes out as 836. The value
    // changes whenever the board moves, so it should be asked for again rather than stored.
    return boardNode->convertToNodeSpace(Vec2(0.0f, shootNode->getContentSize().height));
}

bool NewGameLayer::init(int chapter, int level, eGameType type) {
    if (!engine::Layer::init()) return false;
    if (!gridIsPlayable(level)) return false;
    resetLevelFlags();
    readSkillLevels();
    Config::addTaskCount(1);  // one level started
    observeNotifications();
    // Off until the intro turns it on.
    setTouchEnabled(false);
    applyStartItems(level);
    if (!loadLayout(level)) return false;
    bindButtons();
    gameType = type;
    // The order from here on matters: createBoardModel passes boardNode to the model, and
    // createLauncher passes the model to the launcher and hangs it in the layout. gameType has to
    // be set before reportProgressProblems reads it.
    findPlayNodes();
    listenToContacts();
    listenToTouches();
    createBoardModel();
    if (!createLauncher(level)) return false;
    readLevelRecords(chapter, level);
    // Only logs. A level with such data still starts, so it needs levelInfo filled in but has no
    // result to test.
    reportProgressProblems();

    initPhysics();
    initView();
    updateView();
    initAni(chapter);

    startIntro();
    prepareTutorialTarget();
    playLevelMusic(type);
    return true;
}

// ---- creation steps, in the order init runs them ---------------------------------------

bool NewGameLayer::gridIsPlayable(int level) {
    // The grid divides by its radius and indexes by its column count: without them no
    // level can be played, so refuse before anything is counted or reported.
    const int radius = Config::getBase("bubble_radius");
    const int columns = Config::getBase("coloumn_max");
    if (radius > 0 && columns >= 1) return true;
    engine::logError(kTag, "cannot start level %d: bubble_radius %d and coloumn_max %d must be above 0", level, radius,
                     columns);
    return false;
}

// These values equal the defaults in the declarations, so a newly made layer is not changed by
// this step.
void NewGameLayer::resetLevelFlags() {
    energyShot = 0;
    starEffectBusy = false;
    powerReady = false;
    warned = false;
    dancing = false;
    newbieTimer = 0.0f;
    power = 0.0f;
    itemShotArmed = false;
}

void NewGameLayer::readSkillLevels() {
    auto& settings = engine::Settings::instance();
    // The second argument is the value used when nothing is stored, so a profile without these
    // keys plays with level 1. The digit in each key matches the member it fills.
    skill4Level = settings.getInt("Skill4", 1);
    skill2Level = settings.getInt("Skill2", 1);
    skill5Level = settings.getInt("Skill5", 1);
}

// The handlers capture a plain this, so they may not outlive the layer; the destructor removes
// them all by the same observer pointer.
void NewGameLayer::observeNotifications() {
    auto& centre = engine::NotificationCenter::instance();
    centre.addObserver(this, "TouchTips", [this](engine::Ref* o) { touchTips(o); });
    centre.addObserver(this, "CancelPause", [this](engine::Ref* o) { pauseNotice(o); });
    centre.addObserver(this, "SureRevive", [this](engine::Ref* o) { onRevive(o); });
    // onRevive serves both notices; here whatever the sender attached is dropped and null is
    // passed instead.
    centre.addObserver(this, "CancelRevive", [this](engine::Ref* /*o*/) { onRevive(nullptr); });
    centre.addObserver(this, "UpdateItemInfo", [this](engine::Ref* o) { updateItemInfo(o); });
    centre.addObserver(this, "E_SDK_AD_CB", [this](engine::Ref* o) { isAdReady(o); });
}

void NewGameLayer::applyStartItems(int level) {
    // The report of the chosen items, and the aiming-guide item.
    User* profile = Config::getUser();
    // The text starts with the level and gains one part per item: level 12 with items "f" and "x"
    // gives "12 - f - x". With no items chosen it is built but not sent.
    std::string report = std::to_string(level);
    for (const stItemInfo& item : Config::_checkItem) {
        report += " - " + item.idStr;
        if (item.idStr == "f") {
            profile->setFzRef(1);
            Config::addTaskCount(3);
        }
    }
    if (!Config::_checkItem.empty()) Config::showSDKInfo(kReportStartItems, report);
}

bool NewGameLayer::loadLayout(int level) {
    uiRoot = engine::LayoutLoader::createNode(kLevelLayout);
    if (uiRoot == nullptr) {
        engine::logError(kTag, "cannot start level %d: %s did not load", level, kLevelLayout);
        return false;
    }
    if (const char* missing = missingPlayNode(uiRoot)) {
        engine::logError(kTag, "cannot start level %d: %s has no \"%s\"", level, kLevelLayout, missing);
        // The refused layout was not added to the layer, so the pointer is cleared instead of
        // being left on a node that this layer does not keep alive.
        uiRoot = nullptr;
        return false;
    }
    // From here the layer holds the layout as its child. uiRoot and the node pointers
    // findPlayNodes takes are plain pointers that rely on the layout staying in place.
    addChild(uiRoot);
    return true;
}

void NewGameLayer::bindButtons() {
    auto bind = [this](const std::string& path, std::function<void(engine::Ref*)> handler) {
        // The cast gives null both for a path that finds nothing and for a node that is not a
        // widget, so either case ends in the warning. A missing button does not stop the level,
        // unlike a missing play node.
        if (auto* widget = dynamic_cast<engine::Widget*>(findUi(path))) {
            widget->addClickListener(std::move(handler));
        } else {
            engine::logWarn(kTag, "no button %s in the level layout", path.c_str());
        }
    };
    bind("btn_ad", [this](engine::Ref* s) { showVideoAd(s); });
    bind("change_btn", [this](engine::Ref* s) { onChangeBtnClick(s); });
    // Two panels each have a "pause_btn", so the path names the panel first; the bare name would
    // find just one of them.
    bind("top/pause_btn", [this](engine::Ref* s) { onPauseBtnClick(s); });
    bind("time_back/pause_btn", [this](engine::Ref* s) { onPauseBtnClick(s); });
    // All four share one handler, which tells the powers apart by the sender's tag, so the
    // layout's tags have to stay 0 to 3.
    for (int i = 0; i < 4; ++i) {
        bind("skill_frame_" + std::to_string(i) + "/skill", [this](engine::Ref* s) { onSkillClick(s); });
    }
}

void NewGameLayer::findPlayNodes() {
    // loadLayout refused a layout without these nodes.
    boardNode = findUi(kBoardPath);
    ENGINE_ASSERT(boardNode != nullptr, "the level layout holds the board \"bubbles\"");
    efNode = boardNode->getChildByName(kBoardEffects);
    ENGINE_ASSERT(efNode != nullptr, "the level layout's board holds \"bubbles_ef\"");
    shootNode = findUi(kShotPath);
    ENGINE_ASSERT(shootNode != nullptr, "the level layout holds \"shoot_bubbles\"");
    efBackNode = findUi(kEffectBackPath);
    ENGINE_ASSERT(efBackNode != nullptr, "the level layout holds \"ef_back\"");
    ENGINE_ASSERT(findUi(kLauncherPath) != nullptr, "the level layout holds the launcher's place \"bottom/forg\"");
    efNode->setTag(kNodeBoardEffects);
}

void NewGameLayer::listenToContacts() {
    // Jar catches.
    engine::ContactListener* contacts = engine::ContactListener::create();
    contacts->onContactBegin = [this](engine::PhysicsContact& contact) { return onContact(contact); };
    engine::SceneRunner::instance().getEventDispatcher().addContactListener(contacts, this);
}

void NewGameLayer::listenToTouches() {
    // Aiming and firing.
    engine::TouchListener* touches = engine::TouchListener::create();
    touches->setSwallowTouches(true);
    touches->forwardTo(this);
    engine::SceneRunner::instance().getEventDispatcher().addTouchListener(touches, this);
}

void NewGameLayer::createBoardModel() {
    logic = LogicBubble::create();
    // This reference keeps the model alive for the layer, whose logic member is a plain pointer;
    // the destructor releases it.
    logic->retain();
    logic->radius = static_cast<float>(Config::getBase("bubble_radius"));
    // Circles in neighbouring rows, shifted by half a diameter, touch when the rows are a diameter
    // times sin 60° apart. A radius of 30 gives 60 * 0.866, about 51.96, so rows lie closer
    // together than the 60 between columns.
    logic->rowHeight = (logic->radius + logic->radius) * std::sin(static_cast<float>(engine::kPi) / 3.0f);
    logic->columns = Config::getBase("coloumn_max");
    logic->board = boardNode;
}

bool NewGameLayer::createLauncher(int level) {
    frog = ItemFrog::create(0);
    if (frog == nullptr) {
        engine::logError(kTag, "cannot start level %d: the launcher did not load", level);
        return false;
    }
    // The place is not tested for null because loadLayout has already refused a layout without it.
    // The negative order draws the launcher behind siblings of order 0.
    findUi(kLauncherPath)->addChild(frog, -5);
    frog->setLogic(logic);
    frog->setBox(Vec2(getContentSize().width, getContentSize().height));
    return true;
}

void NewGameLayer::readLevelRecords(int chapter, int level) {
    if (Config::_levelInfoConfig.count(level) != 0) {
        levelInfo = Config::getLevel(level);
    } else if (!Config::_levelInfoConfig.empty()) {
        engine::logWarn(kTag, "no level %d: playing the first level record", level);
        // levelInfo.id is then the id of the record in play, not the number asked for, and
        // reportProgressProblems logs that id.
        levelInfo = Config::_levelInfoConfig.begin()->second;
    } else {
        engine::logError(kTag, "the level table is empty: playing an empty level");
        // A timed match can get here, since canStart refuses an empty table for story levels only.
        levelInfo = stLevelInfo();
    }
    chapterInfo = Config::getChapters(chapter);
}

// Reads only its arguments and the config tables, so it can be asked without a layer. It gathers
// every problem it finds instead of stopping at the first, so one log line shows them all.
std::string NewGameLayer::progressProblems(const stLevelInfo& level, eGameType type) {
    std::vector<std::string> problems;
    const int gravity = Config::getBase("world_gracity_y");
    if (gravity >= 0) {
        problems.push_back("world_gracity_y " + std::to_string(gravity) + " lets no falling bubble reach a jar");
    }

    // What is on the board and in the queue; the launcher refills with the board's colours
    // (any of the five in the timed match).
    std::set<std::string> board;
    // Sets drop repeats, so a kind placed many times is examined and reported once.
    for (const auto& row : level.balls) board.insert(row.second.begin(), row.second.end());
    const std::set<std::string> queue(level.waitBalls.begin(), level.waitBalls.end());
    std::set<std::string> shot = queue;
    // Queue kinds count as they are, board kinds only if they are "1" to "5". A story board of
    // "1", "3" and "b" with "2" in the queue gives the shots 1, 2 and 3; "b" is left out because
    // the launcher does not refill with it. A timed match adds all five.
    for (int colour = 1; colour <= 5; ++colour) {
        const std::string id = std::to_string(colour);
        if (type == kGameTime || board.count(id) != 0) shot.insert(id);
    }
    for (const std::string& id : shot) {
        const int speed = Config::getBubble(id).speed;
        if (speed <= 0) problems.push_back("bubble " + id + " is shot at speed " + std::to_string(speed));
    }
    // The checks below concern goals and stars of story levels, so a timed match stops here with
    // only gravity and speed examined.
    if (type == kGameTime) return join(problems);

    const auto present = [&board, &queue](const std::string& id) { return board.count(id) + queue.count(id) != 0; };
    // Tests only that the kind occurs at all; how many the goal asks for is not compared with how
    // many there are.
    for (const stCollectInfo& goal : level.collection) {
        if (!present(goal.bubble.idStr)) {
            problems.push_back("the collection goal's bubble " + goal.bubble.idStr + " is on neither the board nor the queue");
        }
    }
    if (level.winType == 1) {
        // A key is recognised by its record's function code, not by its id, so a new key kind
        // needs no change here.
        const auto isKey = [](const std::string& id) { return Config::getBubble(id).func == kFuncKey; };
        const bool key = std::any_of(board.begin(), board.end(), isKey) || std::any_of(queue.begin(), queue.end(), isKey);
        if (!key) problems.push_back("the key goal has no key bubble");
    }
    if (level.starScore.empty()) problems.push_back("no star threshold: no star, so no win");
    return join(problems);
}

void NewGameLayer::reportProgressProblems() const {
    const std::string problems = progressProblems(levelInfo, gameType);
    if (problems.empty()) return;
    const std::string level = gameType == kGameTime ? "the timed match" : "level " + std::to_string(levelInfo.id);
    engine::logError(kTag, "%s cannot come to an end: %s", level.c_str(), problems.c_str());
}

void NewGameLayer::startIntro() {
    // The frame step, then the first states: the intro follows after a second.
    scheduleUpdate();
    changeState(kStateInit);
    // The delay is an action of this layer rather than a separate timer, so the callback and the
    // this it captures share the layer's lifetime.
    runAction(playfx::callAfter(1.0f, [this] { changeState(kStateIntro); }));
}

void NewGameLayer::playLevelMusic(eGameType type) {
    // With sound off no music is started, but music that is already playing is not stopped here
    // either.
    if (!Config::_isPlaySound) return;
    engine::Audio::instance().playMusic(type == kGameTime ? "audio/Kivra2_weck_bg.mp3" : "audio/Kivra2_storymode_bg.mp3",
                                        true);
}

void NewGameLayer::initPhysics() {
    const engine::PhysicsMaterial material(1.0f, 1.0f, 0.0f);
    const engine::Size size = getContentSize();

    // Two walls just outside the left and right screen edges.
    engine::PhysicsBody* walls = engine::PhysicsBody::create();
    const engine::Size wallSize(10.0f, size.height * 2.0f);
    // Offsets count from the middle of a node as large as the layer. At a width of 640 the centres
    // lie at -325 and 325, so the 10 wide boxes span 320 to 330 on each side and their inner faces
    // meet the screen edges exactly. The doubled height carries the walls past the top and bottom.
    for (float side : {-1.0f, 1.0f}) {
        engine::PhysicsShape* shape = walls->addBox(wallSize, material, Vec2(side * (size.width / 2.0f + 5.0f), 0.0f));
        setPlayMasks(shape, kPartWalls);
    }
    walls->setDynamic(false);
    walls->setGravityEnable(false);
    walls->setRotationEnable(false);
    walls->setTag(playBody(kPartWalls).tag);
    Node* wallNode = Node::create();
    // The size is needed for the offsets above: it puts the middle of the node at the middle of
    // the screen.
    wallNode->setContentSize(size);
    wallNode->setPhysicsBody(walls);
    addChild(wallNode);

    // Pegs, blocks and jars stay where the layout puts them: no movement, gravity or rotation. Tag
    // and masks come from the same part, so a new kind of body needs its own ePlayPart entry. The
    // body is attached last, once it is fully set up.
    auto fix = [](Node* node, engine::PhysicsBody* body, ePlayPart part) {
        body->setDynamic(false);
        body->setGravityEnable(false);
        body->setRotationEnable(false);
        body->setTag(playBody(part).tag);
        setPlayMasks(body, part);
        node->setPhysicsBody(body);
    };
    auto part = [this](const std::string& name) {
        // A missing piece is logged and returned as null, and the loops below skip it, so a layout
        // with fewer pegs, blocks or jars still plays.
        Node* node = findUi("bottom/" + name);
        if (node == nullptr) engine::logWarn(kTag, "no bottom/%s in the level layout", name.c_str());
        return node;
    };
    for (int i = 1; i <= 4; ++i) {
        if (Node* peg = part("ball" + std::to_string(i))) {
            // Half the width is the radius, so a peg 40 wide gets a circle of radius 20; the
            // height is ignored, and the art should be as high as it is wide.
            fix(peg, engine::PhysicsBody::createCircle(peg->getContentSize().width / 2.0f, material), kPartPegs);
        }
        if (Node* block = part("box" + std::to_string(i))) {
            fix(block, engine::PhysicsBody::createBox(block->getContentSize(), material), kPartBlocks);
        }
    }
    // Jars have their own loop because there are five of them, against four pegs and four blocks.
    for (int i = 1; i <= 5; ++i) {
        if (Node* jar = part("jar" + std::to_string(i))) {
            fix(jar, engine::PhysicsBody::createBox(jar->getContentSize(), material), kPartJars);
        }
    }
}
