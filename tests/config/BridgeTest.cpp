#include <gtest/gtest.h>

#include <jni.h>

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "JavaStandIn.h"
#include "ProfileTestEnv.h"
#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/JavaCall.h"
#include "engine/Ref.h"
#include "engine/SceneRunner.h"

// The natives exported for the bridge class, called here as plain functions.
extern "C" {
// C linkage carries no parameter types, so the linker does not notice when these declarations and
// the definitions disagree; change them together.
void BUBBLE_JNI_NAME(onSdkPayCB)(JNIEnv*, jclass, jint, jint);
void BUBBLE_JNI_NAME(onSDKAdCB)(JNIEnv*, jclass, jint);
void BUBBLE_JNI_NAME(setSdkData)(JNIEnv*, jclass, jstring);
void BUBBLE_JNI_NAME(onSdkExitCB)(JNIEnv*, jclass, jint);
}

namespace {

using profiletest::Recorder;

using Lines = std::vector<std::string>;

class BridgeTest : public profiletest::ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // Only these three names are observed: an empty notes.lines means none of them was posted,
        // not that nothing was.
        for (const char* name : {"E_SDK_PAY_CB", "E_SDK_AD_CB", "E_SDK_INFO_CB"}) notes.observe(name);
    }
    void TearDown() override {
        standIn.uninstall();
        ProfileTest::TearDown();
    }
    static void frame() { engine::SceneRunner::instance().step(0.025); }

    Recorder notes;
    JavaStandIn standIn;
};

// Gives a call as method, signature and arguments. Strings are quoted so that the text '2' cannot
// pass for the number 2.
std::string describe(const JavaStandIn::Call& call) {
    std::string out = call.method + " " + call.signature;
    for (const engine::JavaArg& arg : call.args) {
        out += " ";
        if (const int* i = std::get_if<int>(&arg)) {
            out += std::to_string(*i);
        } else {
            // Reached only when the argument is not an int; std::get throws if it holds no string
            // either.
            out += "'" + std::get<std::string>(arg) + "'";
        }
    }
    return out;
}

// No frame runs here, so the lines can only come from posting inside the call itself. An empty
// text is still posted.
TEST_F(BridgeTest, CallbacksPostTheirPayloadsAtOnce) {
    Config::onSdkPayCB(1, 7);
    Config::onSDKAdCB(108);
    Config::onSDKInfoCB(3, "a,b");
    Config::onSDKInfoCB(1, "");
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_PAY_CB status=1 payIndex=7 text=", "E_SDK_AD_CB int=108",
                                  "E_SDK_INFO_CB type=3 data=a,b", "E_SDK_INFO_CB type=1 data="}));
    // The payloads belong to the pool until the end of the frame.
    EXPECT_GE(engine::AutoreleasePool::getPendingCount(), 4u);
}

// The status and index pass through unchanged. A null string and the exit callback add no line to
// the observed three.
TEST_F(BridgeTest, ExportedNativesForward) {
    BUBBLE_JNI_NAME(onSdkPayCB)(nullptr, nullptr, 2, 9);
    BUBBLE_JNI_NAME(onSDKAdCB)(nullptr, nullptr, 109);
    BUBBLE_JNI_NAME(setSdkData)(nullptr, nullptr, nullptr);
    BUBBLE_JNI_NAME(onSdkExitCB)(nullptr, nullptr, 0);
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_PAY_CB status=2 payIndex=9 text=", "E_SDK_AD_CB int=109"}));
}

TEST_F(BridgeTest, WithoutTheJavaSideEveryCallIsANoOp) {
    Config::showSDKPay(499, 3);
    Config::showSDKAd(kActVideo);
    Config::showSDKMess(kMessInvite);
    Config::showSDKInfo(kReportFirstClear, "12");
    EXPECT_EQ(Config::getSDKMess(kMessTime), "");
    EXPECT_EQ(Config::getTodayTime(), 0);
    // Gives a delayed answer its chance to show up, so the empty list rules that out too.
    frame();
    EXPECT_TRUE(notes.lines.empty());
}

TEST_F(BridgeTest, GameCallsReachTheStandInWithTheirArguments) {
    standIn.install();
    Config::showSDKPay(499, 3);
    Config::showSDKAd(kActLogin);
    Config::showSDKMess(kMessInvite);
    Config::showSDKInfo(kReportSkillUp, "2--3");
    Config::getSDKMess(kMessDeviceId);
    Lines calls;
    for (const auto& call : standIn.calls()) calls.push_back(describe(call));
    // Pins the order, the signatures and the values sent: kActLogin goes out as 1995 and
    // kMessDeviceId as the string '2'.
    EXPECT_EQ(calls, (Lines{
                         "showSDKPay (II)V 499 3",
                         "showSDKAd (I)V 1995",
                         "showSDKMess (I)V 3",
                         "showSDKInfo (ILjava/lang/String;)V 999 '2--3'",
                         "getSDKMess (Ljava/lang/String;)Ljava/lang/String; '2'",
                     }));
}

TEST_F(BridgeTest, PaymentIsAnsweredInALaterFrame) {
    standIn.install();
    Config::showSDKPay(499, 3);
    EXPECT_TRUE(notes.lines.empty());
    frame();
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_PAY_CB status=1 payIndex=3 text="}));

    // The status must be set before the payment it is meant for. The first answer is still in the
    // list, hence the check of the last line only.
    standIn.setPayStatus(0);
    Config::showSDKPay(99, 5);
    frame();
    EXPECT_EQ(notes.lines.back(), "E_SDK_PAY_CB status=0 payIndex=5 text=");
}

TEST_F(BridgeTest, AdvertAnswers) {
    standIn.install();
    Config::showSDKAd(kActVideo);
    Config::showSDKAd(kActShare);  // recorded only
    frame();
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_AD_CB int=108"}));

    notes.lines.clear();
    standIn.setAdvertAvailable(false);
    Config::showSDKAd(kActVideo);
    // Asks for a second answer without a game call: the refused video and this report each give
    // 110.
    standIn.reportAdvertState();
    frame();
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_AD_CB int=110", "E_SDK_AD_CB int=110"}));

    notes.lines.clear();
    standIn.setAdvertAvailable(true);
    standIn.setReportAdvertAtInstall(true);
    // Installed again while already in place; the 109 arrives with no call from the game.
    standIn.install();
    frame();
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_AD_CB int=109"}));
}

TEST_F(BridgeTest, PendingAnswersAreDroppedWithTheStandIn) {
    standIn.install();
    Config::showSDKPay(499, 3);
    standIn.uninstall();
    {
        // Leaves scope with its answer still pending, so destruction must drop it just as
        // uninstall() does above.
        JavaStandIn shortLived;
        shortLived.install();
        Config::showSDKAd(kActVideo);
    }
    frame();
    EXPECT_TRUE(notes.lines.empty());
}

TEST_F(BridgeTest, TimeAndDeviceId) {
    standIn.install();
    EXPECT_EQ(Config::getSDKMess(kMessTime), std::to_string(profiletest::kNow));  // the device clock
    EXPECT_EQ(Config::getTodayTime(), static_cast<int>(profiletest::kNow / 86400));
    // Exactly one day of seconds: 86400 / 86400 gives day 1.
    standIn.setTime(86400);
    EXPECT_EQ(Config::getSDKMess(kMessTime), "86400");
    EXPECT_EQ(Config::getTodayTime(), 1);
    standIn.useClockTime();
    EXPECT_EQ(Config::getSDKMess(kMessTime), std::to_string(profiletest::kNow));

    // A stable id per data folder unless one is given.
    std::string id = Config::getSDKMess(kMessDeviceId);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(id.rfind("desktop-", 0), 0u) << id;
    EXPECT_EQ(standIn.deviceId(), id);
    // Never installed, yet it reports the same id, so the id does not live in one object.
    JavaStandIn again;
    EXPECT_EQ(again.deviceId(), id);
    standIn.setDeviceId("phone-1");
    EXPECT_EQ(Config::getSDKMess(kMessDeviceId), "phone-1");

    EXPECT_EQ(Config::getSDKMess(kMessInvite), "");
}

TEST_F(BridgeTest, RemovedMethodIsASilentNoOp) {
    standIn.install();
    standIn.removeMethod("getSDKMess");
    EXPECT_EQ(Config::getSDKMess(kMessTime), "");
    EXPECT_EQ(Config::getTodayTime(), 0);
    // A call to a removed method is not even recorded.
    EXPECT_TRUE(standIn.callsTo("getSDKMess").empty());
    // The rest stays.
    Config::showSDKAd(kActVideo);
    frame();
    EXPECT_EQ(notes.lines, (Lines{"E_SDK_AD_CB int=108"}));
}

}  // namespace
