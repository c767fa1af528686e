#pragma once
// Calls to static Java methods: real JNI when a VM is set, else an in-process registry
// keyed by (class, method, signature) that stands in for the Java side.
// Parameters may be int ("I", a JavaArg int) or String ("Ljava/lang/String;", a JavaArg
// string); a call whose arguments or result kind do not fit its signature is logged and
// not made, on both paths (through JNI it would corrupt the VM).
//
// The JNI types stay behind opaque handles, so users of this header need no JDK headers:
// code that speaks JNI converts its JavaVM*, JNIEnv* and jstring with reinterpret_cast.
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

using JavaArg = std::variant<int, std::string>;

struct JavaVmHandle;      // a JavaVM
struct JniEnvHandle;      // a JNIEnv
struct JavaStringHandle;  // a jstring

class JavaCall {
public:
    static void setVM(JavaVmHandle* vm);
    static JavaVmHandle* getVM();
    // Keeps the VM; returns the JNI version the library needs (for JNI_OnLoad).
    static int onLoad(JavaVmHandle* vm);
    // The calling thread's env, attaching it (detached again at thread exit) when needed.
    static JniEnvHandle* getEnv();

    static void callStaticVoid(const std::string& cls, const std::string& method,
                               const std::string& sig, const std::vector<JavaArg>& args);
    static std::string callStaticString(const std::string& cls, const std::string& method,
                                        const std::string& sig, const std::vector<JavaArg>& args);
    // UTF-8 of a Java string (characters outside the BMP included); null gives "".
    static std::string toUtf8(JniEnvHandle* env, JavaStringHandle* str);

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
