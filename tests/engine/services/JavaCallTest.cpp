/*
 * Tests JavaCall's static Java calls along two paths: a registry of C++ callbacks used while no VM
 * is set, and the JNI path run through hand-built function tables. In the JNI half, the fixture
 * publishes its Fake through g_fake, the table functions read and change that object, and teardown
 * checks that no local reference, pending exception or lent string buffer remains. The VM pointer
 * and the registry belong to JavaCall's static interface and outlive a test, so the fixtures reset
 * what they use. g_fake has to be set before anything calls through the tables.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/JavaCall.h"
#include "engine/Log.h"

using engine::JavaArg;
using engine::JavaCall;

namespace {

const char* const kBridge = "org/example/Bridge";

// ---- in-process registry (no VM) ----

class JavaRegistryTest : public ::testing::Test {
protected:
    // With a null VM, calls are answered from the registry. It is cleared first so that entries
    // from an earlier test in the same process cannot answer.
    void SetUp() override {
        JavaCall::setVM(nullptr);
        JavaCall::clearInProcess();
    }
    // Some callbacks capture locals of the test body by reference. Those locals are gone by now,
    // so the entries must go before a later call could run them.
    void TearDown() override { JavaCall::clearInProcess(); }
};

TEST_F(JavaRegistryTest, RegisteredMethodsGetTheirArgumentsAndAnswer) {
    std::vector<JavaArg> seen;
    JavaCall::registerInProcess(kBridge, "getSDKMess", "(I)Ljava/lang/String;",
                                [](const std::vector<JavaArg>& args) {
                                    // at() and std::get throw if the argument is missing or of
                                    // another kind, so a wrong conversion fails loudly. The
                                    // argument 2 gives "answer 2".
                                    return "answer " + std::to_string(std::get<int>(args.at(0)));
                                });
    // A callback returns a std::string even for a V signature; callStaticVoid drops it.
    JavaCall::registerInProcess(kBridge, "share", "(ILjava/lang/String;)V", [&seen](const std::vector<JavaArg>& a) {
        seen = a;
        return std::string("ignored");
    });
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "getSDKMess", "(I)Ljava/lang/String;", {2}), "answer 2");
    // No JNI conversion happens on this path, so accents and characters outside the BMP must
    // arrive as the same UTF-8 bytes.
    JavaCall::callStaticVoid(kBridge, "share", "(ILjava/lang/String;)V", {7, std::string("héllo 😀")});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::get<int>(seen[0]), 7);
    EXPECT_EQ(std::get<std::string>(seen[1]), "héllo 😀");
}

TEST_F(JavaRegistryTest, MissingEntryIsASilentNoOp) {
    int calls = 0;
    JavaCall::registerInProcess(kBridge, "pay", "(II)V", [&calls](const std::vector<JavaArg>&) {
        ++calls;
        return std::string();
    });
    engine::LogCapture capture;
    // Another class, name or signature is another method.
    EXPECT_EQ(JavaCall::callStaticString("org/example/Other", "getSDKMess", "(I)Ljava/lang/String;", {1}), "");
    // The name is registered, but with (II)V; the signature is part of the key, so this finds
    // nothing.
    JavaCall::callStaticVoid(kBridge, "pay", "(I)V", {1});
    JavaCall::callStaticVoid(kBridge, "Pay", "(II)V", {1, 2});
    EXPECT_EQ(calls, 0);
    // Nothing may be logged at any level, which is stricter than merely having no errors.
    EXPECT_TRUE(capture.getLines().empty());

    JavaCall::callStaticVoid(kBridge, "pay", "(II)V", {1, 2});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(JavaCall::hasInProcess(kBridge, "pay", "(II)V"));
    // Removing the entry turns the same call back into a no-op, so the count stays at 1 below.
    JavaCall::unregisterInProcess(kBridge, "pay", "(II)V");
    EXPECT_FALSE(JavaCall::hasInProcess(kBridge, "pay", "(II)V"));
    JavaCall::callStaticVoid(kBridge, "pay", "(II)V", {1, 2});
    EXPECT_EQ(calls, 1);
}

TEST_F(JavaRegistryTest, ArgumentsThatDoNotFitTheSignatureAreRefused) {
    int calls = 0;
    // One callback serves both entries. Its "x" would show up in the string result below if a
    // refused call still got through.
    auto count = [&calls](const std::vector<JavaArg>&) {
        ++calls;
        return std::string("x");
    };
    JavaCall::registerInProcess(kBridge, "m", "(II)V", count);
    JavaCall::registerInProcess(kBridge, "s", "(Ljava/lang/String;)Ljava/lang/String;", count);
    engine::LogCapture capture;
    JavaCall::callStaticVoid(kBridge, "m", "(II)V", {1});                              // too few
    JavaCall::callStaticVoid(kBridge, "m", "(II)V", {1, std::string("2")});            // wrong kind
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "m", "(II)V", {1, 2}), "");         // not a string result
    // The mismatch the other way round: a String method asked for through the void call.
    JavaCall::callStaticVoid(kBridge, "s", "(Ljava/lang/String;)Ljava/lang/String;", {std::string("a")});
    EXPECT_EQ(calls, 0);
    // Four refused calls, one error each. Unlike a missing entry, a call that does not fit its
    // signature is reported.
    EXPECT_EQ(capture.count(engine::LogLevel::Error), 4u);
}

TEST_F(JavaRegistryTest, AMethodMayChangeTheRegistryWhileItRuns) {
    // The outer call runs the callback, which removes its own entry; the nested call then finds
    // nothing and returns "", so the result is "" + "done". This needs the callback to stay alive
    // after its entry is gone, and a non-recursive registry lock held during the call would hang
    // here.
    JavaCall::registerInProcess(kBridge, "once", "()Ljava/lang/String;", [](const std::vector<JavaArg>&) {
        JavaCall::unregisterInProcess(kBridge, "once", "()Ljava/lang/String;");
        return JavaCall::callStaticString(kBridge, "once", "()Ljava/lang/String;", {}) + "done";
    });
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "once", "()Ljava/lang/String;", {}), "done");
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "once", "()Ljava/lang/String;", {}), "");
}

TEST_F(JavaRegistryTest, NullJavaStringIsEmpty) {
    // The env is null as well, so the string has to be checked before the env is used.
    EXPECT_EQ(JavaCall::toUtf8(nullptr, nullptr), "");
    EXPECT_EQ(JavaCall::getEnv(), nullptr);
}

// ---- JNI path against a scripted JNI function table ----
// Checks what the real VM cannot easily show: every local reference released, pending
// exceptions cleared, the conversions at the boundary.

struct FakeObject {
    enum Kind { Class, String, Throwable } kind;
    // Also what toString returns for a thrown object, which is how the message reaches the log.
    std::string name;     // class name, or the thrown message
    std::u16string text;  // strings
};

// The jmethodID of a static method is the address of one of these inside Fake::classes. std::map
// never moves its nodes, so the id stays valid while other methods are added.
struct FakeMethod {
    std::string cls, name, sig;
};

// State of the pretend VM for one test. The mutex guards only the thread bookkeeping used by
// vGetEnv, vAttach and vDetach; the object functions take no lock, so tests must not run them on
// several threads at once.
struct Fake {
    std::mutex m;
    // Live local references: make() adds, fDeleteLocalRef and fExceptionClear remove. Teardown
    // expects it to be empty.
    std::set<FakeObject*> locals;
    // Owns every object until the test ends. A reference used after its deletion therefore still
    // points at valid memory and is caught by its absence from locals instead of crashing.
    std::vector<std::unique_ptr<FakeObject>> all;
    std::map<std::string, std::map<std::string, FakeMethod>> classes;  // class -> "name sig" -> method
    std::vector<std::unique_ptr<FakeMethod>> methodIds;
    // The exception thrown and not yet cleared. It also counts as a live local until
    // fExceptionClear removes it.
    FakeObject* pending = nullptr;
    // Buffers lent out and not yet given back; each get adds one and each release takes one away.
    int utfStringsOut = 0, charsOut = 0;
    std::vector<std::vector<std::string>> calls;  // method name + each argument
    // Supplies the result of static object calls and is given the method name. While it is empty,
    // such a call returns null.
    std::function<jobject(JNIEnv*, const std::string&)> staticObjectResult;
    // Threads that came in through vAttach. mainThread is treated as known to the VM without being
    // listed here.
    std::set<std::thread::id> attached;
    int attaches = 0, detaches = 0;
    std::thread::id mainThread;

    // Creates an object and counts it as a live local reference, so each call needs one matching
    // removal or teardown fails.
    FakeObject* make(FakeObject::Kind kind, std::string name, std::u16string text = {}) {
        all.push_back(std::make_unique<FakeObject>(FakeObject{kind, std::move(name), std::move(text)}));
        locals.insert(all.back().get());
        return all.back().get();
    }
    // The key joins name and signature, as in "pay (II)V", so overloads stay apart.
    void addMethod(const std::string& cls, const std::string& name, const std::string& sig) {
        classes[cls][name + " " + sig] = FakeMethod{cls, name, sig};
    }
};

// JNI table entries are plain function pointers with no room for state, so they reach the running
// test's Fake through this pointer. It is null between tests.
Fake* g_fake = nullptr;

// A reference is just the object's address. JavaCall sees it only as an opaque handle, and these
// two casts are the way in and out.
FakeObject* obj(jobject o) { return reinterpret_cast<FakeObject*>(o); }
jobject ref(FakeObject* o) { return reinterpret_cast<jobject>(o); }

// Reads a NUL-terminated string made of one-, two- and three-byte groups, giving one UTF-16 unit
// per group: C3 A9 becomes (0x03 << 6) | 0x29 = 0xE9. There is no four-byte case, because modified
// UTF-8 writes a character outside the BMP as two three-byte surrogates. The input must be well
// formed, since continuation bytes are not checked.
std::u16string fromModifiedUtf8(const char* s) {
    std::u16string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        if (*p < 0x80) {
            out += static_cast<char16_t>(*p++);
        } else if ((*p & 0xE0) == 0xC0) {
            out += static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            out += static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        }
    }
    return out;
}

// What a JVM hands out: surrogates as three bytes each, NUL as C0 80.
std::string toModifiedUtf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        // Zero is kept out of this branch and falls into the next, which gives C0 80. The result
        // then holds no zero byte and can be handed out as a C string.
        if (c != 0 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Surrogates come through here one by one: D83D becomes ED A0 BD.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c != 0 && c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// As in JNI, throwing only marks an exception as pending and C++ carries on. Throwing again before
// it is cleared replaces the pointer but leaves the first object in locals, which teardown reports
// as a leak.
void throwNew(const std::string& what) { g_fake->pending = g_fake->make(FakeObject::Throwable, what); }

// Each successful lookup hands out a new local reference the caller must delete. java/lang/Object
// is known without being registered, because fGetMethodID serves its toString. An unknown name
// returns null and leaves an exception pending, which the caller has to clear.
jclass JNICALL fFindClass(JNIEnv*, const char* name) {
    if (std::string(name) == "java/lang/Object" || g_fake->classes.count(name))
        return static_cast<jclass>(ref(g_fake->make(FakeObject::Class, name)));
    throwNew(std::string("java.lang.NoClassDefFoundError: ") + name);
    return nullptr;
}
jboolean JNICALL fExceptionCheck(JNIEnv*) { return g_fake->pending ? JNI_TRUE : JNI_FALSE; }
// Returns a second reference with the same text and leaves the exception pending, so the caller
// must both delete this one and call ExceptionClear.
jthrowable JNICALL fExceptionOccurred(JNIEnv*) {
    if (!g_fake->pending) return nullptr;
    FakeObject* copy = g_fake->make(FakeObject::Throwable, g_fake->pending->name);
    return static_cast<jthrowable>(ref(copy));
}
void JNICALL fExceptionClear(JNIEnv*) {
    if (g_fake->pending) g_fake->locals.erase(g_fake->pending);
    g_fake->pending = nullptr;
}
// A failed lookup leaves NoSuchMethodError pending, so a caller that goes on without clearing it
// fails the teardown check.
jmethodID JNICALL fGetStaticMethodID(JNIEnv*, jclass cls, const char* name, const char* sig) {
    auto& methods = g_fake->classes[obj(cls)->name];
    auto it = methods.find(std::string(name) + " " + sig);
    if (it == methods.end()) {
        throwNew(std::string("java.lang.NoSuchMethodError: ") + name);
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(&it->second);
}
jmethodID JNICALL fGetMethodID(JNIEnv*, jclass cls, const char* name, const char*) {
    if (obj(cls)->name == "java/lang/Object" && std::string(name) == "toString")
        return reinterpret_cast<jmethodID>(&g_fake->classes);  // any stable address
    throwNew("java.lang.NoSuchMethodError");
    return nullptr;
}
jstring JNICALL fNewStringUTF(JNIEnv*, const char* utf) {
    return static_cast<jstring>(ref(g_fake->make(FakeObject::String, "", fromModifiedUtf8(utf))));
}
// Takes a counted run of units, so embedded zeros survive, which the NUL-terminated fNewStringUTF
// could not carry as plain bytes.
jstring JNICALL fNewString(JNIEnv*, const jchar* units, jsize n) {
    std::u16string text(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(n));
    return static_cast<jstring>(ref(g_fake->make(FakeObject::String, "", text)));
}
// Null is accepted, as in JNI. Otherwise the reference must still be in locals: a second delete
// erases nothing and fails the test.
void JNICALL fDeleteLocalRef(JNIEnv*, jobject o) {
    if (!o) return;
    EXPECT_EQ(g_fake->locals.erase(obj(o)), 1u) << "deleted a reference twice or a foreign one";
}
// Walks the parameter part of the signature beside the jvalue array to know which union member to
// read. For "share" with 2 and "x" it returns {"share", "2", "x"}.
std::vector<std::string> describeArgs(const FakeMethod& m, const jvalue* args) {
    std::vector<std::string> out{m.name};
    size_t k = 0;
    for (size_t i = 1; i < m.sig.size() && m.sig[i] != ')';) {
        if (m.sig[i] == 'I') {
            out.push_back(std::to_string(args[k++].i));
            ++i;
        } else {
            FakeObject* s = obj(args[k++].l);
            EXPECT_TRUE(g_fake->locals.count(s)) << "argument string not alive during the call";
            out.push_back(narrow(s->text));
            // In "(ILjava/lang/String;)V" the class type starts at 2 and its semicolon is at 19,
            // so i becomes 20, the closing bracket, and the loop ends.
            i = m.sig.find(';', i) + 1;
        }
    }
    return out;
}
void JNICALL fCallStaticVoidMethodA(JNIEnv*, jclass, jmethodID mid, const jvalue* args) {
    const FakeMethod& m = *reinterpret_cast<FakeMethod*>(mid);
    g_fake->calls.push_back(describeArgs(m, args));
    // The call is recorded before it throws, as a Java method that started running and then
    // failed.
    if (m.name == "fails") throwNew("java.lang.IllegalStateException: boom");
}
jobject JNICALL fCallStaticObjectMethodA(JNIEnv* env, jclass, jmethodID mid, const jvalue* args) {
    const FakeMethod& m = *reinterpret_cast<FakeMethod*>(mid);
    g_fake->calls.push_back(describeArgs(m, args));
    return g_fake->staticObjectResult ? g_fake->staticObjectResult(env, m.name) : nullptr;
}
// The C++ wrapper CallObjectMethod forwards to this va_list form. It always answers as toString
// would, and widening byte by byte is right only for ASCII names.
jobject JNICALL fCallObjectMethodV(JNIEnv*, jobject o, jmethodID, va_list) {
    std::string text = obj(o)->name;
    return ref(g_fake->make(FakeObject::String, "", std::u16string(text.begin(), text.end())));
}
// Hands out a heap copy with its terminator; fReleaseStringUTFChars frees it, so every get needs
// exactly one release.
const char* JNICALL fGetStringUTFChars(JNIEnv*, jstring s, jboolean*) {
    ++g_fake->utfStringsOut;
    std::string m = toModifiedUtf8(obj(s)->text);
    char* out = new char[m.size() + 1];
    std::memcpy(out, m.c_str(), m.size() + 1);
    return out;
}
void JNICALL fReleaseStringUTFChars(JNIEnv*, jstring, const char* chars) {
    --g_fake->utfStringsOut;
    delete[] chars;
}
jsize JNICALL fGetStringLength(JNIEnv*, jstring s) { return static_cast<jsize>(obj(s)->text.size()); }
// Lends the object's own units, so a release frees nothing and only the counter shows whether it
// happened.
const jchar* JNICALL fGetStringChars(JNIEnv*, jstring s, jboolean*) {
    ++g_fake->charsOut;
    return reinterpret_cast<const jchar*>(obj(s)->text.data());
}
void JNICALL fReleaseStringChars(JNIEnv*, jstring, const jchar*) { --g_fake->charsOut; }

// Entries not set here stay null, so a JNI function that JavaCall starts to use must be added or
// the call will crash.
JNINativeInterface_ makeTable() {
    JNINativeInterface_ t{};
    t.FindClass = fFindClass;
    t.ExceptionCheck = fExceptionCheck;
    t.ExceptionOccurred = fExceptionOccurred;
    t.ExceptionClear = fExceptionClear;
    t.GetStaticMethodID = fGetStaticMethodID;
    t.GetMethodID = fGetMethodID;
    t.NewStringUTF = fNewStringUTF;
    t.NewString = fNewString;
    t.DeleteLocalRef = fDeleteLocalRef;
    t.CallStaticVoidMethodA = fCallStaticVoidMethodA;
    t.CallStaticObjectMethodA = fCallStaticObjectMethodA;
    t.CallObjectMethodV = fCallObjectMethodV;
    t.GetStringUTFChars = fGetStringUTFChars;
    t.ReleaseStringUTFChars = fReleaseStringUTFChars;
    t.GetStringLength = fGetStringLength;
    t.GetStringChars = fGetStringChars;
    t.ReleaseStringChars = fReleaseStringChars;
    return t;
}

JNINativeInterface_ g_table = makeTable();
// In C++ a JNIEnv is a struct that holds a pointer to its function table, so pointing it at ours
// is enough to make it callable.
JNIEnv g_env{&g_table};

// The thread that ran SetUp counts as known already; any other gets JNI_EDETACHED until vAttach
// has recorded it. The lock is needed because worker threads come through here.
jint JNICALL vGetEnv(JavaVM*, void** penv, jint) {
    std::lock_guard<std::mutex> lock(g_fake->m);
    auto id = std::this_thread::get_id();
    if (id != g_fake->mainThread && !g_fake->attached.count(id)) {
        *penv = nullptr;
        return JNI_EDETACHED;
    }
    *penv = &g_env;
    return JNI_OK;
}
jint JNICALL vAttach(JavaVM*, void** penv, void*) {
    std::lock_guard<std::mutex> lock(g_fake->m);
    g_fake->attached.insert(std::this_thread::get_id());
    ++g_fake->attaches;
    *penv = &g_env;
    return JNI_OK;
}
jint JNICALL vDetach(JavaVM*) {
    std::lock_guard<std::mutex> lock(g_fake->m);
    g_fake->attached.erase(std::this_thread::get_id());
    ++g_fake->detaches;
    return JNI_OK;
}

JNIInvokeInterface_ makeVmTable() {
    JNIInvokeInterface_ t{};
    t.GetEnv = vGetEnv;
    t.AttachCurrentThread = vAttach;
    t.DetachCurrentThread = vDetach;
    return t;
}

JNIInvokeInterface_ g_vmTable = makeVmTable();
JavaVM g_vm{&g_vmTable};

class JavaJniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before onLoad, which is given a VM whose functions use g_fake.
        g_fake = &fake;
        fake.mainThread = std::this_thread::get_id();
        fake.addMethod(kBridge, "pay", "(II)V");
        fake.addMethod(kBridge, "share", "(ILjava/lang/String;)V");
        fake.addMethod(kBridge, "fails", "()V");
        fake.addMethod(kBridge, "getSDKMess", "(I)Ljava/lang/String;");
        fake.addMethod(kBridge, "echo", "(Ljava/lang/String;)Ljava/lang/String;");
        EXPECT_EQ(JavaCall::onLoad(reinterpret_cast<engine::JavaVmHandle*>(&g_vm)), JNI_VERSION_1_6);
        EXPECT_EQ(JavaCall::getVM(), reinterpret_cast<engine::JavaVmHandle*>(&g_vm));
        // Forgets references made during loading, so the teardown check covers the test body
        // alone.
        fake.locals.clear();
    }
    // The leak checks apply to every test in this fixture, so the bodies below need not repeat
    // them.
    void TearDown() override {
        EXPECT_TRUE(fake.locals.empty()) << fake.locals.size() << " local references left";
        EXPECT_EQ(fake.pending, nullptr);
        EXPECT_EQ(fake.utfStringsOut, 0);
        EXPECT_EQ(fake.charsOut, 0);
        // The VM is unset before g_fake goes null; a call through the tables after that would
        // dereference null.
        JavaCall::setVM(nullptr);
        g_fake = nullptr;
    }
    Fake fake;
};

// All three lookups leave an exception pending in the fake, so the test also passes only if
// JavaCall clears it; teardown checks that.
TEST_F(JavaJniTest, MissingClassOrMethodIsASilentNoOp) {
    engine::LogCapture capture;
    EXPECT_EQ(JavaCall::callStaticString("org/example/Missing", "getSDKMess", "(I)Ljava/lang/String;", {1}), "");
    JavaCall::callStaticVoid(kBridge, "absent", "(I)V", {1});
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "getSDKMess", "(ILjava/lang/String;)Ljava/lang/String;",
                                         {1, std::string("x")}),
              "");
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(capture.count(engine::LogLevel::Error), 0u);
}

TEST_F(JavaJniTest, ArgumentsReachJavaAndEveryReferenceIsReleased) {
    JavaCall::callStaticVoid(kBridge, "pay", "(II)V", {3, -1});
    JavaCall::callStaticVoid(kBridge, "share", "(ILjava/lang/String;)V", {2, std::string("h\xc3\xa9llo")});
    // Outside the BMP and NUL go through UTF-16, not modified UTF-8.
    JavaCall::callStaticVoid(kBridge, "share", "(ILjava/lang/String;)V",
                             {0, std::string("a\xf0\x9f\x98\x80") + std::string(1, '\0') + "b"});
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0], (std::vector<std::string>{"pay", "3", "-1"}));
    EXPECT_EQ(fake.calls[1], (std::vector<std::string>{"share", "2", "h\\u00e9llo"}));
    // U+1F600 becomes the pair D83D DE00, and the embedded NUL reaches Java as a real zero unit
    // instead of ending the string.
    EXPECT_EQ(fake.calls[2], (std::vector<std::string>{"share", "0", "a\\ud83d\\ude00\\u0000b"}));
}

TEST_F(JavaJniTest, ReturnedStringsBecomeUtf8) {
    struct Case {
        std::u16string java;
        std::string utf8;
    };
    // The "a\0b" case gives its length of 3 explicitly, because building it from the bare literal
    // would stop at the NUL.
    const Case cases[] = {
        {u"1700000000", "1700000000"},
        {u"h\u00e9llo \u4e16\u754c", "h\xc3\xa9llo \xe4\xb8\x96\xe7\x95\x8c"},
        {u"emoji \U0001F600!", "emoji \xf0\x9f\x98\x80!"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"", ""},
    };
    for (const Case& c : cases) {
        // The string is made during the call, so its reference belongs to JavaCall, which must
        // delete it after converting the text.
        fake.staticObjectResult = [&c](JNIEnv*, const std::string&) {
            return ref(g_fake->make(FakeObject::String, "", c.java));
        };
        EXPECT_EQ(JavaCall::callStaticString(kBridge, "getSDKMess", "(I)Ljava/lang/String;", {1}), c.utf8);
    }
    fake.staticObjectResult = nullptr;  // Java returned null
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "echo", "(Ljava/lang/String;)Ljava/lang/String;",
                                         {std::string("x")}),
              "");
}

TEST_F(JavaJniTest, AnExceptionFromTheMethodIsLoggedAndCleared) {
    engine::LogCapture capture;
    JavaCall::callStaticVoid(kBridge, "fails", "()V", {});
    EXPECT_TRUE(capture.contains(engine::LogLevel::Error, "boom"));
    fake.staticObjectResult = [](JNIEnv*, const std::string&) {
        throwNew("java.lang.RuntimeException: no answer");
        // Java returns nothing useful when it throws, so JavaCall has to look at the pending
        // exception to tell this from a plain null result.
        return static_cast<jobject>(nullptr);
    };
    EXPECT_EQ(JavaCall::callStaticString(kBridge, "getSDKMess", "(I)Ljava/lang/String;", {1}), "");
    EXPECT_TRUE(capture.contains("no answer"));
}

TEST_F(JavaJniTest, AWorkerThreadIsAttachedOnceAndDetachedAtExit) {
    // Two calls on one thread must attach only once; the second finds the thread already known.
    std::thread worker([] {
        EXPECT_EQ(JavaCall::getEnv(), reinterpret_cast<engine::JniEnvHandle*>(&g_env));
        EXPECT_EQ(JavaCall::getEnv(), reinterpret_cast<engine::JniEnvHandle*>(&g_env));
    });
    // The detach happens as the thread ends, so the counts can be read only after the join.
    worker.join();
    EXPECT_EQ(fake.attaches, 1);
    EXPECT_EQ(fake.detaches, 1);
    // A thread the VM already knows is never detached by us.
    EXPECT_EQ(JavaCall::getEnv(), reinterpret_cast<engine::JniEnvHandle*>(&g_env));
    EXPECT_EQ(fake.detaches, 1);
}

}  // namespace
