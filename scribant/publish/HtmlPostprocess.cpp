/*
 * Rewrites one HTML page held in memory as a chain of text sweeps and offers wrappers that apply
 * the same edits to files on disk. Most sweeps copy the page piece by piece into a second string
 * and swap it in at the end, so replaced text is not scanned again within that sweep.
 * PostProcessHtml fixes the order of the sweeps, and several depend on what ran before them.
 * Marker texts are looked up in a PostprocessTable, whose entries are numbered in the order its
 * lines were added. The process-wide table must be filled by EnsurePostprocessTable before
 * ProcessPostprocessTable is used.
 */
#include "scribant/publish/HtmlPostprocess.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace scribant {

namespace {

// Being the largest size_t, it sorts behind every real position, so the comparisons and std::min
// calls below treat "not found" as "after everything else".
constexpr std::size_t npos = std::string::npos;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 have where char is signed.
char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Without matchCase, the first character is compared before the rest of the needle. An empty
// needle is then not found, whereas text.find reports it at from.
std::size_t Find(const std::string& text, const std::string& needle, std::size_t from, bool matchCase)
{
    if (matchCase)
        return text.find(needle, from);
    if (needle.empty() || needle.size() > text.size())
        return npos;
    const char first = Upper(needle[0]);
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (Upper(text[i]) != first)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && Upper(text[i + k]) == Upper(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return npos;
}

// Every occurrence from the start, never searching inside a replacement.
void ReplaceEvery(std::string& text, const std::string& pattern, const std::string& replacement, bool matchCase)
{
    // With matchCase the pattern must not be empty: an empty match leaves pos where it is and the
    // loop would not end.
    std::size_t h = Find(text, pattern, 0, matchCase);
    if (h == npos)
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (h != npos) {
        out.append(text, pos, h - pos);
        out += replacement;
        pos = h + pattern.size();
        h = Find(text, pattern, pos, matchCase);
    }
    out.append(text, pos, npos);
    text.swap(out);
}

// Works on a copy of the heading, so breaks elsewhere in the page stay. The closing tag is
// searched from the opening one, and a page lacking either is unchanged.
void RemoveBreaksInFirstHeading(std::string& page)
{
    const std::size_t open = Find(page, "<H1>", 0, false);
    if (open == npos)
        return;
    const std::size_t close = Find(page, "</H1>", open, false);
    if (close == npos)
        return;
    std::string heading = page.substr(open, close - open);
    ReplaceEvery(heading, "<BR>", "", false);
    page.replace(open, close - open, heading);
}

void ReplaceStyleSheet(std::string& page, const std::string& stylesheet)
{
    const std::size_t p = page.find("<LINK REL=\"STYLESHEET\" HREF=\"");
    if (p == npos)
        return;
    // Everything up to the line feed is replaced, including a carriage return before it and other
    // tags on the same line. An empty stylesheet thus removes the link but keeps the line feed.
    std::size_t e = page.find('\n', p);
    if (e == npos)
        e = page.size();
    page.replace(p, e - p, stylesheet.empty() ? std::string() : "<link rel=\"stylesheet\" href=\"" + stylesheet + "\">");
}

void RemoveAltTexts(std::string& page)
{
    static const std::string alt = "ALT=\"";
    std::string out;
    out.reserve(page.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t a = page.find(alt, pos);
        if (a == npos)
            break;
        const std::size_t q = page.find('"', a + alt.size());
        if (q == npos)
            break;  // no later ALT has a closing quote either
        out.append(page, pos, a - pos);
        pos = q + 1;
    }
    out.append(page, pos, npos);
    page.swap(out);
}

void RemoveMathComments(std::string& page)
{
    static const std::string open = "<!-- MATH: ";
    std::string out;
    out.reserve(page.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t c = page.find(open, pos);
        if (c == npos)
            break;
        const std::size_t e = page.find("-->", c + open.size());
        if (e == npos)
            break;  // no later comment is closed either
        out.append(page, pos, c - pos);
        // One line break before the comment goes with it. A CR LF pair counts as one break because
        // its two characters differ; of two line feeds in a row only the last is dropped.
        if (!out.empty() && (out.back() == '\r' || out.back() == '\n')) {
            const char last = out.back();
            out.pop_back();
            if (!out.empty() && (out.back() == '\r' || out.back() == '\n') && out.back() != last)
                out.pop_back();
        }
        pos = e + 3;
        while (pos < page.size() && std::isspace(static_cast<unsigned char>(page[pos])))
            ++pos;
    }
    out.append(page, pos, npos);
    page.swap(out);
}

// Digits are excluded on purpose: the first character after a marker's prefix decides whether
// ReplaceMarkers reads a name or a number.
bool IsNameChar(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// Markers are text and the converter escapes '<' in text, so no tag holds a
// marker: pairing the markers before the tags of arguments go is sound.
// Opening marker positions ("88888889") to the position of their ".99999999",
// paired by depth.
std::unordered_map<std::size_t, std::size_t> PairMarkers(const std::string& page)
{
    std::unordered_map<std::size_t, std::size_t> ends;
    std::vector<std::size_t> open;
    std::size_t nextOpen = page.find("88888889");
    std::size_t nextEnd = page.find(".99999999");
    while (nextOpen != npos || nextEnd != npos) {
        // Walks both kinds of marker in page order. An end closes the opening on top of the stack,
        // so for open A, open B, end, end the first end goes to B and the second to A. An end with
        // nothing open is ignored, and an opening that is never closed gets no map entry.
        if (nextOpen < nextEnd) {
            open.push_back(nextOpen);
            nextOpen = page.find("88888889", nextOpen + 8);
        } else {
            if (!open.empty()) {
                ends[open.back()] = nextEnd;
                open.pop_back();
            }
            const std::size_t after = nextEnd + 9;
            nextEnd = page.find(".99999999", after);
            if (nextOpen != npos && nextOpen < after)
                nextOpen = page.find("88888889", after);
        }
    }
    return ends;
}

std::size_t MatchingEndFrom(const std::string& page, std::size_t from)
{
    // Starts at 1 because the caller's own opening lies before from. Each "88888889" on the way
    // needs an end of its own before the wanted one is reached.
    int depth = 1;
    while (true) {
        const std::size_t o = page.find("88888889", from);
        const std::size_t e = page.find(".99999999", from);
        if (e == npos)
            return npos;
        if (o < e) {
            ++depth;
            from = o + 8;
        } else if (--depth == 0) {
            return e;
        } else {
            from = e + 9;
        }
    }
}

// Merges three kinds of position in one forward pass: the next marker, the next pending argument
// end and, while stripping, the next tag. For "8888888912.bold.99999999" with entry 12 taking an
// argument, the opening replaces positions 0 to 10, "bold" is copied, the end at 15 becomes the
// closing and reading resumes at 24.
void ReplaceMarkers(std::string& page, const PostprocessTable& table, std::vector<std::string>& externalImages)
{
    std::size_t nextMarker = page.find("8888888");
    if (nextMarker == npos)
        return;
    // Markers with a name find an entry by the first name of its list only. When two lists share
    // that name, emplace keeps the one that comes first in map order.
    std::unordered_map<std::string, const PostprocessEntry*> byFirstName;
    for (const auto& [names, entry] : table.byNames)
        if (!names.empty())
            byFirstName.emplace(names[0], &entry);
    // The pairs, the pending ends and stripUntil are positions in page, so page must stay
    // unmodified until the final swap.
    const auto pairs = PairMarkers(page);

    std::string out;
    out.reserve(page.size());
    std::map<std::size_t, const std::string*> pendingEnds;
    std::size_t stripUntil = npos;  // end of the outermost argument whose tags go
    bool stripping = false;
    std::size_t nextTag = npos;
    std::size_t i = 0;
    while (true) {
        if (nextMarker != npos && nextMarker < i)
            nextMarker = page.find("8888888", i);
        // Ends that lie inside skipped text must go, or next would fall behind i and next - i
        // would wrap around.
        while (!pendingEnds.empty() && pendingEnds.begin()->first < i)
            pendingEnds.erase(pendingEnds.begin());
        const std::size_t nextEnd = pendingEnds.empty() ? npos : pendingEnds.begin()->first;
        if (stripping && (nextTag == npos || nextTag < i))
            nextTag = page.find('<', i);
        const std::size_t tag = stripping && nextTag < stripUntil ? nextTag : npos;
        const std::size_t next = std::min({nextMarker, nextEnd, tag});
        if (next == npos)
            break;
        out.append(page, i, next - i);
        i = next;
        if (next == tag) {
            const std::size_t gt = page.find('>', tag + 1);
            // A tag that does not close before the argument ends is kept as text. Stripping stops,
            // but stripUntil stays set, so a nested argument does not switch it on again.
            if (gt == npos || gt >= stripUntil) {
                stripping = false;
                continue;
            }
            i = gt + 1;
            continue;
        }
        if (next == nextEnd) {
            out += *pendingEnds.begin()->second;
            pendingEnds.erase(pendingEnds.begin());
            // Only the outermost end stops the stripping; the end of a nested argument leaves it
            // on.
            if (next == stripUntil) {
                stripUntil = npos;
                stripping = false;
            }
            i = next + 9;
            continue;
        }
        std::size_t p = next;
        // In a longer run of eights the marker is made of the last seven, so nine eights move p on
        // by two and the first two are copied as text. PairMarkers finds the same position, which
        // the lookup by p relies on.
        while (p + 7 < page.size() && page[p + 7] == '8')
            ++p;
        out.append(page, i, p - i);
        i = p;
        nextMarker = page.find("8888888", p + 1);
        const std::size_t q = p + 8;
        if (q > page.size()) {
            continue;
        }
        if (q < page.size() && IsNameChar(page[q])) {
            std::size_t e = q;
            while (e < page.size() && IsNameChar(page[e]))
                ++e;
            // A marker with a name yields only the opening text, even for an entry with an
            // argument. An unknown name is left in the page, as i still points at the marker.
            const auto found = byFirstName.find(page.substr(q, e - q));
            if (found == byFirstName.end())
                continue;
            if (e < page.size() && page[e] == '.')
                ++e;
            out += found->second->opening;
            i = e;
            continue;
        }
        unsigned number = 0;
        std::size_t e = q;
        while (e < page.size() && std::isdigit(static_cast<unsigned char>(page[e]))) {
            // Stops accumulating at nine digits, so the value stays within 999999999 and cannot
            // wrap round to a valid number. Further digits are still consumed.
            if (number < 100000000)
                number = number * 10 + static_cast<unsigned>(page[e] - '0');
            ++e;
        }
        if (e < page.size() && page[e] == '.')
            ++e;
        // AddLine numbers from 1, so a marker without digits gives 0 and, like other unknown
        // numbers, is copied unchanged.
        const auto found = table.byNumber.find(number);
        if (found == table.byNumber.end()) {
            out.append(page, i, e - i);
            i = e;
            continue;
        }
        const PostprocessEntry& entry = *found->second;
        const std::size_t src = entry.opening.find("src=\"");
        if (src != npos) {
            std::size_t s = src + 5;
            std::size_t t = entry.opening.find('"', s);
            const std::string image = entry.opening.substr(s, t == npos ? npos : t - s);
            bool known = false;
            // Names are compared with those already in the list, which may come from earlier
            // pages, so an image is listed once however often it is used.
            for (const std::string& name : externalImages)
                known = known || name == image;
            if (!known)
                externalImages.push_back(image);
        }
        out += entry.opening;
        i = e;
        if (!entry.hasArgument)
            continue;
        std::size_t end = npos;
        // PairMarkers covers only markers whose eighth character is '9'. The others have to scan
        // ahead for their end from the text after the number.
        if (page[p + 7] == '9') {
            const auto pair = pairs.find(p);
            end = pair == pairs.end() ? npos : pair->second;
        } else {
            end = MatchingEndFrom(page, e);
        }
        if (end == npos || end < e)
            continue;
        // Keyed by position, so begin() is the nearest end whatever the nesting. The closing text
        // is pointed to and not copied, so the table must not change during the pass.
        pendingEnds[end] = &entry.closing;
        // Only tags read from page are stripped. The opening and closing texts go straight to out
        // and keep theirs.
        if (stripUntil == npos) {
            stripUntil = end;
            stripping = true;
            nextTag = npos;
        }
    }
    out.append(page, i, npos);
    page.swap(out);
}

}  // namespace

void PlaceFooter(std::string& page, const std::string& footer)
{
    const std::size_t rule = Find(page, "<HR>\r\n\r\n</BODY>", 0, false);
    if (rule != npos) {
        // The 8 characters are the 4 of the rule and the two CR LF pairs, so the closing body tag
        // stays behind the footer.
        page.replace(rule, 8, footer);
        return;
    }
    const std::size_t body = Find(page, "</BODY>", 0, false);
    if (body != npos)
        page.insert(body, footer);
}

namespace {

// Reads the page at path, lets edit rewrite it and writes it back beside and
// renamed, so a failed write keeps the page as it was; a page that cannot be
// read is left alone.
void RewritePageFile(const std::string& path, const std::function<void(std::string&)>& edit)
{
    std::string page;
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
            return;
        std::ostringstream buffer;
        buffer << stream.rdbuf();
        page = buffer.str();
    }
    edit(page);
    const std::string temporary = path + ".part";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream)
            return;
        stream.write(page.data(), static_cast<std::streamsize>(page.size()));
        // Flushing before the rename makes a write error show while the old page is still in
        // place.
        if (!stream.flush()) {
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

// Guards the loading of processTable in EnsurePostprocessTable; readers do not take it.
std::mutex tableMutex;
PostprocessTable processTable;

}  // namespace

// Splits at '|' and trims each field, so "a | x | y" gives the name a, opening x and closing y,
// while "a | x" makes an entry without an argument. An empty third field still counts as an
// argument with an empty closing.
void PostprocessTable::AddLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = line.find('|', start);
        fields.push_back(utils::Trim(line.substr(start, bar == npos ? npos : bar - start), " \r\n\t"));
        if (bar == npos)
            break;
        start = bar + 1;
    }
    if (fields.size() != 2 && fields.size() != 3)
        return;
    std::vector<std::string> names;
    utils::SplitString(names, fields[0], ',');
    PostprocessEntry entry;
    entry.opening = fields[1];
    entry.hasArgument = fields.size() == 3;
    if (entry.hasArgument)
        entry.closing = fields[2];
    // Skipped lines return before this point and use up no number, so markers must count only the
    // valid lines.
    entry.number = ++lastNumber;
    // For a name list that is already present, emplace keeps the earlier entry. The new number is
    // still assigned and leads to that earlier entry, so later lines keep their numbering.
    const auto [it, inserted] = byNames.emplace(std::move(names), std::move(entry));
    (void)inserted;
    // Map nodes do not move on insertion, so the pointer lasts as long as the table. A copied
    // table would still point into the one it was copied from.
    byNumber[lastNumber] = &it->second;
}

// Adds to whatever the table already holds, with numbers continuing from lastNumber. True means
// that the file could be opened, not that it had a valid line.
bool LoadPostprocessTable(PostprocessTable& table, const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        table.AddLine(line);
    }
    return true;
}

void EnsurePostprocessTable(const std::string& templateFolder)
{
    std::lock_guard lock(tableMutex);
    // A file that is missing or has no valid line leaves the table empty, so the next call tries
    // again.
    if (processTable.byNames.empty())
        LoadPostprocessTable(processTable, templateFolder + "/postprocess.txt");
}

const PostprocessTable& ProcessPostprocessTable()
{
    return processTable;
}

// The letter 'p' selects superscripts and raises their images; another letter takes the lowering
// style, with 'b' giving subscripts. The first closing tag ends a range, as nesting is not
// tracked, and an opening tag without one leaves the rest of the page unchanged.
void ShiftScriptImages(std::string& page, char letter)
{
    const std::string tag = std::string("su") + letter;
    const std::string style =
        letter == 'p' ? "STYLE=\"position=relative; bottom=4\"" : "STYLE=\"position=relative; top=4\"";
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    std::string out;
    out.reserve(page.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t o = Find(page, open, pos, false);
        if (o == npos)
            break;
        const std::size_t c = Find(page, close, o, false);
        if (c == npos)
            break;
        std::size_t from = o;
        while (true) {
            // An image at or behind the closing tag belongs to later text. The style goes right
            // after the 5 characters of the tag's start, before its existing attributes.
            const std::size_t img = Find(page, "<img ", from, false);
            if (img == npos || img >= c)
                break;
            out.append(page, pos, img + 5 - pos);
            out += style;
            pos = from = img + 5;
        }
        out.append(page, pos, c + close.size() - pos);
        pos = c + close.size();
    }
    out.append(page, pos, npos);
    page.swap(out);
}

void PostProcessHtml(std::string& page, const PageSettings& settings, const PostprocessTable& table, bool isIndex,
                     const std::string& base, std::vector<std::string>& externalImages)
{
    // On the index page, a link such as "manual.html#SEC1" becomes "#SEC1" and so points into the
    // page itself.
    if (isIndex)
        ReplaceEvery(page, base + ".html#", "#", true);
    RemoveBreaksInFirstHeading(page);
    ReplaceEvery(page, "&#160;</A>", "</A>", false);
    // The replacement contains the pattern again, which works only because ReplaceEvery does not
    // search what it has inserted.
    ReplaceEvery(page, "BORDER=\"1\"", "CELLSPACING=0 BORDERCOLOR=BLACK BORDERCOLORDARK=WHITE BORDER=\"1\"", true);
    ReplaceStyleSheet(page, settings.stylesheet);
    const std::size_t head = page.find("</HEAD>");
    if (head != npos) {
        std::string lines;
        for (const std::string& command : settings.headCommands)
            lines += command + "\r\n";
        page.insert(head, lines);
    }
    if (!settings.encoding.empty()) {
        ReplaceEvery(page, "iso-8859-1", settings.encoding, true);
        // Compares the exact lower-case spelling. One byte replaces one byte, so the length stays
        // the same. The style sheet link and head lines are already in the page and are converted
        // too, while marker texts and the footer come later and keep their bytes.
        if (settings.encoding == "windows-1250") {
            for (char& c : page) {
                switch (static_cast<unsigned char>(c)) {
                case 0xBE: c = static_cast<char>(0x9E); break;
                case 0xAE: c = static_cast<char>(0x8E); break;
                case 0xB9: c = static_cast<char>(0x9A); break;
                case 0xA9: c = static_cast<char>(0x8A); break;
                default: break;
                }
            }
        }
    }
    // Has to precede ReplaceMarkers, which would take a bare less-than sign inside an argument for
    // the start of a tag.
    ReplaceEvery(page, "$>$", "&gt;", true);
    ReplaceEvery(page, "$<$", "&lt;", true);
    // ALT texts and math comments go before the markers are handled, since PairMarkers scans the
    // whole page and would count markers inside them.
    RemoveAltTexts(page);
    RemoveMathComments(page);
    ReplaceMarkers(page, table, externalImages);
    // Runs after ReplaceMarkers, so images that the table's texts bring into a superscript or
    // subscript are shifted as well.
    ShiftScriptImages(page, 'p');
    ShiftScriptImages(page, 'b');
    // Must come before the rules are rewritten, because PlaceFooter looks for the plain rule.
    // Plain rules within the footer are rewritten along with the others.
    PlaceFooter(page, settings.footer);
    ReplaceEvery(page, "<HR>", "<hr size=1>", false);
}

void PostProcessHtmlFile(const std::string& path, const PageSettings& settings, const PostprocessTable& table,
                         const std::string& base, std::vector<std::string>& externalImages,
                         const std::string& pageName)
{
    // Only the last path component without its extension counts, so "out/Index.html" is the index
    // page. A given pageName loses its extension in the same way.
    const std::size_t slash = path.find_last_of('/');
    std::string name = pageName.empty() ? path.substr(slash == npos ? 0 : slash + 1) : pageName;
    const std::size_t dot = name.find_last_of('.');
    if (dot != npos)
        name.erase(dot);
    RewritePageFile(path, [&](std::string& page) {
        PostProcessHtml(page, settings, table, utils::EqualsNoCase(name, "index"), base, externalImages);
    });
}

void PlaceFooterInPages(const std::string& folder, const std::string& footer)
{
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string extension = entry.path().extension().string();
        // is_regular_file follows links, hence the separate link test: the rename in
        // RewritePageFile would replace a link with a file. Its temporary files end in ".part", so
        // they do not match here.
        if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
            (utils::EqualsNoCase(extension, ".html") || utils::EqualsNoCase(extension, ".htm")))
            RewritePageFile(entry.path().string(), [&footer](std::string& page) { PlaceFooter(page, footer); });
    }
}

}  // namespace scribant
