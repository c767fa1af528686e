// The menu (music, title animation, the guest and social starts and their entry step, the
// login rule, the one-shot start) and the settings and pause panels (sound switch, close,
// account row and logout, leaving a level).
#include <string>
#include <vector>

#include "MapTestEnv.h"
#include "config/Bridge.h"
#include "engine/Action.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "scene/BoxChange.h"
#include "scene/ComicScene.h"
#include "scene/FormMenu.h"
#include "scene/FormStage.h"
#include "scene/SoundSetting.h"

namespace {

using maptest::MapTest;

constexpr const char* kClick = "audio/Kivra2_btn_click.mp3";
constexpr const char* kMusic = "audio/Kivra2_bg_music.mp3";

// Shared by the menu and panel tests. Its counters read recorded calls and change nothing, so they
// can be repeated at any point in a test.
class MenuTestBase : public MapTest {
protected:
    // A missing node, or a null back, records a failure with the name of the part and still
    // returns null; the test goes on, so a caller gets null rather than an early exit.
    static engine::Node* part(engine::Node* back, const char* name) {
        engine::Node* node = back != nullptr ? back->getChildByName(name) : nullptr;
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    // Counts the "showSDKAd" calls whose first argument is an int equal to the code. Calls without
    // arguments, or with another type in first place, are passed over.
    int adCalls(int code) const {
        int n = 0;
        for (const auto& call : standIn_.callsTo("showSDKAd")) {
            // The order of the conditions matters: args[0] needs a non-empty list, and std::get
            // throws if the variant does not hold an int, so get_if is asked first.
            if (!call.args.empty() && std::get_if<int>(&call.args[0]) && std::get<int>(call.args[0]) == code) ++n;
        }
        return n;
    }
    // Counts the click sound alone, so other effects played by the same tap do not disturb the
    // numbers. The total runs from the start of the audio record, not from the last tap.
    static int clicks() {
        int n = 0;
        for (const engine::AudioCall& call : engine::Audio::instance().callsOf(engine::AudioCallKind::PlayEffect)) {
            n += call.file == kClick ? 1 : 0;
        }
        return n;
    }
    static int callsOf(engine::AudioCallKind kind) {
        return static_cast<int>(engine::Audio::instance().callsOf(kind).size());
    }
    // The scene waiting to replace the running one, and its children.
    static engine::Scene* pending() { return runner().getPendingScene(); }
};

class FormMenuTest : public MenuTestBase {
protected:
    FormMenu* openMenu() { return show(FormMenu::create()); }
    static engine::Node* guest(FormMenu* menu) { return part(menu->getBack(), "guest"); }
};

TEST_F(FormMenuTest, CreationPlaysTheMusicAndTheTitleAnimation) {
    FormMenu* menu = openMenu();
    EXPECT_EQ(engine::Audio::instance().getCurrentMusic(), kMusic);
    EXPECT_TRUE(engine::Audio::instance().isMusicPlaying());
    EXPECT_TRUE(engine::Audio::instance().musicLoops());

    engine::Timeline* title = menu->getTimeline();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isLooping());
    EXPECT_EQ(title->getEndFrame(), 100);
    // 70 steps are 1.75 s, or 105 animation frames: enough to finish the intro, 0-100, and switch
    // to the loop, 100-300.
    frames(70);  // past frame 100 at 60 frames per second
    EXPECT_TRUE(title->isLooping());
    EXPECT_EQ(title->getStartFrame(), 100);
    EXPECT_EQ(title->getEndFrame(), 300);
    frames(200);  // more than one pass of the loop
    EXPECT_TRUE(title->isLooping());
    // 200 steps add 300 animation frames to a loop 200 long, so the animation has wrapped at least
    // once. A wrap to frame 0 instead of 100 would replay the intro.
    EXPECT_GE(title->getCurrentFrame(), 100);

    // Sound off: no music.
    engine::Audio::instance().reset();
    Config::_isPlaySound = false;
    openMenu();
    // The audio record was reset before this menu was made, so the music of the first menu is not
    // counted.
    EXPECT_EQ(callsOf(engine::AudioCallKind::PlayMusic), 0);
}

TEST_F(FormMenuTest, FirstStartOpensTheComicOnceWithoutAnOpeningMask) {
    FormMenu* menu = openMenu();
    tap(guest(menu));
    EXPECT_EQ(clicks(), 1);
    // The advert call is made at the tap itself, before any frame has been stepped.
    EXPECT_EQ(adCalls(kActGuestStart), 1);
    EXPECT_TRUE(menu->isStarting());
    ASSERT_EQ(count<BoxChange>(menu), 1);

    // A second tap while the mask closes does nothing: without that, its entry step would
    // find "firstInGame" set and skip the comic.
    frames(5);
    tap(guest(menu));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(adCalls(kActGuestStart), 1);
    EXPECT_EQ(count<BoxChange>(menu), 1);

    // With the 5 frames above this makes 20 steps, 0.5 s: the flag is still unset, which shows
    // that the entry step writes it and not the tap.
    frames(15);
    EXPECT_EQ(settings().getInt("firstInGame", 0), 0);
    EXPECT_EQ(pending(), nullptr);
    frames(1);  // 0.52 s
    EXPECT_EQ(settings().getInt("firstInGame", 0), 1);
    ASSERT_NE(pending(), nullptr);
    EXPECT_NE(find<ComicScene>(pending()), nullptr);
    // The comic scene comes without an opening mask, unlike the map scene in the next test.
    EXPECT_EQ(count<BoxChange>(pending()), 0);
    frames(40);
    EXPECT_NE(find<ComicScene>(), nullptr);
    EXPECT_EQ(find<FormStage>(), nullptr);
}

// The choice between comic and map is made when the mask has closed. The second case starts with
// the flag at 0 and sets it after 10 of the 21 steps; the map must still open.
TEST_F(FormMenuTest, LaterStartsOpenTheMapOfTheCurrentChapter) {
    struct Case {
        const char* what;
        int storedBefore;  // "firstInGame" at the tap
        bool setDuringMask;
    };
    const Case cases[] = {
        {"comic seen before", 1, false},
        {"read when the entry step runs, not at the tap", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setInt("firstInGame", c.storedBefore);
        user()->setCurChapters(2);
        FormMenu* menu = openMenu();
        tap(guest(menu));
        frames(10);
        if (c.setDuringMask) settings().setInt("firstInGame", 1);
        frames(11);
        engine::Scene* next = pending();
        ASSERT_NE(next, nullptr);
        FormStage* map = find<FormStage>(next);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChapter(), 2);
        auto* opening = dynamic_cast<BoxChange*>(next->getChildren().back());
        ASSERT_NE(opening, nullptr);
        EXPECT_FLOAT_EQ(opening->getStencil()->getScale(), 0.0f);
        EXPECT_EQ(find<ComicScene>(next), nullptr);
        // Lets the pending map take over, so that the next case does not start with a scene left
        // waiting.
        frames(1);
    }
}

// The tap on the login button only asks for a login; the start comes later, through the
// notification. Status 1 together with pay index 1 is the one pair here that starts the game.
TEST_F(FormMenuTest, OnlyACompletedLoginStartsTheGame) {
    FormMenu* menu = openMenu();
    tap(part(menu->getBack(), "fb_login"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(adCalls(kActLogin), 1);
    EXPECT_FALSE(menu->isStarting());

    // Failed, cancelled and payment reports come through the same notification.
    const std::pair<int, int> notLogins[] = {{0, 1}, {2, 1}, {-1, 1}, {1, 0}, {1, 7}};
    for (const auto& report : notLogins) {
        SCOPED_TRACE(testing::Message() << "status " << report.first << " pay index " << report.second);
        Config::onSdkPayCB(report.first, report.second);
    }
    allowError("without a payment result");  // the profile's own complaint
    engine::NotificationCenter::instance().post("E_SDK_PAY_CB", nullptr);
    // A payload of another type, although its value is 1, must not be taken for a successful
    // login.
    engine::NotificationCenter::instance().post("E_SDK_PAY_CB", engine::Integer::create(1));
    // 30 steps are 0.75 s, beyond the 0.52 s of a start, so a start set off by one of the reports
    // would show by now.
    frames(30);
    EXPECT_FALSE(Config::_isLoginFb);
    EXPECT_FALSE(menu->isStarting());
    EXPECT_EQ(count<BoxChange>(menu), 0);
    EXPECT_EQ(pending(), nullptr);

    Config::onSdkPayCB(1, 1);
    EXPECT_TRUE(Config::_isLoginFb);
    EXPECT_TRUE(menu->isStarting());
    // One click came from the login button and the second from the start that the report set off.
    EXPECT_EQ(clicks(), 2);
    EXPECT_EQ(count<BoxChange>(menu), 1);
    Config::onSdkPayCB(1, 1);  // a repeated report while the mask closes
    // The guest button shares the one-shot start with the login: no second mask and no guest
    // advert call once a start is under way.
    tap(guest(menu));
    EXPECT_EQ(count<BoxChange>(menu), 1);
    EXPECT_EQ(adCalls(kActGuestStart), 0);
    frames(21);
    EXPECT_NE(find<ComicScene>(pending()), nullptr);
}

TEST_F(FormMenuTest, SettingsPanelOpensOverTheMenuAndKeepsItsTaps) {
    FormMenu* menu = openMenu();
    tap(part(menu->getBack(), "setting"));
    SoundSetting* panel = find<SoundSetting>(menu);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getType(), SoundSetting::kSettings);
    EXPECT_EQ(panel->getParent(), menu);
    // The panel covers the menu: its start button is out of reach.
    tap(guest(menu));
    EXPECT_FALSE(menu->isStarting());
}

// The observer is added on creation, without the menu being put in a scene, and must be gone once
// the menu is destroyed; otherwise a later login report would reach a dead object.
TEST_F(FormMenuTest, TheLoginObserverGoesWithTheMenu) {
    const int before = engine::NotificationCenter::instance().observerCount("E_SDK_PAY_CB");
    {
        engine::RefPtr<FormMenu> menu(FormMenu::create());
        EXPECT_EQ(engine::NotificationCenter::instance().observerCount("E_SDK_PAY_CB"), before + 1);
    }
    // The pool can still hold a reference after the RefPtr has gone, so it is drained before the
    // observers are counted.
    engine::AutoreleasePool::drain();
    EXPECT_EQ(engine::NotificationCenter::instance().observerCount("E_SDK_PAY_CB"), before);
    Config::onSdkPayCB(1, 1);  // nobody left to start
    EXPECT_EQ(pending(), nullptr);
}

class SoundSettingTest : public MenuTestBase {
protected:
    SoundSetting* openPanel(int type) { return show(SoundSetting::create(type)); }
    static engine::Node* knob(SoundSetting* p) { return part(p->getBack(), "sound"); }
    static engine::Node* toggle(SoundSetting* p) { return part(p->getBack(), "sound_switch"); }
    // The knob's distance from the switch's centre. For a switch 80 wide at x = 100, the knob
    // stands at 80 with the sound on and at 120 with it off.
    static float quarter(SoundSetting* p) { return toggle(p)->getContentSize().width / 4.0f; }
};

TEST_F(SoundSettingTest, SwitchStoresTheSoundAndPausesOrRestartsTheMusic) {
    // As inside a level: some other music plays.
    engine::Audio::instance().playMusic("audio/Kivra2_bg_music_level.mp3", true);
    SoundSetting* panel = openPanel(SoundSetting::kPause);
    ASSERT_TRUE(panel->isSoundOn());
    const float x = toggle(panel)->getPositionX();
    const float q = quarter(panel);
    ASSERT_GT(q, 0.0f);
    EXPECT_FLOAT_EQ(knob(panel)->getPositionX(), x - q);

    tap(toggle(panel));
    EXPECT_EQ(clicks(), 1);  // the state before the switch decides
    EXPECT_FALSE(settings().getBool("Sound", true));
    EXPECT_FALSE(Config::_isPlaySound);
    // Switching off pauses the level music. Switching on again, below, does not resume it but
    // starts the menu music.
    EXPECT_EQ(engine::Audio::instance().getMusicState(), engine::MusicState::Paused);
    EXPECT_TRUE(engine::Audio::instance().effectsPaused());
    frames(8);  // 0.2 s
    EXPECT_FLOAT_EQ(knob(panel)->getPositionX(), x + q);

    tap(toggle(panel));
    // Still 1: the sound was off when this tap came, so it made no click, even though it turned
    // the sound on.
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(settings().getBool("Sound", false));
    EXPECT_TRUE(Config::_isPlaySound);
    EXPECT_EQ(engine::Audio::instance().getCurrentMusic(), kMusic);
    EXPECT_TRUE(engine::Audio::instance().isMusicPlaying());
    EXPECT_TRUE(engine::Audio::instance().musicLoops());
    frames(8);
    EXPECT_FLOAT_EQ(knob(panel)->getPositionX(), x - q);

    // A panel opened with the sound off shows the knob on the other side.
    settings().setBool("Sound", false);
    SoundSetting* off = openPanel(SoundSetting::kSettings);
    // Config::_isPlaySound is still true from the tap above; the panel goes by the stored setting.
    EXPECT_FALSE(off->isSoundOn());
    EXPECT_FLOAT_EQ(knob(off)->getPositionX(), toggle(off)->getPositionX() + quarter(off));
}

TEST_F(SoundSettingTest, OkPostsCancelPauseAndClosesAtOnceOrAfterTheClosingFrames) {
    // Starts at -1 so that a notification that was not posted differs from one posted with 0
    // clicks.
    int clicksAtPost = -1;
    engine::NotificationCenter::instance().addObserver(this, "CancelPause", [&](engine::Ref*) { clicksAtPost = clicks(); });

    SoundSetting* pause = openPanel(SoundSetting::kPause);
    // Taken before the tap, because the panel leaves its parent on closing and may no longer exist
    // afterwards.
    engine::Node* scene = pause->getParent();
    tap(part(pause->getBack(), "btn_ok"));
    EXPECT_EQ(clicksAtPost, 0);  // posted before the click sound
    EXPECT_EQ(clicks(), 1);
    // No frame was stepped since the tap: the pause panel closes inside the tap, while the
    // settings panel below first plays its closing frames.
    EXPECT_EQ(count<SoundSetting>(scene), 0);

    SoundSetting* settingsPanel = openPanel(SoundSetting::kSettings);
    scene = settingsPanel->getParent();
    frames(40);  // the opening, frames 0-50
    ASSERT_NE(settingsPanel->getTimeline(), nullptr);
    tap(part(settingsPanel->getBack(), "btn_ok"));
    // 30 animation frames at 1.5 a step take 20 steps; after 19 the animation is at 28.5 frames
    // and the panel must still be there.
    frames(19);  // frames 100-130 at 60 per second
    EXPECT_EQ(count<SoundSetting>(scene), 1);
    frames(1);
    EXPECT_EQ(count<SoundSetting>(scene), 0);
    // The observer's lambda refers to a local variable, so it is removed before that variable goes
    // out of scope.
    engine::NotificationCenter::instance().removeAllObservers(this);
}

TEST_F(SoundSettingTest, AccountRowAndLogoutBackToANewMenuAtOnce) {
    for (bool social : {true, false}) {
        SCOPED_TRACE(social ? "social login" : "guest");
        // Without this the logout call of the social pass would be counted again in the guest
        // pass, which expects 0.
        standIn_.clearCalls();
        Config::_isLoginFb = social;
        SoundSetting* panel = openPanel(SoundSetting::kSettings);
        engine::Node* back = panel->getBack();
        EXPECT_EQ(visible(part(back, "fb_icon")), social);
        EXPECT_EQ(visible(part(back, "fb_logout")), social);
        EXPECT_EQ(visible(part(back, "guest_icon")), !social);
        EXPECT_EQ(visible(part(back, "guest_logout")), !social);

        tap(part(back, social ? "fb_logout" : "guest_logout"));
        // Logging out a guest tells the SDK nothing; both kinds of logout lead to a new menu.
        EXPECT_EQ(adCalls(kActLogout), social ? 1 : 0);
        EXPECT_FALSE(Config::_isLoginFb);
        engine::Scene* next = pending();
        // The scene is already pending with no frame stepped, and it carries no mask, unlike the
        // exit from a level.
        ASSERT_NE(next, nullptr);
        EXPECT_NE(find<FormMenu>(next), nullptr);
        EXPECT_EQ(count<BoxChange>(next), 0);
        frames(1);
        EXPECT_EQ(runner().getRunningScene(), next);
    }
}

TEST_F(SoundSettingTest, ExitLeavesTheLevelForTheMapThroughTheMaskOnce) {
    int cancels = 0;
    engine::NotificationCenter::instance().addObserver(this, "CancelPause", [&](engine::Ref*) { ++cancels; });
    user()->setCurChapters(3);
    SoundSetting* panel = openPanel(SoundSetting::kPause);
    tap(part(panel->getBack(), "exit"));
    tap(part(panel->getBack(), "exit"));
    // The second tap came while the first exit was under way: it posts nothing, plays no click and
    // adds no mask.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(count<BoxChange>(panel), 1);
    frames(20);
    EXPECT_EQ(pending(), nullptr);
    frames(1);
    ASSERT_NE(pending(), nullptr);
    FormStage* map = find<FormStage>(pending());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChapter(), 3);
    EXPECT_NE(dynamic_cast<BoxChange*>(pending()->getChildren().back()), nullptr);
    engine::NotificationCenter::instance().removeAllObservers(this);
}

}  // namespace
