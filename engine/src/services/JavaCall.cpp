/*
 * Calls static Java methods from native code through JNI or, while no VM is set, through native
 * functions registered under the same class, method and signature. A call first checks its
 * arguments against the signature text, then gets the calling thread's env, resolves class and
 * method, converts strings, invokes, and logs and clears what Java threw. Failure shows up as a
 * no-op or an empty string, not as a C++ error. The VM pointer and the class loader reference are
 * process-wide atomics, and the registry has its own mutex. setVM must run before calls can reach
 * Java, and the thread it runs on decides which loader serves the fallback lookup.
 */
#include "engine/JavaCall.h"

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/Log.h"

namespace engine {
namespace {

const char* const kTag = "java";

// Declared ahead because clearException needs it to read a throwable's text.
std::string javaToUtf8(JNIEnv* env, jstring str);

// Null means there is no VM, and calls then go to the in-process registry.
std::atomic<JavaVM*> g_vm{nullptr};
// Class loader of the thread that loaded the library: FindClass on a thread attached from
// native code only sees the system classes on some platforms.
std::atomic<jobject> g_loader{nullptr};

// Detaches at thread exit a thread that currentEnv() attached.
struct AttachGuard {
    // Stays null on a thread that was already attached when currentEnv() first saw it, so such a
    // thread is not detached here.
    JavaVM* vm = nullptr;
    ~AttachGuard() {
        if (vm) vm->DetachCurrentThread();
    }
};
// A native thread must detach before it exits. Keeping the guard per thread lets one attach serve
// all later calls on that thread.
thread_local AttachGuard t_attach;

using Key = std::tuple<std::string, std::string, std::string>;

// Built on first use, like the map below, so registering from another file's static initialiser
// works whatever the initialisation order.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

// Touched only with registryMutex() held. The signature is part of the key, so overloads of one
// method are separate entries.
std::map<Key, JavaCall::InProcessMethod>& registry() {
    static std::map<Key, JavaCall::InProcessMethod> r;
    return r;
}

// ---- UTF-8 / UTF-16 ----

void appendUtf8(std::string& out, uint32_t cp) {
    // The range is not checked here: callers pass neither surrogates nor values above U+10FFFF.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+1F600 gives F0 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToUtf8(const jchar* s, jsize n) {
    std::string out;
    // Only a starting size: one unit can need up to three bytes, and the string grows then.
    out.reserve(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(s[i + 1]) - 0xDC00);
            // The low half is used up too, or the next turn would take it for a lone surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

// Decodes UTF-8; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(const std::string& s) {
    std::u16string out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Unless a whole sequence checks out below, one byte becomes one U+FFFD and decoding
        // resumes at the very next byte, so a damaged sequence cannot swallow a valid character
        // after it.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            // The lead byte's high bits give the sequence length; 0 marks a stray continuation
            // byte or an impossible lead such as 0xFF.
            size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (need && i + need <= n) {
                // Keeps the lead byte's payload bits: a length of 2 masks with 0x1F, 3 with 0x0F
                // and 4 with 0x07.
                uint32_t v = c & (0xFF >> (need + 1));
                bool good = true;
                for (size_t k = 1; k < need; ++k) {
                    unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        good = false;
                        break;
                    }
                    v = (v << 6) | (cc & 0x3F);
                }
                // Smallest code point allowed for each length, which refuses overlong forms: C0 80
                // decodes to 0, below 0x80.
                static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
                if (good && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        // Reverses the join in utf16ToUtf8: U+1F600 less 0x10000 is 0xF600, which splits into D83D
        // and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

// True when NewStringUTF reads s as meant: valid UTF-8 of BMP characters without NUL
// (where standard and the JVM's modified UTF-8 agree).
bool isPlainModifiedUtf8(const std::string& s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // NewStringUTF takes a C string, so a NUL inside would cut the text short.
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // A four-byte lead gives 0 here, because modified UTF-8 has no such form; those strings go
        // through UTF-16.
        size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        if (!need || i + need > n) return false;
        uint32_t v = c & (need == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < need; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            v = (v << 6) | (cc & 0x3F);
        }
        // Overlong forms and encoded surrogates are refused as well. utf8ToUtf16 then replaces
        // them byte by byte: ED A0 80 becomes three U+FFFD.
        if ((need == 2 && v < 0x80) || (need == 3 && v < 0x800) || (v >= 0xD800 && v <= 0xDFFF)) return false;
        i += need;
    }
    return true;
}

// Returns a local reference that the caller deletes, or null with a Java exception pending when
// the string could not be made.
jstring newJavaString(JNIEnv* env, const std::string& s) {
    if (isPlainModifiedUtf8(s)) return env->NewStringUTF(s.c_str());
    std::u16string u = utf8ToUtf16(s);
    // The length is passed explicitly, so NULs inside the text survive.
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

// ---- signatures ----

enum class Param { Int, String };

// Parameters and return type of a method signature, for the kinds of arguments we carry.
bool parseSignature(const std::string& sig, std::vector<Param>& params, std::string& ret) {
    // "(ILjava/lang/String;)V" gives params {Int, String} and ret "V". On false, params may
    // already hold the types read so far.
    if (sig.empty() || sig[0] != '(') return false;
    size_t i = 1;
    static const std::string kString = "Ljava/lang/String;";
    while (i < sig.size() && sig[i] != ')') {
        if (sig[i] == 'I') {
            params.push_back(Param::Int);
            ++i;
        } else if (sig.compare(i, kString.size(), kString) == 0) {
            params.push_back(Param::String);
            i += kString.size();
        } else {
            return false;
        }
    }
    // The closing parenthesis never came.
    if (i >= sig.size()) return false;
    ret = sig.substr(i + 1);
    return true;
}

// Runs ahead of both call paths, so a mismatch is reported alike with or without a VM. JNI does
// not check the argument array against the signature: an int passed where a reference is expected
// would be undefined behaviour.
bool argsMatch(const std::string& cls, const std::string& method, const std::string& sig,
               const std::vector<JavaArg>& args, const char* wantedReturn) {
    std::vector<Param> params;
    std::string ret;
    bool ok = parseSignature(sig, params, ret) && ret == wantedReturn && params.size() == args.size();
    // Testing ok first keeps params[i] in range, since the sizes are known to be equal only while
    // it holds. An argument that is not an int counts as a string.
    for (size_t i = 0; ok && i < args.size(); ++i)
        ok = (params[i] == Param::Int) == std::holds_alternative<int>(args[i]);
    if (!ok)
        logError(kTag, "%s.%s%s: arguments or result do not match the signature; not called", cls.c_str(),
                 method.c_str(), sig.c_str());
    return ok;
}

// ---- JNI helpers ----

// Logs and clears a pending exception; true when there was one.
bool clearException(JNIEnv* env, const std::string& where, bool report) {
    if (!env->ExceptionCheck()) return false;
    jthrowable t = env->ExceptionOccurred();
    // The throwable is fetched before this clears it, and clearing must come before the lookups
    // below, as most JNI functions may not be called with an exception pending.
    env->ExceptionClear();
    if (report && t) {
        std::string text = "?";
        jclass objCls = env->FindClass("java/lang/Object");
        jmethodID toString = objCls ? env->GetMethodID(objCls, "toString", "()Ljava/lang/String;") : nullptr;
        if (toString) {
            jstring s = static_cast<jstring>(env->CallObjectMethod(t, toString));
            // toString can throw as well; the text then stays "?".
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
            } else {
                text = javaToUtf8(env, s);
            }
            if (s) env->DeleteLocalRef(s);
        } else {
            // A failed class or method lookup leaves an exception of its own.
            env->ExceptionClear();
        }
        if (objCls) env->DeleteLocalRef(objCls);
        logError(kTag, "%s threw %s", where.c_str(), text.c_str());
    }
    if (t) env->DeleteLocalRef(t);
    return true;
}

// Takes a slashed name such as "pkg/Foo". Returns a local reference that the caller deletes, or
// null with no exception pending.
jclass findClass(JNIEnv* env, const std::string& cls) {
    jclass c = env->FindClass(cls.c_str());
    if (c) return c;
    env->ExceptionClear();
    jobject loader = g_loader.load();
    if (!loader) return nullptr;
    jclass loaderCls = env->FindClass("java/lang/ClassLoader");
    jmethodID loadClass =
        loaderCls ? env->GetMethodID(loaderCls, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;") : nullptr;
    if (loadClass) {
        // loadClass wants dots: "pkg/Foo" becomes "pkg.Foo".
        std::string dotted = cls;
        for (char& ch : dotted)
            if (ch == '/') ch = '.';
        jstring name = env->NewStringUTF(dotted.c_str());
        if (name) {
            c = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
            env->DeleteLocalRef(name);
        }
    }
    // Covers a failed lookup, a failed string and a class the loader does not know. The result of
    // a call that threw means nothing, so it is dropped.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        c = nullptr;
    }
    if (loaderCls) env->DeleteLocalRef(loaderCls);
    return c;
}

// Everything a call needs, released when it goes out of scope.
class PreparedCall {
public:
    // Stops at the first failure, so callers must test ready() before using the class or method.
    PreparedCall(JNIEnv* env, const std::string& cls, const std::string& method, const std::string& sig,
                 const std::vector<JavaArg>& args)
        : env_(env) {
        cls_ = findClass(env, cls);
        if (!cls_) return;  // missing class: silent no-op
        mid_ = env->GetStaticMethodID(cls_, method.c_str(), sig.c_str());
        if (!mid_) {
            env->ExceptionClear();  // missing method: silent no-op
            return;
        }
        values_.resize(args.empty() ? 1 : args.size());  // never hand JNI a null array
        for (size_t i = 0; i < args.size(); ++i) {
            if (const int* n = std::get_if<int>(&args[i])) {
                values_[i].i = static_cast<jint>(*n);
            } else {
                jstring s = newJavaString(env, std::get<std::string>(args[i]));
                if (!s) {
                    clearException(env, cls + "." + method + " argument", true);
                    // Makes ready() false. The destructor still releases the class and the strings
                    // made so far.
                    mid_ = nullptr;
                    return;
                }
                strings_.push_back(s);
                values_[i].l = s;
            }
        }
    }
    ~PreparedCall() {
        // Local references are freed by themselves when a native method returns to Java. A thread
        // attached from native code may not return there, so they would pile up.
        for (jstring s : strings_) env_->DeleteLocalRef(s);
        if (cls_) env_->DeleteLocalRef(cls_);
    }
    // A copy would delete the same references twice.
    PreparedCall(const PreparedCall&) = delete;
    PreparedCall& operator=(const PreparedCall&) = delete;

    bool ready() const { return cls_ && mid_; }
    jclass cls() const { return cls_; }
    jmethodID mid() const { return mid_; }
    const jvalue* values() const { return values_.data(); }

private:
    // An env and its local references belong to one thread, so this object must be used and
    // destroyed on the thread that made it.
    JNIEnv* env_;
    jclass cls_ = nullptr;
    jmethodID mid_ = nullptr;
    std::vector<jvalue> values_;
    std::vector<jstring> strings_;
};

bool lookupInProcess(const std::string& cls, const std::string& method, const std::string& sig,
                     JavaCall::InProcessMethod& fn) {
    // Copying the function out also keeps it usable if another thread unregisters it meanwhile.
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(Key{cls, method, sig});
    if (it == registry().end()) return false;
    fn = it->second;  // called outside the lock: it may register or call again
    return true;
}

// The calling thread's env, attaching the thread when needed.
JNIEnv* currentEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* e = nullptr;
    // Asking before attaching tells whether the thread was already attached, which decides if
    // t_attach may detach it later.
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (rc == JNI_OK) return e;
    if (rc == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) == JNI_OK) {
            // From now on thread exit detaches, and later calls on this thread return at JNI_OK
            // above.
            t_attach.vm = vm;
            return e;
        }
        logError(kTag, "cannot attach this thread to the Java VM");
        return nullptr;
    }
    logError(kTag, "the Java VM does not support JNI 1.6 (GetEnv gave %d)", static_cast<int>(rc));
    return nullptr;
}

// Null input and failed JNI reads both give "". The caller keeps ownership of str.
std::string javaToUtf8(JNIEnv* env, jstring str) {
    if (!env || !str) return std::string();
    const char* chars = env->GetStringUTFChars(str, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return std::string();
    }
    // Modified UTF-8 differs from UTF-8 only in NUL (C0 80) and in characters outside the
    // BMP (surrogates as ED xx xx): take those from the UTF-16 instead.
    std::string text(chars);
    env->ReleaseStringUTFChars(str, chars);
    bool plain = true;
    for (size_t i = 0; i < text.size() && plain; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // 0xED also leads ordinary characters from U+D000 to U+D7FF; they merely take the slower
        // path and come out the same.
        plain = c != 0xC0 && c != 0xED;
    }
    if (plain) return text;
    jsize n = env->GetStringLength(str);
    const jchar* units = env->GetStringChars(str, nullptr);
    if (!units) {
        env->ExceptionClear();
        return std::string();
    }
    std::string out = utf16ToUtf8(units, n);
    env->ReleaseStringChars(str, units);
    return out;
}

}  // namespace

void JavaCall::setVM(JavaVmHandle* handle) {
    JavaVM* vm = reinterpret_cast<JavaVM*>(handle);
    // Stored first because currentEnv() below reads it.
    g_vm.store(vm);
    jobject old = g_loader.exchange(nullptr);
    if (!vm) return;
    JNIEnv* e = currentEnv();
    if (!e) return;
    if (old) e->DeleteGlobalRef(old);
    jclass threadCls = e->FindClass("java/lang/Thread");
    jmethodID current =
        threadCls ? e->GetStaticMethodID(threadCls, "currentThread", "()Ljava/lang/Thread;") : nullptr;
    jmethodID getLoader =
        threadCls ? e->GetMethodID(threadCls, "getContextClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
    // If a step here fails, g_loader stays null and findClass has only plain FindClass to rely on.
    if (current && getLoader) {
        jobject thread = e->CallStaticObjectMethod(threadCls, current);
        jobject loader = thread && !e->ExceptionCheck() ? e->CallObjectMethod(thread, getLoader) : nullptr;
        if (e->ExceptionCheck()) {
            e->ExceptionClear();
            loader = nullptr;
        }
        if (loader) {
            // The local reference is bound to this thread; a global one can be used from others
            // and outlives this call.
            g_loader.store(e->NewGlobalRef(loader));
            e->DeleteLocalRef(loader);
        }
        if (thread) e->DeleteLocalRef(thread);
    }
    // A failed lookup above skips the block with its exception still pending. Without one this
    // does nothing.
    e->ExceptionClear();
    if (threadCls) e->DeleteLocalRef(threadCls);
}

JavaVmHandle* JavaCall::getVM() { return reinterpret_cast<JavaVmHandle*>(g_vm.load()); }

// Returns the JNI version a VM expects from JNI_OnLoad, the same one currentEnv() asks for.
int JavaCall::onLoad(JavaVmHandle* vm) {
    setVM(vm);
    return JNI_VERSION_1_6;
}

// May attach the calling thread as a side effect. The env is valid on that thread only.
JniEnvHandle* JavaCall::getEnv() { return reinterpret_cast<JniEnvHandle*>(currentEnv()); }

void JavaCall::callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                              const std::vector<JavaArg>& args) {
    if (!argsMatch(cls, method, sig, args, "V")) return;
    // The registry serves only while no VM is set; a method missing in Java does not fall back to
    // it.
    if (!g_vm.load()) {
        InProcessMethod fn;
        if (lookupInProcess(cls, method, sig, fn) && fn) fn(args);
        return;
    }
    JNIEnv* e = currentEnv();
    if (!e) return;
    PreparedCall call(e, cls, method, sig, args);
    if (!call.ready()) return;
    // This form takes the arguments as an array, so their number can vary at run time.
    e->CallStaticVoidMethodA(call.cls(), call.mid(), call.values());
    // Has to follow directly, or the exception would still be pending at this thread's next JNI
    // call.
    clearException(e, cls + "." + method, true);
}

// An empty result is ambiguous: Java may have returned null or "", the class or method may be
// missing, or the call may have failed or thrown.
std::string JavaCall::callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                                       const std::vector<JavaArg>& args) {
    if (!argsMatch(cls, method, sig, args, "Ljava/lang/String;")) return std::string();
    if (!g_vm.load()) {
        InProcessMethod fn;
        if (lookupInProcess(cls, method, sig, fn) && fn) return fn(args);
        return std::string();
    }
    JNIEnv* e = currentEnv();
    if (!e) return std::string();
    PreparedCall call(e, cls, method, sig, args);
    if (!call.ready()) return std::string();
    jobject result = e->CallStaticObjectMethodA(call.cls(), call.mid(), call.values());
    if (clearException(e, cls + "." + method, true)) {
        if (result) e->DeleteLocalRef(result);
        return std::string();
    }
    std::string text = javaToUtf8(e, static_cast<jstring>(result));
    // PreparedCall does not own the result, so it is released here.
    if (result) e->DeleteLocalRef(result);
    return text;
}

std::string JavaCall::toUtf8(JniEnvHandle* envHandle, JavaStringHandle* strHandle) {
    return javaToUtf8(reinterpret_cast<JNIEnv*>(envHandle), reinterpret_cast<jstring>(strHandle));
}

void JavaCall::registerInProcess(const std::string& cls, const std::string& method, const std::string& sig,
                                 InProcessMethod fn) {
    std::lock_guard<std::mutex> lock(registryMutex());
    // Replaces an earlier function under the same key.
    registry()[Key{cls, method, sig}] = std::move(fn);
}

// An unknown key is ignored. A call that has already copied the function still runs it.
void JavaCall::unregisterInProcess(const std::string& cls, const std::string& method, const std::string& sig) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(Key{cls, method, sig});
}

void JavaCall::clearInProcess() {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().clear();
}

// Also true for an entry holding an empty function, which calls skip.
bool JavaCall::hasInProcess(const std::string& cls, const std::string& method, const std::string& sig) {
    std::lock_guard<std::mutex> lock(registryMutex());
    return registry().count(Key{cls, method, sig}) != 0;
}

}  // namespace engine
