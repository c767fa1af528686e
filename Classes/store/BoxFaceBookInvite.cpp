// The friend-invitation dialog.
#include "store/BoxFaceBookInvite.h"

#include <string>
#include <vector>

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/SceneRunner.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "net/RequestImage.h"
#include "scene/MapUi.h"
#include "store/BoxReward.h"
#include "store/Grants.h"

using engine::Node;

namespace {

constexpr const char* kTag = "BoxFaceBookInvite";
constexpr const char* kLayout = "res/box_facebook_invite.csb";
constexpr const char* kBoxOff = "friend_rewardbox_off.png";
constexpr const char* kBoxOn = "friend_rewardbox_on.png";
constexpr const char* kFallbackFrame = "error.png";
constexpr int kRewardListZ = 100;
// Picture downloads: the first after 1 s, then one every 0.1 s.
constexpr float kFirstDownloadDelay = 1.0f;
constexpr float kDownloadInterval = 0.1f;
// Removal after the closing animation starts.
constexpr float kCloseDelay = 0.4f;
// The preview: reward cell j of m at y (m - j) * 55 - 42; "mess" is 245 x (m + 1) * 50.
constexpr int kRewardRowStep = 55;
constexpr int kRewardRowOffset = 42;
constexpr float kMessWidth = 245.0f;
constexpr int kMessRowHeight = 50;

engine::EventDispatcher& events() { return engine::SceneRunner::instance().getEventDispatcher(); }

// Splits at commas and drops empty pieces: "a,,b" gives "a" and "b", and "a," gives just "a".
// Empty input gives an empty list. The loop ends at the piece that has no comma after it.
std::vector<std::string> splitIds(const std::string& data) {
    std::vector<std::string> ids;
    std::string::size_type from = 0;
    while (from <= data.size()) {
        const std::string::size_type comma = data.find(',', from);
        const std::string piece = data.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!piece.empty()) ids.push_back(piece);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return ids;
}

}  // namespace

BoxFaceBookInvite* BoxFaceBookInvite::create() { return engine::createAutoreleased<BoxFaceBookInvite>(); }

// The listener captures this, so it must not outlive the dialog. Removal goes by event name and
// therefore covers removal without a press on close.
BoxFaceBookInvite::~BoxFaceBookInvite() { events().removeCustomListeners(kPictureEvent); }

bool BoxFaceBookInvite::init() {
    if (!engine::Layer::init()) return false;
    observe("E_SDK_INFO_CB", [this](engine::Ref* object) { onSDKInfoCB(object); });
    if (!loadLayout(kLayout, 0, "itemBack")) return false;
    playAnimation("start");
    // Has to come before the calls below, which use the node pointers it stores; a failure here
    // makes init fail.
    if (!findNodes()) return false;
    bindButtons();
    updateFriendData();
    getFbInvite();
    listenForPictures();
    return true;
}

bool BoxFaceBookInvite::findNodes() {
    Node* back = getBack();
    list_ = dynamic_cast<engine::ListView*>(mapui::child(back, "list"));
    cellTemplate_ = mapui::widget(mapui::child(back, "cell"));
    rewardCellTemplate_ = mapui::widget(mapui::child(back, "rewardcell"));
    Node* probar = mapui::child(back, "probar");
    bar_ = dynamic_cast<engine::LoadingBar*>(mapui::child(probar, "loadingBar"));
    barText_ = mapui::child(probar, "loadingTest");
    collectBtn_ = dynamic_cast<engine::Button*>(mapui::child(back, "callectBtn"));
    messLayout_ = mapui::widget(mapui::child(getRoot(), "messLayout"));
    mess_ = dynamic_cast<engine::ImageView*>(mapui::child(messLayout_, "mess"));
    receiveBtn_ = mapui::widget(mapui::child(mess_, "receiveBtn"));
    // These four are used later without a null check, so the dialog refuses to open without them.
    // The bar, its text and the buttons may be missing.
    if (list_ == nullptr || cellTemplate_ == nullptr || rewardCellTemplate_ == nullptr || mess_ == nullptr) {
        engine::logError(kTag, "\"%s\" lacks the list, a cell template or the preview", kLayout);
        return false;
    }
    return true;
}

void BoxFaceBookInvite::bindButtons() {
    bindButton("closeBtn", [this](engine::Ref* sender) { onCloseClick(sender); });
    bindButton("inviteBtn", [this](engine::Ref* sender) { onInviteClick(sender); });
    bindButton(mess_, "receiveBtn", [this](engine::Ref* sender) { onClaimClick(sender); });
    bindButton("callectBtn", [this](engine::Ref* sender) { onPreviewClick(sender); });
    mapui::bind(messLayout_, [this](engine::Ref* sender) { onPreviewHide(sender); });
}

// The dispatcher keeps one picture listener: any earlier one goes first.
void BoxFaceBookInvite::listenForPictures() {
    events().removeCustomListeners(kPictureEvent);
    events().addCustomListener(
        kPictureEvent, [this](engine::EventCustom* event) { onPictureArrived(event); }, kPicturePriority);
}

// Called once by init: a second call would append the cells again and start another series of
// downloads.
void BoxFaceBookInvite::updateFriendData() {
    const int friends = Config::getUser()->getFaceBookFriendNum();
    for (int i = 0; i < friends; ++i) {
        engine::Widget* cell = cellTemplate_->clone();
        // Cells are numbered from 1, matching the index that loadResources sends with each
        // request. onPictureArrived finds the cell by this name.
        cell->setName(mapui::format("cell%d", i + 1));
        cell->setVisible(true);
        list_->pushBackItem(cell);
    }
    // This last cell gets no number, so no picture is ever matched to it. It is added even when
    // there are no friends.
    engine::Widget* inviteCell = cellTemplate_->clone();
    inviteCell->setVisible(true);
    bindButton(inviteCell, "askBtn", [this](engine::Ref* sender) { onInviteClick(sender); });
    list_->pushBackItem(inviteCell);

    if (friends == 0) return;
    // Each round waits first and then downloads, so with 3 friends the requests start about 1.1,
    // 1.2 and 1.3 s after this call. The spacing keeps them from all starting in one frame.
    auto* oneDownload = engine::Sequence::create(
        {engine::DelayTime::create(kDownloadInterval), engine::CallFunc::create([this] { loadResources(); })});
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kFirstDownloadDelay), engine::Repeat::create(oneDownload, friends)}));
}

void BoxFaceBookInvite::loadResources() {
    // The counter is both the cell number and, less one, the friend's index: the first call asks
    // for friend 0 and labels the picture 1. The repeat count in updateFriendData keeps it within
    // the number of friends.
    const int k = ++avatarCount_;
    const oFaceBookFriendInfo friendInfo = Config::getUser()->getFaceBookFriendInfo(k - 1);
    RequestImage::create()->requestGoodsImageFromWeb(friendInfo.url, kPictureEvent, k);
}

void BoxFaceBookInvite::onPictureArrived(engine::EventCustom* event) {
    auto* info = static_cast<ImageInfo*>(event->getUserData());
    // An event without a decoded image is dropped, and the friend's cell stays as cloned.
    if (info == nullptr || !info->image) return;
    engine::Texture2D* texture = engine::Texture2D::createWithImage(info->image.get());
    if (list_->getItemCount() == 0) return;
    // Matched by number and not by order of arrival, since downloads can finish in any order.
    Node* cell = list_->getItemByName(mapui::format("cell%d", info->index));
    if (cell == nullptr) return;
    engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
    if (picture == nullptr) return;
    // The picture is laid over the "head" node, which stays in the cell. Without that node it
    // keeps the sprite's default position.
    if (Node* head = mapui::optionalChild(cell, "head")) picture->setPosition(head->getPosition());
    cell->addChild(picture);
    engine::logDebug(kTag, "picture of friend %d shown (%d x %d)", info->index, texture->getWidth(), texture->getHeight());
}

void BoxFaceBookInvite::getFbInvite() {
    // The number of tiers claimed so far selects the current one, so raising that number in
    // onClaimClick is what moves the dialog on.
    tier_ = Config::getInvite(Config::getUser()->getInviteReward());
    updateView();
}

// hasTier comes first because a tier with num 0 would otherwise count as reached by anyone.
bool BoxFaceBookInvite::tierReached() const { return hasTier() && Config::getUser()->getFbInviteNum() >= tier_.num; }

void BoxFaceBookInvite::updateView() {
    const int invited = Config::getUser()->getFbInviteNum();
    const int need = tier_.num;
    // With no tier left, need is not above 0, so the comparison fails and the "on" frame is shown.
    if (collectBtn_ != nullptr) collectBtn_->loadTextureNormal(invited < need ? kBoxOff : kBoxOn, engine::TextureSource::Frame);
    if (hasTier()) {
        // Whole-number division rounds down: 3 invited of 8 gives 300 / 8 = 37 percent. The
        // hasTier branch keeps need from being 0 here.
        if (bar_ != nullptr) bar_->setPercent(static_cast<float>(invited * 100 / need));
        mapui::setText(barText_, mapui::format("%d/%d", invited, need));
    } else {
        // Every tier is claimed: shown complete, with nothing left to preview or claim.
        if (bar_ != nullptr) bar_->setPercent(100.0f);
        mapui::setText(barText_, mapui::format("%d/-", invited));
    }
    mapui::setActive(collectBtn_, hasTier());
    // Inactive until onPreviewClick finds the tier reached, so a refresh alone does not enable a
    // claim.
    mapui::setActive(receiveBtn_, false);

    // A copy of the child list, because removeChild changes the original while the loop runs.
    engine::RefVector<Node> children = mess_->getChildren();
    for (Node* child : children) {
        // The claim button was bound once in bindButtons and receiveBtn_ still points to it, so it
        // has to survive the rebuild.
        if (child->getName() == "receiveBtn") continue;
        child->removeAllChildren();
        mess_->removeChild(child);
    }
    const int m = static_cast<int>(tier_.rewards.size());
    // With 3 rewards the cells stand at y 123, 68 and 13, the first on top, and the panel is (3 +
    // 1) * 50 = 200 high. With no tier rewards only the empty 50-high panel remains.
    for (int j = 0; j < m; ++j) addRewardCell(tier_.rewards[static_cast<size_t>(j)], j, m);
    mapui::setVisible(messLayout_, false);
    mess_->setContentSize(engine::Size(kMessWidth, static_cast<float>((m + 1) * kMessRowHeight)));
}

void BoxFaceBookInvite::addRewardCell(const stRewardInfo& reward, int j, int m) {
    const std::string& icon = reward.item.iconStr;
    engine::logDebug(kTag, "%s", icon.c_str());
    engine::Widget* cell = rewardCellTemplate_->clone();
    cell->setVisible(true);
    if (auto* type = dynamic_cast<engine::ImageView*>(mapui::child(cell, "rewardtype"))) {
        Config::safeSpriteFrame(icon);  // logs a missing icon and makes sure the fallback exists
        // An icon missing from the frame cache is replaced by the fallback frame, so the cell
        // still shows a picture beside its count.
        const bool known = engine::SpriteFrameCache::instance().has(icon);
        type->loadTexture(known ? icon : kFallbackFrame, engine::TextureSource::Frame);
    }
    mapui::setText(mapui::child(cell, "rewardnum"), mapui::format("X%d", reward.count));
    cell->setPosition(engine::Vec2(0.0f, static_cast<float>((m - j) * kRewardRowStep - kRewardRowOffset)));
    mess_->addChild(cell);
}

void BoxFaceBookInvite::onPreviewClick(engine::Ref*) {
    mapui::playClick();
    if (!hasTier()) return;
    mapui::setVisible(messLayout_, !messLayout_->isVisible());
    // Checked at each press, since invitations reported after the last refresh may have completed
    // the tier.
    mapui::setActive(receiveBtn_, tierReached());
}

void BoxFaceBookInvite::onPreviewHide(engine::Ref*) { mapui::setVisible(messLayout_, false); }

void BoxFaceBookInvite::onClaimClick(engine::Ref*) {
    mapui::playClick();
    // Disabled before anything is granted, so a further press cannot claim the same tier again. It
    // becomes active only through another onPreviewClick.
    mapui::setActive(receiveBtn_, false);
    if (!tierReached()) {
        engine::logWarn(kTag, "tier %d is not reached: nothing claimed", Config::getUser()->getInviteReward());
        return;
    }
    User* user = Config::getUser();
    for (const stRewardInfo& reward : tier_.rewards) {
        grants::grant(reward);
        // The item counts of "coin" and "vit" rise too; nothing reads them.
        if (reward.item.idStr == "coin" || reward.item.idStr == "vit") user->addItemNum(reward.item.idStr, reward.count);
    }
    // Advanced after the rewards are granted and before the save, so the save covers both the
    // rewards and the claim that used them up.
    user->setInviteReward(user->getInviteReward() + 1);
    grants::saveAndNotify();
    // Built before getFbInvite replaces tier_ with the next tier; the other way round the list
    // would show rewards not yet earned.
    if (BoxReward* list = BoxReward::create(tier_.rewards, BoxReward::kWithCharacter)) addChild(list, kRewardListZ);
    getFbInvite();
}

void BoxFaceBookInvite::onInviteClick(engine::Ref*) {
    mapui::playClick();
    Config::showSDKMess(kMessInvite);
}

void BoxFaceBookInvite::onSDKInfoCB(engine::Ref* object) {
    auto* info = dynamic_cast<SDKInfo*>(object);
    // The event can carry other types of information, which are left alone here.
    if (info == nullptr || info->type != kInfoInvited) return;
    engine::logInfo(kTag, "BoxFaceBookInviteonSDKInfoCB======%s", info->data.c_str());
    User* user = Config::getUser();
    const int today = Config::getTodayTime();
    for (const std::string& id : splitIds(info->data)) {
        // Tested for each id, but the stamp is set at the first: for "a,b" on a new day, "a"
        // brings 5 stamina, "b" brings none, and both are recorded. A later report on the same day
        // adds no stamina.
        if (user->getFirstInvitation() != today) {
            user->setFirstInvitation(today);
            grants::grant(grants::rewardOf("vit", kDailyInviteVit));
        }
        user->setFbInvite(id, 1);
    }
    grants::saveAndNotify();
    // Reloads the tier so the bar and count include the new ids. This also hides an open preview,
    // because updateView rebuilds it.
    getFbInvite();
}

void BoxFaceBookInvite::onCloseClick(engine::Ref*) {
    // A flag of its own guards this path, because it leaves through removeNow and not through
    // close as the other dialogs do. Without it a second press would schedule a second removal.
    if (leaving_) return;
    leaving_ = true;
    mapui::playClick();
    mapui::setVisible(list_, false);
    // Pictures arriving in the 0.4 s before removal are then no longer added to the hidden list.
    events().removeCustomListeners(kPictureEvent);
    playAnimation("stop");
    // The removal waits so that the "stop" animation has time to be seen.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kCloseDelay), engine::CallFunc::create([this] { removeNow(); })}));
}
