// The chapter overview that the bottom bar's last button slides in: a card per chapter
// with its stage range, its stars and a lock, and jumps to the map of an open chapter.
#pragma once

#include "scene/DialogLayer.h"

class BoxOverview : public DialogLayer {
public:
    static BoxOverview* create();
    bool init() override;

    // chapter 0 means the last open chapter.
    void gotoStage(engine::Ref* sender, int chapter);
    void exit(engine::Ref* sender);
    // True when the chapter is open (the name says the opposite).
    bool isLock(int chapter);
    // The running number of the first stage without a star, counted over all chapters;
    // the last stage's number once every stage has a star.
    int getCurLv();

    int getLastOpenChapter() const { return lastOpen; }

protected:
    friend class engine::CreateAccess;
    BoxOverview() = default;

private:
    void openChapterMap(int chapter);

    engine::Node* bg = nullptr;
    int lastOpen = 1;
    bool changing_ = false;
};
