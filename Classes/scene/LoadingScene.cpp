/*
 * Shows a looping animation while the sprite-sheet textures load, then moves on to the menu. init
 * picks a layout, runs Config::initLoading, copies the sheet names and requests one texture per
 * name. Each completion, successful or not, raises a shared counter; when it reaches the number of
 * names, the frames are registered and a delayed action closes the mask and opens the menu scene.
 * The name list has to be filled before the requests start, because the completions compare their
 * count with its size.
 */
#include "scene/LoadingScene.h"

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Clock.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Timeline.h"
#include "scene/BoxChange.h"
#include "scene/FormMenu.h"
#include "scene/MapUi.h"

namespace {

constexpr const char* kTag = "loading";

// Each name serves for both the node tree and its timeline, so init keeps the chosen one in
// _layoutFile.
const char* const kLayouts[3] = {"res/box_loading.csb", "res/box_loading_1.csb", "res/box_loading_2.csb"};

// Base names without an extension: ".png" is added for the texture and ".plist" for the frames.
const char* const kSheets[] = {
    "gres/font/shangchengziti_0", "gres/img/ani_bird",    "gres/img/ani_cloud",  "gres/img/ani_common",
    "gres/img/ani_map",           "gres/img/ani_kivra",   "gres/img/bt_common",  "gres/img/bt_pause",
    "gres/img/bt_polt",           "gres/img/bt_review",   "gres/img/bt_start",   "gres/img/bt_start_tips",
    "gres/img/dialog",            "gres/img/common",      "gres/img/effect",     "gres/img/evaluate",
    "gres/img/friend",            "gres/img/menu",        "gres/img/package",    "gres/img/role",
    "gres/img/shop",              "gres/img/sign_task",   "gres/img/stage",
};

}  // namespace

// Shared by the whole class: init sets it and the destructor clears it, so it follows one loading
// layer at a time.
engine::Timeline* LoadingScene::_ani = nullptr;

LoadingScene::LoadingScene() {
    // Seeded in the constructor because init draws the layout number right after it.
    engine::Random::seed(static_cast<uint32_t>(engine::Clock::getEpochSeconds()));
}

LoadingScene::~LoadingScene() {
    // The timeline goes with the layout that runs it.
    _ani = nullptr;
}

engine::Scene* LoadingScene::createScene() { return mapui::sceneWith<LoadingScene>(); }

LoadingScene* LoadingScene::create() { return engine::createAutoreleased<LoadingScene>(); }

bool LoadingScene::init() {
    if (!engine::Layer::init()) return false;

    // The remainder has to match the number of entries in kLayouts.
    _layoutFile = kLayouts[engine::Random::next() % 3];
    if (engine::Node* layout = engine::LayoutLoader::createNode(_layoutFile)) {
        addChild(layout);
        _ani = mapui::runTimeline(layout, _layoutFile);
        if (_ani != nullptr) _ani->play("ani", true);
    } else {
        // The loading goes on without its animation.
        engine::logError(kTag, "no loading layout \"%s\"", _layoutFile.c_str());
    }

    Config::initLoading();
    addResFileName();
    startLoader();
    return true;
}

const std::vector<std::string>& LoadingScene::sheetList() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<std::string> names(std::begin(kSheets), std::end(kSheets));
    return names;
}

// Works synchronously and without the loading layer: addSheet gets no texture here, unlike in
// loadCallBack. An empty result means that every sheet registered.
std::vector<std::string> LoadingScene::registerAllSheets() {
    std::vector<std::string> failed;
    for (const std::string& name : sheetList()) {
        if (!engine::SpriteFrameCache::instance().addSheet(name + ".plist")) failed.push_back(name);
    }
    return failed;
}

void LoadingScene::addResFileName() { _resNames = sheetList(); }

void LoadingScene::addResourcesToQueue(const std::string& name, LoadTaskType type) {
    LoadResourcesTask task;
    task.type = type;
    task.name = name;
    _taskQueue.push(task);
}

void LoadingScene::startLoader() {
    // The reverse walk plus a first-in, first-out queue requests "gres/img/stage" first and
    // "gres/font/shangchengziti_0" last.
    for (auto it = _resNames.rbegin(); it != _resNames.rend(); ++it) addResourcesToQueue(*it, kLoadImagePng);

    while (!_taskQueue.empty()) {
        LoadResourcesTask task = _taskQueue.front();
        _taskQueue.pop();
        // A task of another type would be dropped without a completion. The counter expects one
        // completion per name, so such a task must not stand in for a sheet.
        if (task.type != kLoadImagePng) continue;
        // The request keeps the layer alive until its completion has run.
        engine::RefPtr<LoadingScene> self(this);
        engine::TextureCache::instance().addImageAsync(
            task.name + ".png", [self](engine::Texture2D* texture) { self->loadCallBack(texture); });
    }
}

void LoadingScene::loadCallBack(engine::Texture2D* texture) {
    ++_count;
    if (texture == nullptr) {
        // Counted all the same, so the game still starts; its frames fall back to "error.png".
        engine::logError(kTag, "a sprite-sheet texture did not load (%d of %zu)", _count, _resNames.size());
    }
    // With 23 names the first 22 completions stop here and the 23rd goes on. _isReplace keeps any
    // further call from starting a second hand-over.
    if (_count < static_cast<int>(_resNames.size()) || _isReplace) return;
    _isReplace = true;

    engine::TextureCache& textures = engine::TextureCache::instance();
    for (auto it = _resNames.rbegin(); it != _resNames.rend(); ++it) {
        // Fetched by name because the callback's texture belongs to one request only; a null here
        // marks a sheet whose load failed.
        engine::Texture2D* sheet = textures.get(*it + ".png");
        if (sheet == nullptr) {
            engine::logError(kTag, "sheet \"%s\" has no texture: its frames are not registered", it->c_str());
            continue;
        }
        engine::SpriteFrameCache::instance().addSheet(*it + ".plist", sheet);
    }

    runAction(engine::Sequence::create({engine::DelayTime::create(kHandOverDelay),
                                        engine::CallFunc::create([this] { replaceToSelectScene(); })}));
}

void LoadingScene::replaceToSelectScene() {
    // The menu scene is created inside the callback, after the mask delay, so its layout is built
    // when the frames are already registered.
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [] { BoxChange::openScene(mapui::sceneWith<FormMenu>()); });
}
