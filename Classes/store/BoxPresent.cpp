/*
 * Shows a gift dialog with a single button, which marks the gift as taken, grants three kinds of
 * item in one save and removes the dialog.
 */
#include "store/BoxPresent.h"

#include "scene/MapUi.h"
#include "store/Grants.h"

namespace {

constexpr const char* kLayout = "res/box_present.csb";

}  // namespace

BoxPresent* BoxPresent::create() { return engine::createAutoreleased<BoxPresent>(); }

bool BoxPresent::init() {
    if (!engine::Layer::init() || !loadLayout(kLayout)) return false;
    bindButton("btn_ok", [this](engine::Ref* sender) { sure(sender); });
    return true;
}

void BoxPresent::sure(engine::Ref*) {
    // A tap that arrives while the dialog is closing must not grant the gift again.
    if (isClosing()) return;
    mapui::settings().setBool("Gift", true);
    grants::grantAndSave({grants::rewardOf("colour", kEach), grants::rewardOf("energy", kEach),
                          grants::rewardOf("f", kEach)});
    // No closing range: removed at once.
    close(0, 0);
}
