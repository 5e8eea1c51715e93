// The natives of net.morvex.kbt.KbtInterface. Strings cross as UTF-16 (see
// jnikit). A failure raises java.lang.RuntimeException with its text and the
// native answers null.

#include <jni.h>

#include <stdexcept>
#include <string>

#include "java/jnikit/JniText.h"
#include "java/kbtlink/KbtFiles.h"
#include "java/kbtlink/KbtHandOver.h"
#include "java/kbtlink/KbtHost.h"
#include "java/kbtlink/KbtXml.h"
#include "utils/StringUtils.h"

namespace {

// The what argument names the parameter in the error, so a null path reads "path is null". The
// null test comes first because the string's units are fetched right after it.
std::string JStringToUtf8(JNIEnv* env, jstring text, const char* what)
{
    if (!text)
        throw std::runtime_error(std::string(what) + " is null");
    const std::u16string units = jnikit::JavaStringUnits(env, text);
    // The file system ends a name at a NUL: "a.mod\0.prb" would open a.mod
    // and be written as a problem.
    if (units.find(u'\0') != std::u16string::npos)
        throw std::runtime_error(std::string(what) + " holds a NUL character");
    return utils::CStringToUtf8(units);
}

// The text is checked before it is converted, so bytes that are not UTF-8, say from a model file
// in another encoding, end in this error and never reach the conversion.
jstring ToJavaString(JNIEnv* env, const std::string& text)
{
    if (!utils::IsValidUtf8(text))
        throw std::runtime_error("the answer holds text that is not UTF-8");
    return jnikit::NewJavaString(env, jnikit::Utf8ToUnits(text));
}

using jnikit::Guard;

}  // namespace

extern "C" {

// The virtual machine calls this when it loads the library, before any native below can run, so
// the parser host is in place for the first parse. The returned version is the JNI level the
// library asks for.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*)
{
    kbtlink::InstallHost();
    return JNI_VERSION_1_8;
}

// The answer is JNI_FALSE whether the call succeeds or fails, so a Java caller learns of a failure
// only from the exception.
JNIEXPORT jboolean JNICALL Java_net_morvex_kbt_KbtInterface_solveFile(JNIEnv* env, jobject, jstring path)
{
    return Guard(env, JNI_FALSE, [&] {
        kbtlink::SolveFile(JStringToUtf8(env, path, "path"));
        return JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_net_morvex_kbt_KbtInterface_openFile(JNIEnv* env, jobject, jstring path)
{
    // Guard works with a value even where the native has none: the 0 here and the 0 the lambda
    // returns only give it a type and are dropped.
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
    // The typed null makes Guard's fallback the same type as the lambda's result. Converting the
    // path, building the text and making the Java string all happen inside the lambda, so an
    // exception from any of them reaches Guard.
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
        // The path is converted in a statement of its own because C++ leaves the order of
        // arguments open; with both strings null the error is then reliably "path is null". Both
        // conversions come before the call, so a bad title stops it before the file is touched.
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
        // Converted ahead of the name for the same fixed order of errors as in changeTitle.
        const std::string file = JStringToUtf8(env, path, "path");
        return ToJavaString(env, kbtlink::BuildSubmodelInfo(file, JStringToUtf8(env, name, "name")));
    });
}

// Model folders are read from the settings during the call, so a changed folder list takes effect
// without loading the library again.
JNIEXPORT jstring JNICALL Java_net_morvex_kbt_KbtInterface_getUsedSubmodels(JNIEnv* env, jobject, jstring path)
{
    return Guard(env, jstring(nullptr),
                 [&] { return ToJavaString(env, kbtlink::GetUsedSubmodels(JStringToUtf8(env, path, "path"))); });
}

}  // extern "C"
