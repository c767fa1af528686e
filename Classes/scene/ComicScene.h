// The three-page intro comic of the first start. The pages play one after another, each
// over the ones before; a tap skips to the end part of the page being played; after the
// third page the chapter map of the current chapter opens.
#pragma once

#include "engine/Scene.h"
#include "engine/Timeline.h"

class ComicScene : public engine::Layer {
public:
    static constexpr int kPages = 3;

    // A new scene holding the comic.
    static engine::Scene* createScene();
    // Page 1 starts at once.
    static ComicScene* create();
    bool init() override;

    // Page 1..3, each shown once.
    void showPage(int page);
    // A tap on the page's "itemBack": jumps to the page's tail while the page is between
    // its first frames and the tail.
    void skip(int page);
    // After the last page: the map with an opening mask (no closing mask on the comic).
    void returnToStageMap();

    engine::Timeline* getTimeline(int page) const;
    engine::Node* getPage(int page) const;
    int shownPages() const { return shown_; }
    bool isLeaving() const { return leaving_; }

    // Tail ranges of the pages.
    static int tailStart(int page);
    static int tailEnd(int page);

protected:
    friend class engine::CreateAccess;
    ComicScene() = default;

private:
    void pageEnded(int page);

    engine::RefPtr<engine::Timeline> _timelines[kPages];
    engine::Node* _pages[kPages] = {nullptr, nullptr, nullptr};  // children
    int shown_ = 0;
    bool leaving_ = false;
};
