#pragma once

#include <jni.h>

#include <exception>
#include <new>
#include <string>

// Texts and errors at the JNI edge of the Java client libraries. Strings cross
// as UTF-16 both ways (GetStringRegion, NewString), never as the JNI's
// modified UTF-8, so characters beyond the basic plane arrive intact.
namespace jnikit {

// The string's UTF-16 units; empty for null. Throws std::runtime_error when
// the string cannot be read (the pending Java exception is the one the
// caller sees).
std::u16string JavaStringUnits(JNIEnv* env, jstring text);

// UTF-8 to UTF-16 with any NUL kept (the codec of utils ends a text at one);
// malformed sequences become U+FFFD.
std::u16string Utf8ToUnits(const std::string& text);

// A new Java string of the units; throws std::runtime_error when the JVM
// cannot make it.
jstring NewJavaString(JNIEnv* env, const std::u16string& units);

// Raises java.lang.RuntimeException with the UTF-8 message unless an
// exception is pending already.
void ThrowRuntimeException(JNIEnv* env, const std::string& message);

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

}  // namespace jnikit
