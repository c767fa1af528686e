// The chapter map: the stages of one chapter on a scrolling picture, the current-stage
// marker, the arrows to the neighbouring chapters, the top and bottom bars, and the pop-ups
// due at each opening. A tap on an open stage opens the stage-entry dialog.
#pragma once

#include "config/Records.h"
#include "engine/Fwd.h"
#include "engine/Scene.h"

class BoxBottom;

class FormStage : public engine::Layer {
public:
    // The map layer of a chapter (1..6); the caller puts it into a new scene.
    static FormStage* create(int chapter);
    // A new scene holding the map of the chapter, opened through the mask.
    static void openMap(int chapter);

    using engine::Layer::init;
    virtual bool init(int chapter);
    ~FormStage() override;

    void onStageClick(engine::Ref* sender, int stageId);
    // dir 0: previous chapter, 1: next chapter.
    void switchChapter(engine::Ref* sender, int dir);
    // Current-stage marker, pop-ups and the next-chapter arrow.
    void setInfo(int nextChapter);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);

    int getChapter() const { return chapter; }
    BoxBottom* getBottom() const { return bottom; }
    engine::Node* getBack() const { return back; }
    // The button of the stage at 1-based position j, or null.
    engine::Node* stageButton(int position) const;
    // True once an arrow has started the change to another chapter.
    bool isChanging() const { return changing_; }

protected:
    friend class engine::CreateAccess;
    FormStage();

private:
    // Adds the chapter's layout and finds its scroll view and "back"; null when it does not load.
    engine::Node* loadMapLayout(int chapter);
    // The top and bottom bars.
    void addBars();
    // Stars, modes and the clicks of the stages open so far.
    void setUpStageButtons(int chapter);
    void addArrowClouds();
    // The arrows to the previous and next chapters, hidden at the ends.
    void setUpArrows();
    // The one-time compensation of an old save.
    void offerCompensationOnce();
    void bookStagesPassed();
    void openChapterMap();

    void openGiftBox();
    void openRatingPrompt();
    void openFirstChargePack();
    void openCompensation(int score, int coins);
    void openAdReward();
    // The tutorial overlay (tag 1011) with its hole over the first stage.
    void showTutorial();

    stChaptersInfo chapterInfo;
    engine::ScrollView* sv = nullptr;
    engine::Node* back = nullptr;
    int chapter = 1;
    BoxBottom* bottom = nullptr;
    bool changing_ = false;
};
