/*
 * Reads, parses and rewrites model files for the Java client. Each operation starts from
 * ReadFileText, which bounds the size and checks the encoding, and those that need structure parse
 * that same text. The positions in the parse result are offsets into it, so the text must stay
 * unchanged until they are used. Embedding therefore comes before the removal of documentation,
 * and a new title is spliced into the very text that was parsed. Results held by SystemHandle are
 * released even when a step throws.
 */
#include "java/kbtlink/KbtFiles.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"
#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

namespace kbtlink {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

[[noreturn]] void ThrowTooLarge(const std::string& path)
{
    throw std::runtime_error(path + " is larger than 64 MiB");
}

// A pipe would hold the Java caller for ever and a device never ends: only
// regular files are read.
utils::FileCheck ReadBytes(const std::string& path, std::string& text)
{
    return utils::ReadRegularFile(path, MaxTextSize, text);
}

// A problem file is parsed as a problem, any other as a system named after it.
bool IsProblemPath(const std::string& path)
{
    return utils::EndsWith(path, std::string(".") + utils::FileExtensions::Problem, false);
}

}  // namespace

SystemHandle::~SystemHandle()
{
    if (m_system)
        m_system->Release();
}

bool TryReadFileText(const std::string& path, std::string& text)
{
    return static_cast<bool>(ReadBytes(path, text));
}

void CheckUtf8(const std::string& text, const std::string& path)
{
    std::size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // Only '\n' advances the count, so a CR LF pair is one line.
            line += byte == '\n' ? 1 : 0;
            ++i;
            continue;
        }
        const int length = utils::Utf8SequenceLength(text, i);
        // A length of 0 marks a malformed sequence; it must also end the loop, since i would no
        // longer advance.
        if (length == 0)
            throw std::runtime_error(path + " is not UTF-8 text (line " + std::to_string(line) + ")");
        i += static_cast<std::size_t>(length);
    }
}

std::string ReadFileText(const std::string& path)
{
    std::string text;
    const utils::FileCheck read = ReadBytes(path, text);
    // Tested before the general failure, because a file over the limit has its own message without
    // a system reason.
    if (read.refusal == utils::FileRefusal::TooLarge)
        ThrowTooLarge(path);
    if (!read)
        throw std::runtime_error("failed to open " + path + "\n" + read.reason);
    CheckUtf8(text, path);
    return text;
}

CSystemInfo* ParseFileText(const std::string& path, const std::string& text)
{
    CMemoryInputDevice device(text, path.c_str(), 0);
    if (IsProblemPath(path)) {
        CMorvexParser parser(&device);
        CProblemInfo* problem = parser.ParseProblem();
        CSystemInfo* system = problem->system;
        // The caller's reference is taken before the problem is deleted, so the system outlives
        // the problem that held it.
        system->AddRef();
        problem->SafeDelete();
        return system;
    }
    // The base name serves both as the system's name and as its entry in the chain of submodels
    // being parsed.
    const std::string name = utils::GetBaseName(path);
    // A submodel file that uses itself, directly or through others, ends there.
    CSubmodelChain chain(name);
    CMorvexParser parser(&device);
    return HandOverParseResult(parser.ParseSystem(name.c_str()));
}

// The text must be the one the system was parsed from. Each submodel's file is read again and
// completed with its own submodels first, so the blocks arrive nested. All blocks are collected
// before the single insertion, which keeps the body offset valid.
void EmbedSubmodels(std::string& text, CSystemInfo& system)
{
    std::string definitions;
    for (CSystemInfo* submodel : system.externalSubmodels) {
        if (!submodel)
            continue;
        std::string inner = ReadFileText(submodel->GetPath());
        // As deep as the parse nested them, at most the front end's 256 levels.
        EmbedSubmodels(inner, *submodel);
        // The 10 covers what is added around each submodel: 8 characters for "DEFMAC" with its
        // line break and 2 for a closing break. Checking before appending keeps the result within
        // the limit.
        if (text.size() + definitions.size() + inner.size() + 10 > MaxTextSize)
            ThrowTooLarge(system.GetPath() + " with its submodels");
        definitions += "DEFMAC\r\n";
        definitions += inner;
        // Without a closing break the next DEFMAC, or the system section itself, would continue
        // the submodel's last line.
        if (!IsLineBreak(definitions.back()))
            definitions += "\r\n";
    }
    if (definitions.empty())
        return;
    const int at = system.bodyPosition.from;
    if (at < 0 || static_cast<std::size_t>(at) > text.size())
        throw std::runtime_error(system.GetPath() + " has no system section to take its submodels");
    text.insert(static_cast<std::size_t>(at), definitions);
}

std::string RemoveDocumentation(const std::string& text)
{
    // One pass: the text built so far decides whether a marker starts its line.
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t marker = text.find(":::", i);
        if (marker == std::string::npos) {
            result.append(text, i, std::string::npos);
            break;
        }
        result.append(text, i, marker - i);
        // The comment runs up to its line break, which normally stays: "a ::: x\r\nb" becomes "a
        // \r\nb". At the end of the text there may be no break at all.
        std::size_t end = marker;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        // When nothing but the comment stood on the line, its break goes too, so ":::x\r\nb"
        // becomes "b" and no blank line is left. Several such lines in a row all qualify, as the
        // result still ends in the earlier break.
        if ((result.empty() || IsLineBreak(result.back())) && end < text.size()) {
            // Two different break characters are one line end; two equal ones, such as "\n\n", are
            // two, and the second belongs to the next line.
            const bool pair = end + 1 < text.size() && IsLineBreak(text[end + 1]) && text[end + 1] != text[end];
            end += pair ? 2 : 1;
        }
        i = end;
    }
    std::size_t length = result.size();
    // Stops at length 1, so a text of white space alone keeps its first character and an empty one
    // stays empty.
    while (length > 1 && std::isspace(static_cast<unsigned char>(result[length - 1])))
        --length;
    result.resize(length);
    return result;
}

std::string GetDataWithoutDocumentation(const std::string& path)
{
    return RemoveDocumentation(ReadFileText(path));
}

std::string GetDataWithEmbeddedSubmodels(const std::string& path)
{
    std::string text = ReadFileText(path);
    {
        SystemHandle system(ParseFileText(path, text));
        EmbedSubmodels(text, *system);
    }
    return RemoveDocumentation(text);
}

void ChangeTitle(const std::string& path, const std::string& title)
{
    // A second line would land in the model text as a statement.
    if (title.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("the title holds a line break");
    const std::string text = ReadFileText(path);
    SystemHandle system(ParseFileText(path, text));
    // A half-open range of offsets: the new line replaces everything from "from" up to but not
    // including "to", so a line break at "to" survives.
    const TextPosition& line = system->documentation;
    if (line.from < 0 || line.to < line.from || static_cast<std::size_t>(line.to) > text.size())
        throw std::runtime_error(path + " has no title line");
    const std::string titleLine = (IsProblemPath(path) ? "*: " : ":: ") + title;
    WriteTextFile(path, text.substr(0, static_cast<std::size_t>(line.from)) + titleLine +
                            text.substr(static_cast<std::size_t>(line.to)));
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    // A link is written through, so the file it names keeps its place.
    std::error_code error;
    // Renaming onto a link would replace the link itself, so the file behind it is the target. If
    // the path cannot be resolved, it is kept as given and the stat below reports the reason.
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        target = path;
    // The temporary file goes into the target's own folder, because a rename works only within one
    // file system.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    struct stat status {};
    // A missing file fails here, so this function never creates one; the status also supplies the
    // mode for the replacement.
    if (::stat(target.c_str(), &status) != 0)
        throw std::runtime_error("failed to open " + path + "\n" + utils::GetSystemErrorText(errno));
    if (const int code = utils::WriteFileAtomically(target.string(), text, folder + "/.kbtlink-XXXXXX", 0,
                                                    status.st_mode & 07777))
        throw std::runtime_error("failed to open " + path + "\n" + utils::GetSystemErrorText(code));
}

}  // namespace kbtlink
