/*
 * Replaces strings in LaTeX sources by the pairs of the template folder's preprocess.txt.
 * LoadPreprocessTable reads the file and has BuildPreprocessTable turn it into pairs and a
 * preamble of LaTeX definitions; ReplaceEntities then puts the preamble in at a marker and applies
 * the pairs outside comments. Built tables are shared by all builds of the process under a mutex,
 * and they depend on the postprocess table, which must be loaded first for its names to be in the
 * preamble.
 */
#include "scribant/publish/Entities.h"

#include "scribant/publish/HtmlPostprocess.h"
#include "utils/StringUtils.h"

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace scribant {

// Lets a field hold characters its line cannot: fields are split at spaces, so a space is written
// \32. An unknown escape gives the character itself, so a doubled backslash gives one.
std::string DecodeEscapes(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A trailing lone backslash stands for itself.
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const char n = field[++i];
        if (std::isdigit(static_cast<unsigned char>(n))) {
            // Takes all digits that follow and keeps the low byte: \300 gives 300 - 256 = 44, a
            // comma. The mask stops the value from overflowing and leaves that byte unchanged.
            unsigned value = 0;
            while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])))
                value = (value * 10 + static_cast<unsigned>(field[i++] - '0')) & 0xFFFFFFu;
            // The inner loop stopped one past the last digit, and the outer loop steps on again.
            --i;
            out += static_cast<char>(value & 0xFF);
        } else if (n == 'b') {
            out += '\b';
        } else if (n == 'n') {
            out += '\n';
        } else if (n == 'r') {
            out += '\r';
        } else if (n == 't') {
            out += '\t';
        } else {
            out += n;
        }
    }
    return out;
}

// Pads to four digits, 7 to "0007"; longer numbers stay whole.
std::string FormatZeroPadded(unsigned number)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

// Expects two fields on a line and skips other lines. "latexcommand" lines name commands that need
// no definition, and count for the lines after them.
PreprocessTable BuildPreprocessTable(const std::vector<std::string>& lines, const PostprocessTable& postprocess)
{
    PreprocessTable table;
    std::set<std::string> known;
    for (const std::string& raw : lines) {
        const std::string line = utils::Trim(raw, " \r\n\t");
        std::vector<std::string> fields;
        if (utils::SplitString(fields, line, ' ') != 2)
            continue;
        if (fields[0] == "latexcommand") {
            std::vector<std::string> names;
            utils::SplitString(names, fields[1], ',');
            for (const std::string& name : names)
                known.insert(utils::Trim(name, " \r\n\t"));
            continue;
        }
        std::string from = DecodeEscapes(fields[0]);
        std::string to = DecodeEscapes(fields[1]);
        // An empty "from" would match everywhere.
        if (from.empty())
            continue;
        if (!to.empty() && to[0] == '\\') {
            std::size_t e = 1;
            while (e < to.size() && std::isalnum(static_cast<unsigned char>(to[e])))
                ++e;
            const std::string name = to.substr(1, e - 1);
            // LaTeX rejects a second \newcommand for the same name, so just the first pair with a
            // name defines it. "(c)" with \copyr gives \newcommand{\copyr}{(c)}.
            if (known.insert(name).second) {
                if (to.find('{') != std::string::npos && to.find('}') == std::string::npos)
                    table.preamble += "\\newcommand{\\" + name + "}[1]{" + from + "#1}}\n";
                else
                    table.preamble += "\\newcommand{\\" + name + "}{" + from + "}\n";
            }
        }
        table.pairs.emplace_back(std::move(from), std::move(to));
    }
    table.preamble += "\\begin{htmlonly}\n";
    for (const auto& [names, entry] : postprocess.byNames) {
        // Entry 7 without an argument becomes {888888870007.}, with one
        // {888888890007.#1.99999999}.
        const std::string number = FormatZeroPadded(entry.number);
        for (const std::string& n : names) {
            if (entry.hasArgument)
                table.preamble += "\\newcommand{\\" + n + "}[1]{{88888889" + number + ".#1.99999999}}\n";
            else
                table.preamble += "\\newcommand{\\" + n + "}{{88888887" + number + ".}}\n";
        }
    }
    table.preamble += "\\end{htmlonly}\n";
    return table;
}

void ReplaceEntities(std::string& text, const PreprocessTable& table)
{
    std::size_t start = 0;
    const std::size_t marker = text.size() > 1 ? text.find("%replace_entities", 1) : std::string::npos;
    if (marker != std::string::npos) {
        text.insert(marker, table.preamble);
        // Starts behind the inserted preamble, so the pairs do not rewrite the definitions.
        // Without a marker the whole text is open to them.
        start = marker + table.preamble.size();
    }
    std::string out;
    // Pairs run in table order, each over the result of the one before, so a later pair can change
    // what an earlier one wrote.
    for (const auto& [from, to] : table.pairs) {
        std::size_t h = text.find(from, start);
        if (h == std::string::npos)
            continue;
        out.assign(text, 0, start);
        // Whether the line of the output so far has an unescaped '%'.
        bool comment = false;
        auto track = [&](std::size_t first) {
            for (std::size_t i = first; i < out.size(); ++i) {
                if (out[i] == '\n')
                    comment = false;
                else if (out[i] == '%' && (i == 0 || out[i - 1] != '\\'))
                    comment = true;
            }
        };
        std::size_t lineStart = out.rfind('\n');
        // The open line may already hold a comment sign before start, so tracking begins at its
        // line break.
        track(lineStart == std::string::npos ? 0 : lineStart);
        std::size_t pos = start;
        while (h != std::string::npos) {
            std::size_t mark = out.size();
            out.append(text, pos, h - pos);
            track(mark);
            const char c = text[h];
            // With "&" replaced by "\&", "a & b % c & d" becomes "a \& b % c & d". A match that
            // begins with an unescaped '%' opens the comment itself and stays; one that begins
            // with a line break ends it and is replaced.
            const bool inComment =
                c != '\n' && (comment || (c == '%' && (out.empty() || out.back() != '\\')));
            mark = out.size();
            out += inComment ? from : to;
            track(mark);
            pos = h + from.size();
            h = text.find(from, pos);
        }
        out.append(text, pos, std::string::npos);
        text.swap(out);
    }
}

namespace {

// Tables by the text of preprocess.txt and the size of the postprocess table
// they were built with: another folder or a table loaded later gets its own.
// Kept for the process, so a table handed out stays valid.
std::mutex preprocessMutex;
std::map<std::pair<std::string, std::size_t>, std::unique_ptr<PreprocessTable>> preprocessTables;

}  // namespace

const PreprocessTable* LoadPreprocessTable(const std::string& templateFolder)
{
    std::ifstream stream(templateFolder + "/preprocess.txt", std::ios::binary);
    if (!stream)
        return nullptr;
    std::ostringstream content;
    content << stream.rdbuf();
    // Held while the table is built too, so two workers cannot build or insert the same one at
    // once.
    std::lock_guard lock(preprocessMutex);
    const PostprocessTable& post = ProcessPostprocessTable();
    // Creates an empty entry for a new key. If building throws, the entry stays empty and the next
    // call tries again.
    std::unique_ptr<PreprocessTable>& table = preprocessTables[{content.str(), post.byNames.size()}];
    if (!table) {
        std::vector<std::string> lines;
        std::istringstream text(content.str());
        std::string line;
        while (std::getline(text, line))
            lines.push_back(line);
        table = std::make_unique<PreprocessTable>(BuildPreprocessTable(lines, post));
    }
    return table.get();
}

// Without a preprocess.txt the text stays as it is, marker included.
void ReplaceEntities(std::string& text, const std::string& templateFolder)
{
    if (const PreprocessTable* table = LoadPreprocessTable(templateFolder))
        ReplaceEntities(text, *table);
}

}  // namespace scribant
