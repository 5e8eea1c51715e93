// The natives of org.prenta.deskhook.WindowsRegistry and
// org.prenta.deskhook.Deskhook. Strings cross as UTF-16 (see jnikit); a null
// string reads as empty text. A failure raises java.lang.RuntimeException
// with its text and the native answers null or 0.

#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "java/deskhook/DeskhookRegistry.h"
#include "java/deskhook/TrayHost.h"
#include "java/deskhook/TrayIcons.h"
#include "java/jnikit/JniText.h"
#include "utils/StringUtils.h"

namespace {

// As jnikit's guard, with the whole message of a registry failure.
template <class Result, class Body>
Result Guard(JNIEnv* env, Result fallback, Body body)
{
    // The inner catch has to sit inside the body: it takes the registry failure before jnikit's
    // guard sees it and passes on message(), which keeps text behind a NUL. The fallback is
    // returned with the Java exception pending, so Java code sees the exception and not the value.
    return jnikit::Guard(env, fallback, [&] {
        try {
            return body();
        } catch (const deskhook::wruntime_error& error) {
            jnikit::ThrowRuntimeException(env, error.message());
            return fallback;
        }
    });
}

std::string ToUtf8(JNIEnv* env, jstring text)
{
    return utils::CStringToUtf8(jnikit::JavaStringUnits(env, text));
}

// Cuts before converting, because the room counts UTF-16 units and UTF-8 may need several bytes
// for one unit.
std::string ToUtf8(JNIEnv* env, jstring text, std::size_t room)
{
    return utils::CStringToUtf8(deskhook::CutText(jnikit::JavaStringUnits(env, text), room));
}

jstring ToJavaString(JNIEnv* env, const std::string& text)
{
    return jnikit::NewJavaString(env, utils::Utf8ToCString(text));
}

// Java has no unsigned int, so the root 0x80000001 arrives as -2147483647. The cast restores the
// bits that the registry code compares.
std::uint32_t Root(jint root)
{
    return static_cast<std::uint32_t>(root);
}

// The tray is fetched before body runs, so without one the call raises "failed to create window:
// ..." and no argument is converted. Otherwise the backend's answer goes to Java unchanged.
template <class Body>
jint TrayCall(JNIEnv* env, Body body)
{
    return Guard(env, jint(0), [&] { return static_cast<jint>(body(deskhook::GetTrayBackend())); });
}

// An index without an icon is no error here: the request goes on with that index and a null
// picture.
deskhook::TrayIconRef Icon(jint index)
{
    return {index, deskhook::FindIcon(index)};
}

// At most the first length bytes of the array.
std::vector<std::uint8_t> Bytes(JNIEnv* env, jbyteArray array, std::size_t length)
{
    // The smaller of both lengths keeps the copy inside the Java array and limits the memory used
    // for an oversized one. The array must not be null.
    const std::size_t size = std::min(length, static_cast<std::size_t>(env->GetArrayLength(array)));
    std::vector<std::uint8_t> bytes(size);
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(size), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

}  // namespace

extern "C" {

// The part after the double underscore is JNI's encoding of the parameter types, needed because
// the Java method is overloaded. It must match the Java declaration, or the method is not found.
JNIEXPORT jstring JNICALL
Java_org_prenta_deskhook_WindowsRegistry_getRegString__ILjava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jclass, jint root, jstring key, jstring value)
{
    return Guard(env, jstring(nullptr), [&] {
        const std::string path = ToUtf8(env, key);
        const std::string name = ToUtf8(env, value);
        return ToJavaString(env, deskhook::QueryRegistryString(Root(root), path, name));
    });
}

JNIEXPORT jstring JNICALL
Java_org_prenta_deskhook_WindowsRegistry_getRegString__ILjava_lang_String_2Ljava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jclass, jint root, jstring key, jstring value, jstring defaultValue)
{
    return Guard(env, jstring(nullptr), [&] {
        const std::string path = ToUtf8(env, key);
        const std::string name = ToUtf8(env, value);
        // Converted before the query, whether it is needed or not. A null default is therefore
        // handed on as empty text.
        const std::string fallback = ToUtf8(env, defaultValue);
        return ToJavaString(env, deskhook::QueryRegistryStringOr(Root(root), path, name, fallback));
    });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_WindowsRegistry_getRegInt__ILjava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jclass, jint root, jstring key, jstring value)
{
    return Guard(env, jint(0), [&] {
        const std::string path = ToUtf8(env, key);
        // Numbers above 0x7FFFFFFF turn negative in Java: 0xFFFFFFFF arrives as -1.
        return static_cast<jint>(deskhook::QueryRegistryDword(Root(root), path, ToUtf8(env, value)));
    });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_WindowsRegistry_getRegInt__ILjava_lang_String_2Ljava_lang_String_2I(
    JNIEnv* env, jclass, jint root, jstring key, jstring value, jint defaultValue)
{
    // The default doubles as the guard's fallback. A failed registry read gives it without an
    // exception, as the query itself handles that.
    return Guard(env, defaultValue, [&] {
        const std::string path = ToUtf8(env, key);
        // The default travels as unsigned and back with the same bits, so -1 returns as -1.
        return static_cast<jint>(deskhook::QueryRegistryDwordOr(Root(root), path, ToUtf8(env, value),
                                                                static_cast<std::uint32_t>(defaultValue)));
    });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_Deskhook_createTrayIconImpl(JNIEnv* env, jclass, jint id,
                                                                           jstring tooltip, jint icon)
{
    return TrayCall(env, [&](deskhook::TrayBackend& tray) {
        return tray.Add(id, Icon(icon), ToUtf8(env, tooltip, deskhook::TooltipRoom));
    });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_Deskhook_setTrayIcon(JNIEnv* env, jclass, jint id, jint icon)
{
    return TrayCall(env, [&](deskhook::TrayBackend& tray) { return tray.SetIcon(id, Icon(icon)); });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_Deskhook_setTrayTooltipImpl(JNIEnv* env, jclass, jint id,
                                                                           jstring tooltip)
{
    return TrayCall(env, [&](deskhook::TrayBackend& tray) {
        return tray.SetTooltip(id, ToUtf8(env, tooltip, deskhook::TooltipRoom));
    });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_Deskhook_setBaloonTextImpl(JNIEnv* env, jclass, jint id,
                                                                          jstring title, jstring text)
{
    return TrayCall(env, [&](deskhook::TrayBackend& tray) {
        // Title and text have separate rooms, 63 and 255 units, so a long title takes nothing from
        // the text.
        const std::string heading = ToUtf8(env, title, deskhook::BalloonTitleRoom);
        return tray.ShowBalloon(id, heading, ToUtf8(env, text, deskhook::BalloonTextRoom));
    });
}

JNIEXPORT jint JNICALL Java_org_prenta_deskhook_Deskhook_hideTrayIcon(JNIEnv* env, jclass, jint id)
{
    return TrayCall(env, [&](deskhook::TrayBackend& tray) { return tray.Delete(id); });
}

// Gives the index that the tray calls take as icon, or 0 when the picture is refused. Indexes
// start at 1, so 0 never names an icon. Bad sides or short arrays raise no exception.
JNIEXPORT jint JNICALL Java_org_prenta_deskhook_Deskhook_createIcon(JNIEnv* env, jclass, jint width, jint height,
                                                                   jbyteArray mask, jbyteArray colour)
{
    return Guard(env, jint(0), [&] {
        // Has to precede the size calculations and copies below: a negative side would become a
        // huge size_t, and Bytes needs a real array.
        if (!mask || !colour || width < 1 || width > deskhook::MaxIconSide || height < 1 ||
            height > deskhook::MaxIconSide)
            return jint(0);
        const std::size_t w = static_cast<std::size_t>(width);
        const std::size_t h = static_cast<std::size_t>(height);
        // A 16 x 16 icon takes 32 mask bytes and 1024 colour bytes. An array that is too short
        // gives a shorter vector, which ConvertIcon then refuses by its length.
        const std::vector<std::uint8_t> maskBytes = Bytes(env, mask, (w + 15) / 16 * 2 * h);
        const std::vector<std::uint8_t> colourBytes = Bytes(env, colour, w * h * 4);
        auto image = deskhook::ConvertIcon(width, height, maskBytes.data(), maskBytes.size(), colourBytes.data(),
                                           colourBytes.size());
        return image ? static_cast<jint>(deskhook::AddIcon(std::move(*image))) : jint(0);
    });
}

}  // extern "C"
