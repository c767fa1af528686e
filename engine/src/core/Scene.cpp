/*
 * Sizes new scenes and layers to the runner's window size, read once in init, and passes each
 * physics step to the scene's world if it has one.
 */
#include "engine/Scene.h"

#include "engine/SceneRunner.h"

namespace engine {

Scene* Scene::create() { return createAutoreleased<Scene>(); }

bool Scene::init() {
    setContentSize(SceneRunner::instance().getWinSize());
    return true;
}

void Scene::stepPhysics(double dt) {
    if (physicsWorld_ != nullptr) physicsWorld_->step(dt);
}

Layer* Layer::create() { return createAutoreleased<Layer>(); }

bool Layer::init() {
    setContentSize(SceneRunner::instance().getWinSize());
    return true;
}

}  // namespace engine
