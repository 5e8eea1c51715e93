/*
 * Moves texts between Java strings, UTF-16 units and UTF-8, and turns C++ failures into Java
 * exceptions. Failures on the way in or out are thrown as C++ exceptions; a guard around the
 * native's body catches them and calls ThrowRuntimeException, which leaves an already pending Java
 * exception in place.
 */
#include "java/jnikit/JniText.h"

#include <stdexcept>

#include "utils/StringUtils.h"

namespace jnikit {

static_assert(sizeof(jchar) == sizeof(char16_t));

std::u16string JavaStringUnits(JNIEnv* env, jstring text)
{
    if (!text)
        return {};
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    // A failed region copy leaves its Java exception pending; throwing here stops the native
    // before it makes further JNI calls.
    if (env->ExceptionCheck())
        throw std::runtime_error("a text argument cannot be read");
    return units;
}

std::u16string Utf8ToUnits(const std::string& text)
{
    std::u16string units;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nul = text.find('\0', start);
        // The codec stops at a NUL, so each stretch between NULs is converted alone and the NUL
        // put back: "a\0b" becomes "a", a zero unit, then "b". A text ending in NUL adds one last
        // empty stretch.
        units += utils::Utf8ToCString(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos)
            return units;
        units += u'\0';
        start = nul + 1;
    }
}

jstring NewJavaString(JNIEnv* env, const std::u16string& units)
{
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!text)
        throw std::bad_alloc();
    return text;
}

void ThrowRuntimeException(JNIEnv* env, const std::string& message)
{
    // FindClass and the calls after it must not run while an exception is pending.
    if (env->ExceptionCheck())
        return;
    jclass type = env->FindClass("java/lang/RuntimeException");
    if (!type)
        return;
    const jmethodID constructor = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    const std::u16string units = Utf8ToUnits(utils::IsValidUtf8(message) ? message : std::string("error"));
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (constructor && text) {
        if (auto exception = static_cast<jthrowable>(env->NewObject(type, constructor, text)))
            env->Throw(exception);
    }
    env->DeleteLocalRef(type);
}

}  // namespace jnikit
