// The native library's load hook: keeps the VM for calls into the Java side.
#include <jni.h>

#include "engine/JavaCall.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::JavaCall::onLoad(reinterpret_cast<engine::JavaVmHandle*>(vm));
    return JNI_VERSION_1_6;
}
