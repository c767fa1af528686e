// The friend-invitation dialog: the friends the platform sent in this run, each cell
// receiving the friend's picture once downloaded, a last cell that opens the platform's
// invitation, and the current reward tier (progress, a preview of its rewards and the
// claim). Invited ids reported by the platform are recorded with a stamina bonus once a
// day. Once every tier is claimed the tiers show complete and nothing can be claimed.
#pragma once

#include <string>

#include "config/Records.h"
#include "scene/DialogLayer.h"
#include "engine/Fwd.h"

class BoxFaceBookInvite : public DialogLayer {
public:
    static constexpr const char* kPictureEvent = "updateImage";
    // Fixed priority of the picture listener.
    static constexpr int kPicturePriority = 10;
    // Stamina given on the first invitation report of a day.
    static constexpr int kDailyInviteVit = 5;

    static BoxFaceBookInvite* create();
    bool init() override;
    ~BoxFaceBookInvite() override;

    // Loads the current tier and refreshes the view.
    void getFbInvite();
    // The tier display: box frame, bar, "c/need", the preview's reward cells (hidden).
    void updateView();
    // The friend cells and, from 1 s on, one picture download every 0.1 s.
    void updateFriendData();
    // Issues the next picture download.
    void loadResources();
    // "E_SDK_INFO_CB": invited ids (type 3) are recorded.
    void onSDKInfoCB(engine::Ref* object);

    void onCloseClick(engine::Ref* sender);
    void onInviteClick(engine::Ref* sender);
    void onClaimClick(engine::Ref* sender);
    void onPreviewClick(engine::Ref* sender);
    void onPreviewHide(engine::Ref* sender);
    void onPictureArrived(engine::EventCustom* event);

    const stFbInvite& getTier() const { return tier_; }
    // A tier is left to reach (the table has not run out).
    bool hasTier() const { return tier_.num > 0; }
    int getAvatarCount() const { return avatarCount_; }

protected:
    friend class engine::CreateAccess;
    BoxFaceBookInvite() = default;

private:
    bool findNodes();
    void bindButtons();
    void listenForPictures();
    void addRewardCell(const stRewardInfo& reward, int j, int m);
    bool tierReached() const;

    engine::ListView* list_ = nullptr;
    engine::Widget* cellTemplate_ = nullptr;
    engine::Widget* rewardCellTemplate_ = nullptr;
    engine::LoadingBar* bar_ = nullptr;
    engine::Node* barText_ = nullptr;
    engine::Widget* messLayout_ = nullptr;
    engine::ImageView* mess_ = nullptr;
    engine::Widget* receiveBtn_ = nullptr;
    engine::Button* collectBtn_ = nullptr;
    int avatarCount_ = 0;
    stFbInvite tier_;
    bool leaving_ = false;
};
