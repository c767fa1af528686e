// Natives of the test class GameProbe. Linked against the game library
// (libbubble.so) so that they share its notification centre and bridge.
#include <jni.h>

#include <string>
#include <vector>

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"

namespace {

// The observers append here and takeObserved empties it, so lines pile up across posts until Java
// collects them.
std::vector<std::string> g_observed;
// Only the address matters; the value is never read. Every observer added by observe shares it.
int g_observerTag = 0;  // address used as the observers' target

// Turns a payload into one line, for instance "X status=1 payIndex=4 text=ok" for a payment posted
// as X. The null test comes first because a dynamic_cast of null also yields null, and a missing
// payload would otherwise read as "other".
std::string describe(const std::string& name, engine::Ref* object) {
    std::string line = name;
    if (object == nullptr) return line + " null";
    if (auto* pay = dynamic_cast<PayInfo*>(object)) {
        return line + " status=" + std::to_string(pay->status) + " payIndex=" + std::to_string(pay->payIndex) +
               " text=" + pay->text;
    }
    if (auto* info = dynamic_cast<SDKInfo*>(object)) {
        return line + " type=" + std::to_string(info->type) + " data=" + info->data;
    }
    if (auto* boxed = dynamic_cast<engine::Integer*>(object)) {
        return line + " int=" + std::to_string(boxed->getValue());
    }
    return line + " other";
}

// Copies the bytes as they are, zero bytes included, with no character conversion. A null array
// and an empty one both give an empty string.
std::string fromBytes(JNIEnv* env, jbyteArray bytes) {
    if (bytes == nullptr) return "";
    jsize n = env->GetArrayLength(bytes);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(&out[0]));
    return out;
}

jbyteArray toBytes(JNIEnv* env, const std::string& text) {
    // Empty text gives an array of length zero, not null. Null comes back only when the allocation
    // fails, and Java then sees the pending exception.
    jbyteArray out = env->NewByteArray(static_cast<jsize>(text.size()));
    if (out != nullptr && !text.empty()) {
        env->SetByteArrayRegion(out, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
    }
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_GameProbe_observe(JNIEnv* env, jclass, jstring name) {
    const char* chars = env->GetStringUTFChars(name, nullptr);
    std::string n = chars != nullptr ? chars : "";
    env->ReleaseStringUTFChars(name, chars);
    // The lambda owns a copy of the name, since it runs long after this call has returned and the
    // JNI characters were released.
    engine::NotificationCenter::instance().addObserver(
        &g_observerTag, n, [n](engine::Ref* object) { g_observed.push_back(describe(n, object)); });
}

// Returns the lines in the order they were observed, each ended by a newline, and clears them, so
// a second call straight after gives an empty array.
JNIEXPORT jbyteArray JNICALL Java_GameProbe_takeObserved(JNIEnv* env, jclass) {
    std::string all;
    for (const std::string& line : g_observed) all += line + "\n";
    g_observed.clear();
    return toBytes(env, all);
}

JNIEXPORT void JNICALL Java_GameProbe_showSDKPay(JNIEnv*, jclass, jint price, jint payIndex) {
    Config::showSDKPay(price, payIndex);
}

JNIEXPORT void JNICALL Java_GameProbe_showSDKAd(JNIEnv*, jclass, jint code) { Config::showSDKAd(code); }

JNIEXPORT void JNICALL Java_GameProbe_showSDKMess(JNIEnv*, jclass, jint code) { Config::showSDKMess(code); }

// Text crosses as bytes because JNI's string functions use modified UTF-8, which differs from
// standard UTF-8 for zero and for characters beyond the basic plane.
JNIEXPORT void JNICALL Java_GameProbe_showSDKInfo(JNIEnv* env, jclass, jint code, jbyteArray text) {
    Config::showSDKInfo(code, fromBytes(env, text));
}

JNIEXPORT jbyteArray JNICALL Java_GameProbe_getSDKMess(JNIEnv* env, jclass, jint key) {
    return toBytes(env, Config::getSDKMess(key));
}

// All rounds run inside a single native call, so JNI local references left behind by the bridge
// would add up until it returns to Java. Zero or a negative n does nothing.
JNIEXPORT void JNICALL Java_GameProbe_repeatCalls(JNIEnv*, jclass, jint n) {
    for (jint i = 0; i < n; ++i) {
        Config::showSDKPay(1, 1);
        Config::showSDKAd(1);
        Config::showSDKMess(1);
        Config::showSDKInfo(1, "x");
        Config::getSDKMess(1);
    }
}

// Lets the Java side choose when objects waiting in the autorelease pool are released.
JNIEXPORT void JNICALL Java_GameProbe_drainPool(JNIEnv*, jclass) { engine::AutoreleasePool::drain(); }

}  // extern "C"
