#pragma once
// Calls to static Java methods: real JNI when a VM is set, else an in-process registry
// keyed by (class, method, signature) that stands in for the Java side.
// Parameters may be int ("I", a JavaArg int) or String ("Ljava/lang/String;", a JavaArg
// string); a call whose arguments or result kind do not fit its signature is logged and
// not made, on both paths (through JNI it would corrupt the VM).
#include <jni.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

using JavaArg = std::variant<int, std::string>;

class JavaCall {
public:
    static void setVM(JavaVM* vm);
    static JavaVM* vm();
    // Keeps the VM; returns the JNI version the library needs (for JNI_OnLoad).
    static jint onLoad(JavaVM* vm);
    // The calling thread's env, attaching it (detached again at thread exit) when needed.
    static JNIEnv* env();

    static void callStaticVoid(const std::string& cls, const std::string& method,
                               const std::string& sig, const std::vector<JavaArg>& args);
    static std::string callStaticString(const std::string& cls, const std::string& method,
                                        const std::string& sig, const std::vector<JavaArg>& args);
    // UTF-8 of a Java string (characters outside the BMP included); null gives "".
    static std::string toUtf8(JNIEnv* env, jstring str);

    using InProcessMethod = std::function<std::string(const std::vector<JavaArg>&)>;
    static void registerInProcess(const std::string& cls, const std::string& method,
                                  const std::string& sig, InProcessMethod fn);
    static void unregisterInProcess(const std::string& cls, const std::string& method,
                                    const std::string& sig);
    static void clearInProcess();
    static bool hasInProcess(const std::string& cls, const std::string& method,
                             const std::string& sig);
};

}  // namespace engine
