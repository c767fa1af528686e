// The chapter map: open and locked stages, the current-stage marker, the arrows and their
// chapter locks, the change of chapter through the mask, and what each opening stores.
#include <string>

#include "MapTestEnv.h"
#include "engine/Audio.h"
#include "engine/Particle.h"
#include "engine/Sprite.h"
#include "scene/BoxBottom.h"
#include "scene/BoxChange.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"

namespace {

using maptest::MapTest;

// Sets up a profile with stars, opens a chapter's map and reads the state of its nodes, since a
// map works out its buttons, marker and arrows from the profile as it is created. Stars must
// therefore be set before the map is opened; a changed profile needs a new map. Opening also
// writes back: the chapter becomes the current one, and task and offer settings are stored. A
// change of chapter runs through the closing mask and the runner, at 0.025 s a step, so its result
// is read only after enough frames.
class FormStageTest : public MapTest {
protected:
    FormStage* openMap(int chapter) { return show(FormStage::create(chapter)); }
    static engine::Node* back(FormStage* map) { return map->getBack(); }
};

TEST_F(FormStageTest, StagesAreOpenWithStarsOrFirstOrCurrentAndLockedOtherwise) {
    // Stages 1-3 starred, 5 starred after an unstarred 4: the current stage is 4.
    user()->setStageStar(1, 3);
    user()->setStageStar(2, 1);
    user()->setStageStar(3, 2);
    user()->setStageStar(5, 1);
    // The first stage without a star is the current one, even though stage 5 beyond it has a star.
    // The cases below depend on this.
    ASSERT_EQ(Config::getCurStageID(), 4);
    FormStage* map = openMap(1);

    struct Case {
        int position;
        bool touch, enabled, bound;
        int stars;
    };
    const Case cases[] = {
        {1, true, true, true, 3}, {2, true, true, true, 1}, {3, true, true, true, 2},
        {4, true, true, true, 0},  // current
        {5, true, true, true, 1},  // starred after the current one
        {6, false, false, false, 0}, {30, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        engine::Widget* button = widget(map->stageButton(c.position));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isTouchEnabled(), c.touch);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(button->hasClickListener(), c.bound);
        // The icons fill from the first: with 2 stars, icon_1 and icon_2 show and icon_3 stays
        // hidden.
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(visible(at(button, "icon_" + std::to_string(i))), i <= c.stars) << i;
    }
    // Opening the map is what stores the chapter; the test itself did not set it.
    EXPECT_EQ(user()->getCurChapters(), 1);
}

TEST_F(FormStageTest, FirstStageIsOpenWithoutStarsAndGoalIconsFollowTheCategory) {
    FormStage* map = openMap(2);  // the current stage (1) is not in chapter 2
    engine::Widget* first = widget(map->stageButton(1));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isTouchEnabled());
    EXPECT_TRUE(first->hasClickListener());
    // Being the first of its chapter opens a stage without stars; the second has neither that, nor
    // a star, nor the current place.
    EXPECT_FALSE(widget(map->stageButton(2))->isTouchEnabled());

    const stChaptersInfo chapter = Config::getChapters(2);
    for (std::size_t j = 0; j < chapter.stages.size(); ++j) {
        // Button positions count from 1 and the list of stages from 0, hence the added 1.
        auto* mode = dynamic_cast<engine::Sprite*>(at(map->stageButton(static_cast<int>(j) + 1), "mode"));
        ASSERT_NE(mode, nullptr);
        EXPECT_TRUE(mode->isVisible());
        const int winType = Config::getLevel(chapter.stages[j]).winType;
        // Category 1 has no frame set on its icon; category 3, for example, would need
        // "btn_3.png".
        EXPECT_EQ(mode->getFrameName(), winType == 1 ? "" : "btn_" + std::to_string(winType) + ".png") << j;
    }
}

// Stage 7 is the current one and belongs to chapter 1, so that map marks position 7. Chapter 2
// does not hold it, so its marker falls back to position 1.
TEST_F(FormStageTest, MarkerSitsOnTheCurrentStageOrOnTheFirst) {
    for (int s = 1; s <= 6; ++s) user()->setStageStar(s, 1);  // current: stage 7
    struct Case {
        int chapter, position;
    };
    for (const Case& c : {Case{1, 7}, Case{2, 1}}) {
        SCOPED_TRACE(c.chapter);
        FormStage* map = openMap(c.chapter);
        engine::Node* button = map->stageButton(c.position);
        // The button's position is relative to its own parent, so it is converted to world space
        // before the marker is compared with it.
        const engine::Vec2 w = button->getParent()->convertToWorldSpace(button->getPosition());
        engine::Node* pointer = at(back(map), "point");
        ASSERT_NE(pointer, nullptr);
        EXPECT_FLOAT_EQ(pointer->getPositionX(), w.x);
        EXPECT_FLOAT_EQ(pointer->getPositionY(), w.y + 100.0f);
        auto* particle = find<engine::ParticleSystem>(back(map));
        ASSERT_NE(particle, nullptr);
        EXPECT_EQ(particle->getPositionType(), engine::ParticlePositionType::Relative);
        EXPECT_FLOAT_EQ(particle->getPositionY(), w.y + 10.0f);
        // The pointer bounces by 30 and back in 1.2 s.
        seconds(0.6);
        // Half of the 1.2 s bounce: the pointer is at its top, 100 + 30 above the button. The
        // tolerance allows for rounding in the summed frame times.
        EXPECT_NEAR(pointer->getPositionY(), w.y + 130.0f, 0.01f);
        seconds(0.6);
        EXPECT_NEAR(pointer->getPositionY(), w.y + 100.0f, 0.01f);
    }
}

// The arrow has two conditions, and the star total alone is not enough. The target comes from the
// chapter to be opened, the stars and stages from the one being left.
TEST_F(FormStageTest, NextArrowNeedsTheStarsAndEveryStageStarred) {
    const int need = Config::getChapters(2).star;
    const int stages = static_cast<int>(Config::getChapters(1).stages.size());
    // These two checks keep the cases meaningful if the tables change. With 20 stages, for
    // example, the target must lie between 21 and 60: out of reach with one star each, within
    // reach with three.
    ASSERT_GT(need, stages);  // one star each is not enough
    ASSERT_LE(need, 3 * stages);

    struct Case {
        const char* what;
        int starsEach;
        bool leaveOneOut;
        bool open;
    };
    const Case cases[] = {
        {"one star each, too few stars", 1, false, false},
        {"three stars but one stage unstarred", 3, true, false},
        {"three stars everywhere", 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stars from the case before would otherwise remain and could open the arrow in the wrong
        // case.
        freshProfile();
        for (int stage : Config::getChapters(1).stages) {
            // In the second case stage 17 is the one left unstarred; it has to belong to chapter 1
            // for the case to test anything.
            if (!(c.leaveOneOut && stage == 17)) user()->setStageStar(stage, c.starsEach);
        }
        FormStage* map = openMap(1);
        engine::Widget* next = widget(at(back(map), "next"));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->isTouchEnabled(), c.open);
        EXPECT_EQ(next->isEnabled(), c.open);
        EXPECT_EQ(text(at(back(map), "target_num")), "/" + std::to_string(need));
        // The label shows the stars of the open chapter, set against the target of the next.
        EXPECT_EQ(text(at(back(map), "cur_num")), std::to_string(Config::getChaptersStar(1)));
    }
}

TEST_F(FormStageTest, ArrowsAreHiddenAtTheEnds) {
    FormStage* first = openMap(1);
    EXPECT_FALSE(visible(at(back(first), "pre")));
    EXPECT_FALSE(visible(at(back(first), "cloud_pre")));
    // No stars have been earned here, so the arrow is locked; a locked arrow is disabled but stays
    // in view, while an arrow with no chapter behind it is hidden.
    EXPECT_TRUE(visible(at(back(first), "next")));

    FormStage* last = openMap(6);
    EXPECT_FALSE(visible(at(back(last), "next")));
    EXPECT_FALSE(visible(at(back(last), "unlock_word")));
    EXPECT_TRUE(visible(at(back(last), "pre")));
    // Clouds run under both holders.
    EXPECT_NE(at(back(last), "cloud_pre/ef_ani_cloud"), nullptr);
}

// Direction 1 goes forward and 0 goes back. No stars are set, yet chapter 4 opens: the star lock
// sits in the arrow's touch state, not in switchChapter.
TEST_F(FormStageTest, ArrowOpensTheNeighbouringMapOnceThroughTheMask) {
    FormStage* map = openMap(3);
    engine::Scene* old = runner().getRunningScene();
    map->switchChapter(nullptr, 1);
    map->switchChapter(nullptr, 1);  // a second tap while the mask closes
    EXPECT_EQ(count<BoxChange>(map), 1);

    // 0.52 s: the replacement is called in frame 21 and applied at the start of frame 22.
    seconds(0.525);
    // 21 steps have run, so the new scene has been handed to the runner, but the old one still
    // runs until the next step.
    EXPECT_EQ(runner().getRunningScene(), old);
    frames(1);
    ASSERT_NE(runner().getRunningScene(), old);
    FormStage* next = find<FormStage>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getChapter(), 4);
    // The new map stored its own chapter when it was created.
    EXPECT_EQ(user()->getCurChapters(), 4);
    EXPECT_NE(find<BoxChange>(), nullptr);  // the opening mask on the new scene

    // Back by one.
    next->switchChapter(nullptr, 0);
    // 22 steps: 21 until the replacement is called and one more to apply it.
    seconds(0.55);
    EXPECT_EQ(find<FormStage>()->getChapter(), 3);
}

TEST_F(FormStageTest, ArrowAtTheLimitDoesNothing) {
    struct Case {
        int chapter, dir;
    };
    for (const Case& c : {Case{1, 0}, Case{6, 1}}) {
        SCOPED_TRACE(c.chapter);
        FormStage* map = openMap(c.chapter);
        engine::Scene* scene = runner().getRunningScene();
        map->switchChapter(nullptr, c.dir);
        // Going back from 1 or forward from 6 must not mark the map as changing, since that state
        // makes it ignore later changes.
        EXPECT_FALSE(map->isChanging());
        EXPECT_EQ(count<BoxChange>(map), 0);
        // 1 s is well beyond the 0.55 s of a real change, so a late replacement would be noticed.
        seconds(1.0);
        EXPECT_EQ(runner().getRunningScene(), scene);
    }
}

TEST_F(FormStageTest, TappingAStageOpensItsEntryDialog) {
    user()->setRoleID(3);
    FormStage* map = openMap(1);
    seconds(0.1);
    tap(map->stageButton(1));
    BoxStage* box = find<BoxStage>(map);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getStageId(), 1);
    EXPECT_EQ(box->getChapter(), 1);
    // The role set to 3 above is back at 0 once the dialog has opened, so an earlier choice does
    // not carry over.
    EXPECT_EQ(user()->getRoleID(), 0);
    // A locked stage takes no tap.
    box->removeFromParent();
    tap(map->stageButton(9));
    // The first dialog was removed before this tap, so a dialog found here could only be a new
    // one.
    EXPECT_EQ(find<BoxStage>(map), nullptr);
}

TEST_F(FormStageTest, OpeningStoresStagesPassedAndEndsTheCompensationOffer) {
    for (int s = 1; s <= 4; ++s) user()->setStageStar(s, 2);
    settings().setBool("IsFirstSaveData", false);
    openMap(1);
    // The default of -1 tells a key that was not written from a stored 0.
    EXPECT_EQ(settings().getInt("Task_12", -1), 4);
    EXPECT_TRUE(settings().getBool("IsFirstSaveData", false));

    user()->setStageStar(150, 1);
    openMap(1);
    // The stored value is not a plain count of starred stages: 1 to 4 and 150 make five, and 200
    // is stored.
    EXPECT_EQ(settings().getInt("Task_12", -1), 200);
}

TEST_F(FormStageTest, OpeningPlaysTheChapterMusicAndTheMapAnimation) {
    openMap(1);
    EXPECT_EQ(engine::Audio::instance().getCurrentMusic(), "audio/Kivra2_" + Config::getChapters(1).musicStr);
    EXPECT_TRUE(engine::Audio::instance().musicLoops());

    Config::_isPlaySound = false;
    // Clears the music of the first map; an empty name afterwards means that the second map
    // started none.
    engine::Audio::instance().reset();
    openMap(2);
    EXPECT_EQ(engine::Audio::instance().getCurrentMusic(), "");
}

// The steps run in order on one map, and each starts from the state left by the one before. The
// code 999 is not one the button reacts to, so the button stays visible.
TEST_F(FormStageTest, AdvertStateShowsAndHidesTheVideoButton) {
    FormStage* map = openMap(1);
    engine::Node* video = at(map->getBottom()->getBack(), "btn_6");
    ASSERT_NE(video, nullptr);
    const std::pair<int, bool> steps[] = {{kAdReady, true}, {999, true}, {kAdWatched, false}, {kAdReady, true},
                                          {kAdNotReady, false}};
    for (const auto& step : steps) {
        Config::onSDKAdCB(step.first);
        EXPECT_EQ(video->isVisible(), step.second) << step.first;
    }
}

}  // namespace
