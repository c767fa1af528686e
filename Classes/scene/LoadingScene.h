// The first scene of the process: an animated loading layout while the data tables and
// the profile are read and the textures of the 23 sprite sheets load; once all have
// arrived their frames are registered and the scene hands over to the main menu.
#pragma once

#include <queue>
#include <string>
#include <vector>

#include "engine/Fwd.h"
#include "engine/Scene.h"

enum LoadTaskType {
    kLoadImagePng = 2,  // a sprite-sheet texture: the name followed by ".png"
};

struct LoadResourcesTask {
    LoadTaskType type = kLoadImagePng;
    std::string name;
};

class LoadingScene : public engine::Layer {
public:
    // The loading layout's timeline (played only here); null once the scene is gone.
    static engine::Timeline* _ani;
    // Seconds between the last texture and the start of the hand-over.
    static constexpr float kHandOverDelay = 0.5f;

    // An empty scene holding the loading layer.
    static engine::Scene* createScene();
    static LoadingScene* create();
    bool init() override;
    ~LoadingScene() override;

    // The game's 23 sprite sheets, in their fixed order (each name + ".png" and + ".plist").
    static const std::vector<std::string>& sheetList();
    // Registers the frames of every sheet whose texture is loaded or loads now; for
    // hosts and tests that start a scene without the loading scene. Returns the
    // names that did not register.
    static std::vector<std::string> registerAllSheets();

    // The sheet list, in its fixed order.
    void addResFileName();
    void addResourcesToQueue(const std::string& name, LoadTaskType type);
    // Queues the sheets from the last to the first and requests their textures.
    void startLoader();
    // One texture request completed (null when its picture did not load).
    void loadCallBack(engine::Texture2D* texture);
    // Closes the mask over this layer; 0.52 s later the menu scene replaces this one.
    void replaceToSelectScene();

    int completedCount() const { return _count; }
    bool isHandingOver() const { return _isReplace; }
    const std::vector<std::string>& sheetNames() const { return _resNames; }
    std::size_t queuedTasks() const { return _taskQueue.size(); }
    // The loading layout shown (one of the three).
    const std::string& layoutFile() const { return _layoutFile; }

protected:
    friend class engine::CreateAccess;
    LoadingScene();

private:
    int _count = 0;
    std::vector<std::string> _resNames;
    bool _isReplace = false;
    std::queue<LoadResourcesTask> _taskQueue;
    std::string _layoutFile;
};
