// Native methods of the app's bridge class, under their standard JNI names.
// The platform calls them on the main thread; each forwards at once.
#include <jni.h>

#include "BuildSettings.h"
#include "config/Config.h"
#include "engine/JavaCall.h"

extern "C" {

JNIEXPORT void JNICALL BUBBLE_JNI_NAME(onSdkPayCB)(JNIEnv* /*env*/, jclass /*cls*/, jint status, jint payIndex) {
    Config::onSdkPayCB(status, payIndex);
}

JNIEXPORT void JNICALL BUBBLE_JNI_NAME(onSDKAdCB)(JNIEnv* /*env*/, jclass /*cls*/, jint code) {
    Config::onSDKAdCB(code);
}

JNIEXPORT void JNICALL BUBBLE_JNI_NAME(onSDKInfoCB)(JNIEnv* env, jclass /*cls*/, jint type, jstring data) {
    Config::onSDKInfoCB(type, engine::JavaCall::toUtf8(reinterpret_cast<engine::JniEnvHandle*>(env),
                                                           reinterpret_cast<engine::JavaStringHandle*>(data)));
}

// Accepted and ignored.
JNIEXPORT void JNICALL BUBBLE_JNI_NAME(setSdkData)(JNIEnv* /*env*/, jclass /*cls*/, jstring /*data*/) {}

JNIEXPORT void JNICALL BUBBLE_JNI_NAME(onSdkExitCB)(JNIEnv* /*env*/, jclass /*cls*/, jint /*code*/) {}

}  // extern "C"
