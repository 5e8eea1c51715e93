// The natives of net.morvex.kbt.KbtInterface. Strings cross as UTF-16 both
// ways (GetStringRegion, NewString), never as the JNI's modified UTF-8, so
// characters beyond the basic plane arrive intact. A failure raises
// java.lang.RuntimeException with its text and the native answers null.

#include <jni.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "java/kbtlink/KbtFiles.h"
#include "java/kbtlink/KbtHandOver.h"
#include "java/kbtlink/KbtHost.h"
#include "java/kbtlink/KbtXml.h"
#include "utils/StringUtils.h"

namespace {

std::string JStringToUtf8(JNIEnv* env, jstring text, const char* what)
{
    if (!text)
        throw std::runtime_error(std::string(what) + " is null");
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    static_assert(sizeof(jchar) == sizeof(char16_t));
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    // The pending Java exception is the one the caller sees.
    if (env->ExceptionCheck())
        throw std::runtime_error(std::string(what) + " cannot be read");
    return utils::CStringToUtf8(units);
}

// UTF-8 to UTF-16 piece by piece: the codec ends a text at a NUL, which a
// file may hold.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string units;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nul = text.find('\0', start);
        units += utils::Utf8ToCString(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos)
            return units;
        units += u'\0';
        start = nul + 1;
    }
}

jstring ToJavaString(JNIEnv* env, const std::string& text)
{
    if (!utils::IsValidUtf8(text))
        throw std::runtime_error("the answer holds text that is not UTF-8");
    const std::u16string units = Utf8ToUtf16(text);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

void ThrowRuntimeException(JNIEnv* env, const std::string& message)
{
    if (env->ExceptionCheck())
        return;
    jclass type = env->FindClass("java/lang/RuntimeException");
    if (!type)
        return;
    const jmethodID constructor = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    const std::u16string units = Utf8ToUtf16(utils::IsValidUtf8(message) ? message : std::string("error"));
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (constructor && text) {
        if (auto exception = static_cast<jthrowable>(env->NewObject(type, constructor, text)))
            env->Throw(exception);
    }
    env->DeleteLocalRef(type);
}

// Runs the body; any failure becomes a Java exception and the fallback result.
template <class Result, class Body>
Result Guard(JNIEnv* env, Result fallback, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        ThrowRuntimeException(env, "out of memory");
    } catch (const std::exception& error) {
        ThrowRuntimeException(env, error.what());
    } catch (...) {
        ThrowRuntimeException(env, "unknown error");
    }
    return fallback;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*)
{
    kbtlink::InstallHost();
    return JNI_VERSION_1_8;
}

JNIEXPORT jboolean JNICALL Java_net_morvex_kbt_KbtInterface_solveFile(JNIEnv* env, jobject, jstring path)
{
    return Guard(env, JNI_FALSE, [&] {
        kbtlink::SolveFile(JStringToUtf8(env, path, "path"));
        return JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_net_morvex_kbt_KbtInterface_openFile(JNIEnv* env, jobject, jstring path)
{
    Guard(env, 0, [&] {
        kbtlink::OpenFile(JStringToUtf8(env, path, "path"));
        return 0;
    });
}

JNIEXPORT void JNICALL Java_net_morvex_kbt_KbtInterface_reloadFile(JNIEnv* env, jobject, jstring path)
{
    Guard(env, 0, [&] {
        kbtlink::ReloadFile(JStringToUtf8(env, path, "path"));
        return 0;
    });
}

JNIEXPORT jstring JNICALL Java_net_morvex_kbt_KbtInterface_getDataWithoutDocumentation(JNIEnv* env, jobject,
                                                                                       jstring path)
{
    return Guard(env, jstring(nullptr), [&] {
        return ToJavaString(env, kbtlink::GetDataWithoutDocumentation(JStringToUtf8(env, path, "path")));
    });
}

JNIEXPORT jstring JNICALL Java_net_morvex_kbt_KbtInterface_getDataWithEmbeddedSubmodels(JNIEnv* env, jobject,
                                                                                        jstring path)
{
    return Guard(env, jstring(nullptr), [&] {
        return ToJavaString(env, kbtlink::GetDataWithEmbeddedSubmodels(JStringToUtf8(env, path, "path")));
    });
}

JNIEXPORT void JNICALL Java_net_morvex_kbt_KbtInterface_changeTitle(JNIEnv* env, jobject, jstring path,
                                                                    jstring title)
{
    Guard(env, 0, [&] {
        const std::string file = JStringToUtf8(env, path, "path");
        kbtlink::ChangeTitle(file, JStringToUtf8(env, title, "title"));
        return 0;
    });
}

JNIEXPORT jstring JNICALL Java_net_morvex_kbt_KbtInterface_buildProblemInfo0(JNIEnv* env, jobject, jstring path)
{
    return Guard(env, jstring(nullptr),
                 [&] { return ToJavaString(env, kbtlink::BuildProblemInfo(JStringToUtf8(env, path, "path"))); });
}

JNIEXPORT jstring JNICALL Java_net_morvex_kbt_KbtInterface_buildSubmodelInfo0(JNIEnv* env, jobject, jstring path,
                                                                              jstring name)
{
    return Guard(env, jstring(nullptr), [&] {
        const std::string file = JStringToUtf8(env, path, "path");
        return ToJavaString(env, kbtlink::BuildSubmodelInfo(file, JStringToUtf8(env, name, "name")));
    });
}

JNIEXPORT jstring JNICALL Java_net_morvex_kbt_KbtInterface_getUsedSubmodels(JNIEnv* env, jobject, jstring path)
{
    return Guard(env, jstring(nullptr),
                 [&] { return ToJavaString(env, kbtlink::GetUsedSubmodels(JStringToUtf8(env, path, "path"))); });
}

}  // extern "C"
