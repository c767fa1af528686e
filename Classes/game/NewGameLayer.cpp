// The level-play scene, the layer's creation in its fixed order, the static bodies of the
// play field, and the entry points that later steps fill in.
#include "game/NewGameLayer.h"

#include <cmath>
#include <new>
#include <string>

#include "config/Config.h"
#include "engine/Action.h"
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
#include "model/User.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "NewGameLayer";

void addTaskCount(int type) {
    auto& settings = engine::Settings::instance();
    std::string key = "Task_" + std::to_string(type);
    settings.setInt(key, settings.getInt(key, 0) + 1);
}

}  // namespace

engine::Scene* NewGameLayer::createScene(int chapter, int level, eGameType type) {
    engine::Scene* scene = engine::Scene::createWithPhysics();
    if (scene == nullptr) return nullptr;
    if (engine::PhysicsWorld* world = scene->getPhysicsWorld()) {
        world->setDebugDrawMask(0);
        world->setGravity(Vec2(0.0f, static_cast<float>(Config::getBase("world_gracity_y"))));
        world->setSpeed(1.0f);
    }
    NewGameLayer* layer = NewGameLayer::create(chapter, level, type);
    if (layer != nullptr) {
        scene->addChild(layer);
    } else {
        engine::logError(kTag, "level %d of chapter %d could not start", level, chapter);
    }
    return scene;
}

NewGameLayer* NewGameLayer::create(int chapter, int level, eGameType type) {
    // Every member is value-initialised by its declaration, the equivalent of a zeroed object.
    auto* layer = new (std::nothrow) NewGameLayer();
    if (layer != nullptr && layer->init(chapter, level, type)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

NewGameLayer::NewGameLayer() = default;

NewGameLayer::~NewGameLayer() {
    // The six observers of the start and the boss observers of the board.
    engine::NotificationCenter::instance().removeAllObservers(this);
    if (logic != nullptr) {
        logic->release();
        logic = nullptr;
    }
}

Node* NewGameLayer::findUi(const std::string& path) const {
    Node* node = uiRoot;
    std::size_t start = 0;
    while (node != nullptr && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Node* next = node->getChildByName(name);
        if (next == nullptr) next = node->findChildByName(name);
        node = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return node;
}

bool NewGameLayer::init(int chapter, int level, eGameType type) {
    // 1. The layer itself.
    if (!engine::Layer::init()) return false;

    // The grid divides by its radius and indexes by its column count: without them no
    // level can be played, so refuse before anything is counted or reported.
    const int radius = Config::getBase("bubble_radius");
    const int columns = Config::getBase("coloumn_max");
    if (radius <= 0 || columns < 1) {
        engine::logError(kTag, "cannot start level %d: bubble_radius %d and coloumn_max %d must be above 0", level,
                         radius, columns);
        return false;
    }

    // 2. Level-local flags and the skill levels.
    energyShot = 0;
    starEffectBusy = false;
    powerReady = false;
    warned = false;
    dancing = false;
    newbieTimer = 0.0f;
    power = 0.0f;
    itemShotArmed = false;
    auto& settings = engine::Settings::instance();
    skill4Level = settings.getInt("Skill4", 1);
    skill2Level = settings.getInt("Skill2", 1);
    skill5Level = settings.getInt("Skill5", 1);

    // 3. One level started.
    addTaskCount(1);

    // 4. Observers, then the layer's own touch switch off until the intro turns it on.
    auto& centre = engine::NotificationCenter::instance();
    centre.addObserver(this, "TouchTips", [this](engine::Ref* o) { touchTips(o); });
    centre.addObserver(this, "CancelPause", [this](engine::Ref* o) { pauseNotice(o); });
    centre.addObserver(this, "SureRevive", [this](engine::Ref* o) { onRevive(o); });
    centre.addObserver(this, "CancelRevive", [this](engine::Ref* /*o*/) { onRevive(nullptr); });
    centre.addObserver(this, "UpdateItemInfo", [this](engine::Ref* o) { updateItemInfo(o); });
    centre.addObserver(this, "E_SDK_AD_CB", [this](engine::Ref* o) { isAdReady(o); });
    setTouchEnabled(false);

    // 5. Pre-level items: the report and the aiming-guide item.
    User* profile = Config::getUser();
    std::string report = std::to_string(level);
    for (const stItemInfo& item : Config::_checkItem) {
        report += " - " + item.idStr;
        if (item.idStr == "f") {
            profile->setFzRef(1);
            addTaskCount(3);
        }
    }
    if (!Config::_checkItem.empty()) Config::showSDKInfo(kReportStartItems, report);

    // 6. The level layout and its buttons.
    uiRoot = engine::LayoutLoader::createNode("res/form_main.csb");
    if (uiRoot == nullptr) {
        engine::logError(kTag, "cannot start level %d: res/form_main.csb did not load", level);
        return false;
    }
    addChild(uiRoot);
    auto bind = [this](const std::string& path, std::function<void(engine::Ref*)> handler) {
        if (auto* widget = dynamic_cast<engine::Widget*>(findUi(path))) {
            widget->addClickListener(std::move(handler));
        } else {
            engine::logWarn(kTag, "no button %s in the level layout", path.c_str());
        }
    };
    bind("btn_ad", [this](engine::Ref* s) { showVideoAd(s); });
    bind("change_btn", [this](engine::Ref* s) { onChangeBtnClick(s); });
    bind("top/pause_btn", [this](engine::Ref* s) { onPauseBtnClick(s); });
    bind("time_back/pause_btn", [this](engine::Ref* s) { onPauseBtnClick(s); });
    for (int i = 0; i < 4; ++i) {
        bind("skill_frame_" + std::to_string(i) + "/skill", [this](engine::Ref* s) { onSkillClick(s); });
    }
    gameType = type;

    // 7. The nodes the level works in.
    boardNode = findUi("bubbles");
    efNode = boardNode != nullptr ? boardNode->getChildByName("bubbles_ef") : nullptr;
    shootNode = findUi("shoot_bubbles");
    efBackNode = findUi("ef_back");
    Node* frogHolder = findUi("bottom/forg");
    if (boardNode == nullptr || efNode == nullptr || shootNode == nullptr || efBackNode == nullptr ||
        frogHolder == nullptr) {
        engine::logError(kTag, "cannot start level %d: the level layout lacks bubbles, bubbles/bubbles_ef, "
                               "shoot_bubbles, ef_back or bottom/forg", level);
        return false;
    }
    efNode->setTag(1001);

    auto& events = engine::SceneRunner::instance().getEventDispatcher();
    // 8. Jar catches.
    engine::ContactListener* contacts = engine::ContactListener::create();
    contacts->onContactBegin = [this](engine::PhysicsContact& contact) { return onContact(contact); };
    events.addContactListener(contacts, this);

    // 9. Aiming and firing.
    engine::TouchListener* touches = engine::TouchListener::create();
    touches->setSwallowTouches(true);
    touches->onBegan = [this](engine::Touch* t) { return onTouchBegan(t); };
    touches->onMoved = [this](engine::Touch* t) { onTouchMoved(t); };
    touches->onEnded = [this](engine::Touch* t) { onTouchEnded(t); };
    touches->onCancelled = [this](engine::Touch* t) { onTouchCancelled(t); };
    events.addTouchListener(touches, this);

    // 10. The board model.
    logic = LogicBubble::create();
    logic->retain();
    logic->radius = static_cast<float>(radius);
    logic->rowHeight = (logic->radius + logic->radius) * std::sin(3.14159265358979f / 3.0f);
    logic->columns = columns;
    logic->board = boardNode;

    // 11. The launcher.
    frog = ItemFrog::create(0);
    if (frog == nullptr) {
        engine::logError(kTag, "cannot start level %d: the launcher did not load", level);
        return false;
    }
    frogHolder->addChild(frog, -5);
    frog->setLogic(logic);
    frog->setBox(Vec2(getContentSize().width, getContentSize().height));

    // 12. The records.
    if (Config::_levelInfoConfig.count(level) != 0) {
        levelInfo = Config::getLevel(level);
    } else if (!Config::_levelInfoConfig.empty()) {
        engine::logWarn(kTag, "no level %d: playing the first level record", level);
        levelInfo = Config::_levelInfoConfig.begin()->second;
    } else {
        engine::logError(kTag, "the level table is empty: playing an empty level");
        levelInfo = stLevelInfo();
    }
    chapterInfo = Config::getChapters(chapter);

    // 13. Bodies, board, display.
    initPhysics();
    initView();
    updateView();
    initAni(chapter);

    // 14. The frame step and the first states.
    scheduleUpdate();
    changeState(kStateInit);
    runAction(engine::Sequence::create({
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create([this] { changeState(kStateIntro); }),
    }));

    // 15. The tutorial's touch target (its overlay comes with a later step).
    if (auto* target = dynamic_cast<engine::Widget*>(findUi("newbie_node"))) {
        if (Config::_isNewbie) {
            Vec2 position = target->getPosition();
            target->addClickListener([this, position](engine::Ref* s) { onItem0Click(s, position); });
        } else {
            target->setTouchEnabled(false);
            target->setEnabled(false);
        }
    }

    // 16. Music.
    if (Config::_isPlaySound) {
        engine::Audio::instance().playMusic(type == kGameTime ? "audio/Kivra2_weck_bg.mp3"
                                                              : "audio/Kivra2_storymode_bg.mp3",
                                            true);
    }
    return true;
}

void NewGameLayer::initPhysics() {
    const engine::PhysicsMaterial material(1.0f, 1.0f, 0.0f);
    const engine::Size size = getContentSize();

    // Two walls just outside the left and right screen edges.
    engine::PhysicsBody* walls = engine::PhysicsBody::create();
    const engine::Size wallSize(10.0f, size.height * 2.0f);
    for (float side : {-1.0f, 1.0f}) {
        engine::PhysicsShape* shape = walls->addBox(wallSize, material, Vec2(side * (size.width / 2.0f + 5.0f), 0.0f));
        shape->setCategoryBitmask(0xF);
        shape->setCollisionBitmask(0xF);
        shape->setContactTestBitmask(0x1);
    }
    walls->setDynamic(false);
    walls->setGravityEnable(false);
    walls->setRotationEnable(false);
    walls->setTag(4);
    Node* wallNode = Node::create();
    wallNode->setContentSize(size);
    wallNode->setPhysicsBody(walls);
    addChild(wallNode);

    auto fix = [](Node* node, engine::PhysicsBody* body, int tag, int mask) {
        body->setDynamic(false);
        body->setGravityEnable(false);
        body->setRotationEnable(false);
        body->setTag(tag);
        body->setCategoryBitmask(mask);
        body->setCollisionBitmask(mask);
        body->setContactTestBitmask(0x1);
        node->setPhysicsBody(body);
    };
    auto part = [this](const std::string& name) {
        Node* node = findUi("bottom/" + name);
        if (node == nullptr) engine::logWarn(kTag, "no bottom/%s in the level layout", name.c_str());
        return node;
    };
    for (int i = 1; i <= 4; ++i) {
        if (Node* peg = part("ball" + std::to_string(i))) {
            fix(peg, engine::PhysicsBody::createCircle(peg->getContentSize().width / 2.0f, material), 2, 0x13);
        }
        if (Node* block = part("box" + std::to_string(i))) {
            fix(block, engine::PhysicsBody::createBox(block->getContentSize(), material), 2, 0xF);
        }
    }
    for (int i = 1; i <= 5; ++i) {
        if (Node* jar = part("jar" + std::to_string(i))) {
            fix(jar, engine::PhysicsBody::createBox(jar->getContentSize(), material), 3, 0x13);
        }
    }
}

// ---- entry points filled in by later steps -------------------------------------------

void NewGameLayer::onSkillClick(engine::Ref* /*sender*/) {}
void NewGameLayer::updateItemInfo(engine::Ref* /*object*/) {}
void NewGameLayer::onChangeBtnClick(engine::Ref* /*sender*/) {}
void NewGameLayer::onPauseBtnClick(engine::Ref* /*sender*/) {}
void NewGameLayer::pauseNotice(engine::Ref* /*object*/) {}
void NewGameLayer::showVideoAd(engine::Ref* /*sender*/) {}
void NewGameLayer::isAdReady(engine::Ref* /*object*/) {}
void NewGameLayer::changeNewbieStep(int /*step*/) {}
void NewGameLayer::onItem0Click(engine::Ref* /*sender*/, const Vec2& /*position*/) {}

void NewGameLayer::touchTips(engine::Ref* /*object*/) {
    // The tutorial's start (straight to play with its overlay) comes with a later step.
    changeState(kStateReady);
}
