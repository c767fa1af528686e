/*
 * Opens one of two web pages from a dialog and pays coins on the first tap of each button. init
 * reads the two paid flags from the settings and shows a badge for each unpaid page. Both click
 * handlers then go through visit, which keeps the member flag, the stored flag and the badge in
 * step.
 */
#include "store/BoxFb.h"

#include "engine/Settings.h"
#include "scene/MapUi.h"
#include "store/Grants.h"
#include "store/WebPages.h"

namespace {

constexpr const char* kLayout = "res/box_facebook.csb";
constexpr const char* kMakerKey = "ZEMBRAK";
constexpr const char* kGameKey = "KIVRA";
constexpr int kOpenEnd = 60;
constexpr int kCloseStart = 100;
constexpr int kCloseEnd = 130;

}  // namespace

BoxFb* BoxFb::create() { return engine::createAutoreleased<BoxFb>(); }

bool BoxFb::init() {
    if (!engine::Layer::init() || !loadLayout(kLayout)) return false;
    playOpening(kOpenEnd);
    bindButton("btn_zembrak", [this](engine::Ref* sender) { zembrakClick(sender); });
    bindButton("btn_kivra", [this](engine::Ref* sender) { kivraClick(sender); });
    bindButton("btn_exit", [this](engine::Ref* sender) { exit(sender); });

    zembrakPaid_ = mapui::settings().getBool(kMakerKey, false);
    kivraPaid_ = mapui::settings().getBool(kGameKey, false);
    mapui::setVisible(mapui::child(mapui::child(getBack(), "btn_zembrak"), "gold"), !zembrakPaid_);
    mapui::setVisible(mapui::child(mapui::child(getBack(), "btn_kivra"), "gold"), !kivraPaid_);
    return true;
}

void BoxFb::zembrakClick(engine::Ref*) { visit(zembrakPaid_, kMakerKey, "btn_zembrak", webpages::kMakerPage); }

void BoxFb::kivraClick(engine::Ref*) { visit(kivraPaid_, kGameKey, "btn_kivra", webpages::kGamePage); }

void BoxFb::visit(bool& paid, const char* key, const std::string& button, const char* url) {
    // The member flag blocks a second bonus in this dialog, the stored one in dialogs created
    // later. The page opens either way: a first tap grants 200 coins, a second tap none.
    if (!paid) {
        grants::grantAndSave({grants::rewardOf("coin", kVisitBonus)});
        mapui::setVisible(mapui::child(mapui::child(getBack(), button), "gold"), false);
        paid = true;
        mapui::settings().setBool(key, true);
    }
    webpages::open(url);
}

void BoxFb::exit(engine::Ref*) { close(kCloseStart, kCloseEnd); }
