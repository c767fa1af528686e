// The platform bridge: calls to the static methods of the app's bridge class,
// and the callbacks that turn the platform's answers into notifications.
#include <string>

#include "BuildSettings.h"
#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/JavaCall.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"

namespace {

constexpr const char* kBridgeClass = BUBBLE_JAVA_BRIDGE_CLASS;

}  // namespace

PayInfo* PayInfo::create() { return engine::createAutoreleased<PayInfo>(); }

SDKInfo* SDKInfo::create() { return engine::createAutoreleased<SDKInfo>(); }

void Config::showSDKPay(int price, int payIndex) {
    // The signature string must match the Java method: "(II)V" takes two ints, price first, and
    // returns nothing.
    engine::JavaCall::callStaticVoid(kBridgeClass, "showSDKPay", "(II)V", {price, payIndex});
}

// Set by showSDKAd and cleared by takeWatchedVideo; it starts false, so a report before any
// request counts for nothing.
bool Config::_videoPending = false;

void Config::showSDKAd(int code) {
    // Set before the call goes out, so an answer that arrives while the call still runs finds it.
    // Other codes leave it alone.
    if (code == kActVideo) _videoPending = true;
    engine::JavaCall::callStaticVoid(kBridgeClass, "showSDKAd", "(I)V", {code});
}

bool Config::takeWatchedVideo() {
    // Read, then cleared: a second call without a new request returns false.
    const bool pending = _videoPending;
    _videoPending = false;
    return pending;
}

std::string Config::getSDKMess(int key) {
    // The Java side takes a String here, so the code travels as decimal text: kMessDeviceId goes
    // out as "2".
    return engine::JavaCall::callStaticString(kBridgeClass, "getSDKMess", "(Ljava/lang/String;)Ljava/lang/String;",
                                              {std::to_string(key)});
}

void Config::showSDKMess(int code) {
    engine::JavaCall::callStaticVoid(kBridgeClass, "showSDKMess", "(I)V", {code});
}

void Config::showSDKInfo(int code, const std::string& text) {
    engine::JavaCall::callStaticVoid(kBridgeClass, "showSDKInfo", "(ILjava/lang/String;)V", {code, text});
}

void Config::onSdkPayCB(int status, int payIndex) {
    PayInfo* info = PayInfo::create();
    // The fields are filled before the post, since listeners read them from the object.
    info->status = status;
    info->payIndex = payIndex;
    engine::NotificationCenter::instance().post("E_SDK_PAY_CB", info);
}

void Config::onSDKAdCB(int code) {
    // Posts any code without looking at the pending flag; whoever pays the reward has to ask
    // takeWatchedVideo.
    engine::NotificationCenter::instance().post("E_SDK_AD_CB", engine::Integer::create(code));
}

void Config::onSDKInfoCB(int type, const std::string& data) {
    SDKInfo* info = SDKInfo::create();
    info->type = type;
    info->data = data;
    engine::NotificationCenter::instance().post("E_SDK_INFO_CB", info);
}
