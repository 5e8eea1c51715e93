/*
 * Builds the HTML help: it copies a tree of handwritten pages to a target folder and adds pages
 * made from the program's own tables and from the example files. BuildHelp leads the way. It
 * copies first, then gathers the examples and writes the glossary, the messages and the example
 * pages, so a generated page replaces a copied one of the same name. The page functions just
 * return text, and the writing goes through WriteFile. A vocabulary word without a description
 * throws, which BuildHelp turns into its error text, so a new word of the language stops the build
 * until it is described.
 */
#include "help/gen/HelpGen.h"

#include "language/MessageTable.h"
#include "language/Scanner.h"
#include "language/Vocabulary.h"
#include "solver/core/SolverMessages.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace helpgen {

namespace fs = std::filesystem;

namespace {

// Our own words for the vocabulary that the message table does not describe.
const std::map<std::string, std::string> kKeywordText = {
    {"LIST", "Written *LIST option, option; before *SYSTEM: switches on extra listings and traces in the "
             "result listing (the list options below)."},
    {"SYSTEM", "*SYSTEM; starts the model part of a problem: elements, blocks, equations, definitions, "
               "functions and submodel instances."},
    {"TR", "*TR; starts a nonlinear analysis section; inside it, TR from to [INFINITE]; runs a transient "
           "over that range of time."},
    {"AC", "*AC; starts a numerical frequency analysis (a small-signal sweep around the operating point)."},
    {"PZ", "*PZ; starts a section that defines operator functions with TRAN and lists their poles and zeros."},
    {"FRE", "*FRE; starts a section that lists frequency responses of operator functions."},
    {"TRA", "*TRA; starts a section that lists time responses (and semisymbolic forms) of operator functions."},
    {"END", "*END; ends the problem text; lines of the form :: name text after it describe items."},
    {"SYSVAR", "Declares solved variables by name for implicit equations: SYSVAR x, y;"},
    {"DEFMAC", "Defines a local submodel at the start of *SYSTEM: DEFMAC, then a whole submodel text ending "
               "with EO@;"},
    {"EVENT", "Names a condition: EVENT name [(order)] = condition; a transient run locates the instant at "
              "which the condition turns true, and the name then stands for that time. An event named STOP "
              "ends the run."},
    {"INTERVAL", "Names a value for use as an interval: INTERVAL name = value;"},
    {"DC", "In *TR: DC; computes the static solution; DC [parameter] from to; sweeps a parameter through "
           "static solutions."},
    {"DCTR", "In *TR: like TR, but first computes the static solution and starts the transient from it."},
    {"STEA", "Reserved word; no statement uses it at present."},
    {"FOUR", "In *TR: FOUR period [, harmonics [, points]] [SYNTH]; Fourier analysis of the periodic "
             "steady state (10 harmonics and 128 points unless given)."},
    {"PRINT", "Chooses the variables of the next RUN's table: PRINT [(points)] name, name; (in *TRA and *FRE, "
              "responses of operator functions)."},
    {"INIT", "Gives starting values of solved variables: INIT name = value; (a statement in *SYSTEM and a "
             "command in the sections)."},
    {"MODIFY", "Changes constant parameters, elements or definitions between runs: MODIFY R1 = 2k;"},
    {"SAVE", "Writes the values of all solved variables to a file in the problem's folder: SAVE name;"},
    {"LOAD", "Reads solved variables back from a file written by SAVE: LOAD name;"},
    {"RESET", "Sets every solved variable to zero."},
    {"RUN", "Runs the analysis of the section with what the commands before it set up: RUN [parameter = "
            "value, ...];"},
    {"TRAN", "In *PZ: defines operator functions: TRAN F = output / input; or TRAN F = BT1;"},
    {"OPTIMIZE", "In *TR and *AC: adjusts parameters to meet goals: OPTIMIZE p1, p2 / goal(argument) = target;"},
    {"FREQ", "In *AC and *FRE: the frequencies of the sweep: FREQ from to; FREQ /LIN from to; FREQ = f1, f2;"},
    {"TIME", "In *TRA: the times of the responses: TIME from to; TIME = t1, t2;"},
    {"SYMB", "In *TRA: writes operator functions in semisymbolic form: SYMB F;"},
};

// The keys have to match CouplingTypeNames letter for letter, since a name without an entry here
// stops the build. Like the other word tables this holds plain text, which is escaped when the
// page is made.
const std::map<std::string, std::string> kCouplingText = {
    {"M", "mutual inductance between two inductors: M1 L1 - L2 = value;"},
    {"K", "coupling factor between two inductors (the mutual inductance is K times the square root of their "
          "product): K1 L1 - L2 = value;"},
};

// A user function gives A + B * g(C * x + D) ^ E of its inner function g.
const std::map<std::string, std::string> kFunctionParameterText = {
    {"FILE", "TAB and TAB3D: take the table from an external function file (.ftn)"},
    {"A", "added to the result: A + B * g"},
    {"B", "factor of the result"},
    {"C", "factor of the argument: g(C * x + D)"},
    {"D", "added to the argument"},
    {"E", "power to which the inner value is raised"},
    {"P", "period: the argument is taken modulo P, so the function repeats (0: it does not)"},
    {"L", "lower limit of the argument; below it the function goes on as a straight line"},
    {"U", "upper limit of the argument; above it the function goes on as a straight line"},
    {"SL", "slope of that line below L (default: the slope at L)"},
    {"SU", "slope of that line above U (default: the slope at U)"},
    {"L1", "PULSE: the low level"},
    {"L2", "PULSE: the high level"},
    {"TD", "PULSE: the delay before the first rise"},
    {"TR", "PULSE: the rise time"},
    {"TT", "PULSE: the time spent at the high level"},
    {"TF", "PULSE: the fall time"},
};

// Looked up for the names in OutputFormNames. The word tables are kept apart because one word can
// mean different things: TR is a keyword and also a function parameter.
const std::map<std::string, std::string> kOutputFormText = {
    {"MOD", "magnitude"},        {"DB", "magnitude in decibels"}, {"RAD", "phase in radians"},
    {"DEG", "phase in degrees"}, {"RE", "real part"},             {"IM", "imaginary part"},
    {"DEL", "group delay"},      {"SLO", "slope of the magnitude"},
};

const std::map<std::string, std::string> kVariableKindText = {
    {"V", "across variable of an element or node (voltage, velocity, temperature...): V.C1"},
    {"I", "through variable of an element or branch (current, force, heat flow...): I.R1"},
    {"VD", "time derivative of an across variable: VD.phi"},
    {"ID", "time derivative of a through variable"},
    {"E", "input of an operator function given by an across source: F = V.C1 / E1"},
    {"J", "input of an operator function given by a through source"},
    {"BS", "input of an operator function given by an explicit block"},
    {"STEP", "in *TRA: the response to a unit step instead of an impulse: PRINT STEP.F;"},
};

// These keys are in lower case as in IndependentVariableNames; the lookup does not fold case.
const std::map<std::string, std::string> kIndependentText = {
    {"time", "the time in seconds"},
    {"freq", "the frequency in hertz"},
    {"temp", "the temperature"},
};

const std::map<std::string, std::string> kListOptionText = {
    {"SYMBOLIC", "the implicit system as a symbolic matrix"},
    {"LU", "a trace of the sparse factorization"},
    {"EQU", "the implicit system written as equations"},
    {"NUMERIC", "numeric dumps of the matrices"},
    {"ITER", "a trace of the integrator's iterations"},
    {"EXPRESS", "a trace of the compiled expressions"},
    {"EVAL", "a trace of expression evaluation"},
    {"EVENT", "a trace of the events"},
    {"DIFF", "a trace of symbolic differentiation"},
    {"CATALOG", "the list of all entities with their solved and evaluated variables"},
    {"REDUCE", "dumps of the reduced matrix pencil (poles and zeros)"},
    {"EIGEN", "dumps of the eigenvalue computation"},
};

// Finds the text of a word and throws when there is none; an empty text counts as none. The group
// is used just to make the error tell which table lacks the word.
std::string Lookup(const std::map<std::string, std::string>& texts, const std::string& word, const char* group)
{
    const auto found = texts.find(word);
    if (found == texts.end() || found->second.empty())
        throw std::logic_error(std::string("no help text for the ") + group + " '" + word + "'");
    return found->second;
}

// For words described in the program's message table. The index is the start of a block plus the
// word's place in its name table, so both have to be in the same order; a gap shows as an empty
// text and throws.
std::string FromTable(int index, const std::string& word, const char* group)
{
    const std::string text = GetMessageTableEntry(index);
    if (text.empty())
        throw std::logic_error(std::string("no description for the ") + group + " '" + word + "'");
    return text;
}

// Gives the text that follows a description, with its leading space. A record with the text "10",
// minimum 1 and maximum 100 gives " (default 10, from 1, to 100)".
std::string Limits(const ParameterRecord& record)
{
    auto number = [](double value) {
        char text[32];
        // %g drops trailing zeros and writes very small or large values with an exponent, so the
        // longest result stays well within the 32 characters.
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    // An empty default text is written as "none", so that the sentence does not break off.
    std::string text = " (default " + (record.text[0] ? std::string(record.text) : std::string("none"));
    text += ", from " + number(record.minimum);
    // A maximum of 1e300 or more stands for having no limit and is put in words instead of as a
    // number.
    text += record.maximum >= 1e300 ? std::string(", no upper limit)") : ", to " + number(record.maximum) + ")";
    return text;
}

// Reads the bytes as they are, line ends included. A file that cannot be opened gives an empty
// text and no error, so callers that need the file have to check for it first.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const fs::path& path, const std::string& text, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing writes out what is still buffered, so a full disk may show only now. The stream is
    // therefore tested after the close and not before.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// The titles are HTML already, with &amp; written out, and go into the page unescaped.
const std::pair<const char*, const char*> kBooks[] = {
    {"guide", "User's Guide"}, {"basics", "Modeling Basics"},       {"glossary", "Keyword Glossary"},
    {"solver", "Solver"},      {"tutorials", "Tutorials"},          {"examples", "Examples &amp; Submodels"},
    {"course", "Course"},      {"support", "Products &amp; Support"},
};

std::string BooksLine()
{
    // The links go up one folder and down into a book, so they fit pages that lie one folder below
    // the help's root, as the generated ones do.
    std::string line = "<p class=\"books\">";
    bool first = true;
    for (const auto& [folder, title] : kBooks) {
        line += std::string(first ? "" : " | ") + "<a href=\"../" + folder + "/index.html\">" + title + "</a>";
        first = false;
    }
    return line + "</p>";
}

// keywords: the page's index terms for the help's search, or none.
std::string Page(const std::string& title, const std::string& body, const std::string& keywords = {})
{
    // Title, body and keywords are inserted as HTML, so the caller has to escape what comes from a
    // file. Without keywords the meta line is left out.
    const std::string index = keywords.empty() ? std::string() : "\n<meta name=\"keywords\" content=\"" + keywords + "\">";
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + index +
           "</head>\n<body>\n" + BooksLine() + "\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
}

// Goes over the words twice: first for the line of links to the groups, then for one table per
// group. Words of a group have to follow each other, as VocabularyWords delivers them.
std::string GlossaryPage(const std::vector<GlossaryWord>& words)
{
    std::string body =
        "<p>Every word that the modelling language knows, made from the language's own tables. Words are "
        "written in any case. The <a href=\"../basics/index.html\">Modeling Basics</a> show how they fit "
        "together.</p>\n<p>";
    std::string group;
    std::vector<std::string> groups;
    for (const GlossaryWord& word : words)
        if (groups.empty() || groups.back() != word.group)
            groups.push_back(word.group);
    for (std::size_t i = 0; i < groups.size(); ++i)
        body += (i ? " | " : "") + std::string("<a href=\"#g") + std::to_string(i) + "\">" + groups[i] + "</a>";
    body += "</p>\n";
    std::size_t index = 0;
    for (const GlossaryWord& word : words) {
        // A change of group closes the table before it, if there was one, and opens the next with
        // its heading.
        if (word.group != group) {
            if (!group.empty())
                body += "</table>\n";
            group = word.group;
            // The place in the list used for the links gives the number of the heading, so "#g1"
            // leads to the second group.
            const auto at = std::find(groups.begin(), groups.end(), group) - groups.begin();
            index = static_cast<std::size_t>(at);
            body += "<h2 id=\"g" + std::to_string(index) + "\">" + group + "</h2>\n<table border=\"1\" cellpadding=\"3\">\n";
        }
        // Word and description are escaped because both are plain text. The anchor needs none:
        // WordAnchor leaves letters, digits, underscores and hyphens.
        body += "<tr><td id=\"" + word.anchor + "\"><b>" + EscapeHtml(word.word) + "</b></td><td>" +
                EscapeHtml(word.description) + "</td></tr>\n";
    }
    // Closes the last table. Without words none was opened, and the page has just its
    // introduction.
    if (!group.empty())
        body += "</table>\n";
    return Page("Keyword Glossary", body);
}

// The errors that end a nonlinear run, as the solver writes them ({} for
// what it fills in), and what to do about them (HTML).
struct RunError {
    // The id of the table row, which links from other pages can use as their target.
    const char* anchor;
    // Plain text, escaped when it is written, in contrast to wayRound, which goes into the page as
    // it stands and so has to spell > as &gt; itself.
    const char* text;
    const char* wayRound;
};
// These texts are kept here by hand, not read from a table like the other messages, so a change of
// the solver's wording has to be repeated here.
const RunError kRunErrors[] = {
    {"run-static",
     "No static solution found: neither the Newton iteration ({} iterations) nor damped Newton iterations with a "
     "junction limit, gmin stepping, source stepping and pseudo-transient continuation ({} iterations each) found "
     "it; where the Newton iteration stopped, farthest from balance are the equations of ...",
     "Give INIT values near the solution for the nodes the message names, raise DCMAXIT, or make the supply a "
     "definition and sweep it up from 0 (<a href=\"nonlinear.html#static\">How a static solution is found</a>)."},
    {"run-transient",
     "No solution found at t = {}: neither the Newton iteration ({} iterations) nor damped Newton iterations with "
     "a junction limit, gmin stepping, source stepping and pseudo-transient continuation ({} iterations each) "
     "found it; where the Newton iteration stopped, farthest from balance are the equations of ...",
     "The model cannot follow a jump at that time, not even through the continuation methods. "
     "Give the step a rise time: <code>stp / PULSE / L1 = 0, L2 = 1, TD = 1m, TR = 10u, TT = 1;</code> and "
     "<code>E1 in = 10 * stp(time);</code> in place of <code>E1 in = 10 * (time &gt; 1m);</code> (<a "
     "href=\"../basics/elements.html#step\">Step and pulse sources</a>); or, for trouble at the start, run DCTR "
     "to start from the static solution (<a href=\"nonlinear.html#transient\">When a transient step is not "
     "solved</a>)."},
};

std::string MessagesPage()
{
    // Indexed by the result of SeverityOfCode, so the order has to follow its values and each
    // value needs an entry.
    static const char* const kSeverity[] = {"warning", "error", "syntax error"};
    std::string body =
        "<p>The numbered messages of the checker (in the editor's list of errors and at the head of a "
        "listing) and the solver's own texts of the result listing. {} stands for the name or number filled "
        "in. Made from the program's message tables.</p>\n"
        "<h2 id=\"parser\">Messages of the model check</h2>\n<table border=\"1\" cellpadding=\"3\">\n"
        "<tr><th>No.</th><th>Kind</th><th>Text</th></tr>\n";
    // The messages fill the table up to where the operator descriptions begin, which gives the
    // bound. With starts at 100 and 300 the codes would run from 1 to 199.
    for (int code = 1; code < OperatorDescriptionStart - MessageTextStart; ++code) {
        const std::string text = GetMessageTemplate(code);
        // Numbers without a text are passed over, and the others keep their own number in the
        // table and in the id.
        if (text.empty())
            continue;
        body += "<tr><td id=\"m" + std::to_string(code) + "\">" + std::to_string(code) + "</td><td>" +
                kSeverity[SeverityOfCode(code)] + "</td><td>" + EscapeHtml(text) + "</td></tr>\n";
    }
    // The ranges in this paragraph are fixed words and do not follow from the table, so they have
    // to be kept in step with the solver's numbers.
    body += "</table>\n<h2 id=\"solver\">Texts of the solver</h2>\n"
            "<p>Numbers 0 to 10 are warnings, 11 and 12 errors, 13 to 41 run-time errors; the numbers from 42 "
            "on are headings and lines of the listing's banners and tables.</p>\n"
            "<table border=\"1\" cellpadding=\"3\">\n<tr><th>No.</th><th>Text</th></tr>\n";
    // Begins at 0, unlike the codes above. The ids start with s instead of m, so equal numbers of
    // both tables do not collide.
    for (int number = 0; number < qor_solver::SolverMessageCount; ++number) {
        const std::string& text = qor_solver::GetSolverMessage(number);
        if (text.empty())
            continue;
        body += "<tr><td id=\"s" + std::to_string(number) + "\">" + std::to_string(number) + "</td><td>" +
                EscapeHtml(text) + "</td></tr>\n";
    }
    body += "</table>\n<h2 id=\"run\">Errors that end a run</h2>\n"
            "<p>The nonlinear analysis writes these errors itself, with the time and the iteration limit filled "
            "in, and lists nothing more of the run.</p>\n<table border=\"1\" cellpadding=\"3\">\n"
            "<tr><th>Text</th><th>The way round</th></tr>\n";
    for (const RunError& error : kRunErrors)
        body += "<tr><td id=\"" + std::string(error.anchor) + "\">" + EscapeHtml(error.text) + "</td><td>" +
                error.wayRound + "</td></tr>\n";
    // The last argument lists words for the help's search, among them phrases that a reader may
    // have seen in a listing.
    return Page("Messages", body + "</table>\n",
                "error, warning, No solution found, No static solution found, No convergence, singular");
}

// A problem's links that copy it into the data folder and open it, the
// second also solving it and showing its results.
std::string OpenLinks(const std::string& fileName)
{
    // Other kinds of file give an empty text, which callers use as the sign that there is nothing
    // to open. The extension is compared with its case.
    if (!fileName.ends_with(".prb"))
        return {};
    // The ending was checked, so there are four characters to take off: "rc.prb" leaves "rc", and
    // the links become tcard:0/rc and tcard:1/rc.
    const std::string name = fileName.substr(0, fileName.size() - 4);
    return "<a href=\"tcard:0/" + name + "\">Open</a> | <a href=\"tcard:1/" + name + "\">Open with Results</a>";
}

std::string ExamplesIndex(const std::vector<ExampleFile>& examples)
{
    std::string body = "<p>The files of the <code>examples/</code> folder. In vexdesk, Open copies a problem (.prb) "
                       "into your data folder and opens it; Open with Results also solves it and shows its listing. "
                       "F5 runs a problem again. Submodels (.mod), catalogues (.cat), function files (.ftn) and saved "
                       "states (.init) are used by the problems beside them.</p>\n"
                       "<table border=\"1\" cellpadding=\"3\">\n";
    // One row per file in the order of the list. The last cell stays empty for files that are not
    // problems.
    for (const ExampleFile& example : examples)
        body += "<tr><td><a href=\"" + ExamplePageName(example.name) + "\">" + EscapeHtml(example.name) +
                "</a></td><td>" + EscapeHtml(example.title) + "</td><td>" + OpenLinks(example.name) + "</td></tr>\n";
    return Page("Examples &amp; Submodels", body + "</table>\n");
}

std::string ExamplePage(const ExampleFile& example)
{
    std::string body = "<p><a href=\"index.html\">All examples</a></p>\n<p>" + EscapeHtml(example.title) + "</p>\n";
    // The paragraph is left out with its tags when there are no links, so submodels and tables get
    // no empty line.
    if (const std::string links = OpenLinks(example.name); !links.empty())
        body += "<p>" + links + "</p>\n";
    // The note is inserted as HTML, so the notes file may use markup and has to write its own
    // entities. Title and file text come from the example and are escaped.
    if (!example.note.empty())
        body += "<h2 id=\"look\">What to look at</h2>\n<p>" + example.note + "</p>\n";
    body += "<h2 id=\"text\">The file</h2>\n<pre>" + EscapeHtml(example.text) + "</pre>\n";
    return Page(EscapeHtml(example.name), body);
}

std::string Trim(const std::string& text)
{
    // The carriage return is among the characters taken off because files are read in binary, and
    // a line from a Windows text still ends with one.
    return utils::Trim(text, " \t\r\n");
}

// "*:" title of a problem, else the first "::" line, else the first comment.
std::string TitleOf(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    std::string comment;
    while (std::getline(lines, line)) {
        line = Trim(line);
        // Whichever of these two marks comes first ends the search, even if a plain comment stood
        // above it. For ": RC filter" followed by "*: Low pass" the title is "Low pass".
        if (line.rfind("*:", 0) == 0 || line.rfind("::", 0) == 0)
            return Trim(line.substr(2));
        // Lines with "::" have returned already, so this sees a single colon. A comment with
        // nothing after the colon leaves the text empty, and the next one gets its chance.
        if (comment.empty() && line.rfind(":", 0) == 0)
            comment = Trim(line.substr(1));
    }
    // Empty when the text has neither a title nor a comment.
    return comment;
}

}  // namespace

// Works through the text once and appends to a new string, so the & of an entity just written is
// not escaped again: "a<b" gives "a&lt;b". A single quote is left alone, so attributes built from
// the result need double quotes.
std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Makes an id from a word that may consist of signs. The prefix keeps groups apart, as in kw-TR
// and fp-TR. Other characters become an underscore and two hex digits, so "*" with the prefix op
// gives "op-_2a". An underscore is coded too, as _5f, which keeps different words from sharing an
// anchor.
std::string WordAnchor(const std::string& prefix, const std::string& word)
{
    std::string anchor = prefix + "-";
    // Read as unsigned because isalnum is undefined for negative values, and because a
    // sign-extended byte would print more than two hex digits.
    for (unsigned char c : word) {
        if (std::isalnum(c)) {
            anchor += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "_%02x", c);
            anchor += hex;
        }
    }
    return anchor;
}

// Collects the words group by group, and the order here is the order of the glossary. Words of one
// group have to be added together, since GlossaryPage starts a new table at each change.
std::vector<GlossaryWord> VocabularyWords()
{
    std::vector<GlossaryWord> words;
    auto add = [&words](const char* group, const char* prefix, const std::string& word, std::string text) {
        words.push_back({group, word, WordAnchor(prefix, word), std::move(text)});
    };
    // The name tables end with a null pointer, which stops this loop and the similar ones below.
    for (int i = 0; KeywordTable[i]; ++i)
        add("Keywords", "kw", KeywordTable[i], Lookup(kKeywordText, KeywordTable[i], "keyword"));
    // The description is found by position: operator i has entry OperatorDescriptionStart + i, so
    // a name inserted in the middle needs its description at the same place.
    for (int i = 0; OperatorNames[i]; ++i)
        add("Operators", "op", OperatorNames[i], FromTable(OperatorDescriptionStart + i, OperatorNames[i], "operator"));
    for (int i = 0; FunctionNames[i]; ++i)
        add("Functions", "fn", FunctionNames[i], FromTable(FunctionDescriptionStart + i, FunctionNames[i], "function"));
    for (int i = 0; AllFunctionParameterNames[i]; ++i) {
        const std::string name = AllFunctionParameterNames[i];
        // The limits come from FunctionParameterTable at the same index, so this table has to run
        // parallel to the names.
        add("Function parameters", "fp", name,
            Lookup(kFunctionParameterText, name, "function parameter") + Limits(FunctionParameterTable[i]));
    }
    // The descriptions of elements stand in an array beside their names and need neither lookup.
    for (int i = 0; ElementTypeNames[i]; ++i)
        add("Elements", "el", ElementTypeNames[i], ElementTypeDescriptions[i]);
    for (int i = 0; CouplingTypeNames[i]; ++i)
        add("Couplings", "cp", CouplingTypeNames[i], Lookup(kCouplingText, CouplingTypeNames[i], "coupling"));
    for (int i = 0; BlockTypeNames[i]; ++i)
        add("Blocks", "bl", BlockTypeNames[i], FromTable(BlockDescriptionStart + i, BlockTypeNames[i], "block"));
    for (int i = 0; OperationNames[i]; ++i)
        add("Block operations", "bo", OperationNames[i],
            FromTable(OperationDescriptionStart + i, OperationNames[i], "block operation"));
    for (int i = 0; ControlParameterNames[i]; ++i) {
        std::string text = FromTable(ControlParameterDescriptionStart + i, ControlParameterNames[i], "RUN parameter");
        // Only the first ControlParameterRecordCount parameters have a record with default and
        // limits. The later ones get the description alone, and without this test the loop would
        // read past the records.
        if (i < ControlParameterRecordCount)
            text += Limits(ControlParameterTable[i]);
        add("RUN parameters", "rp", ControlParameterNames[i], text);
    }
    // This table is walked by its count and not up to a null pointer.
    for (int i = 0; i < VariableKindNameCount; ++i)
        add("Variable prefixes", "vk", VariableKindNames[i], Lookup(kVariableKindText, VariableKindNames[i], "prefix"));
    for (int i = 0; OutputFormNames[i]; ++i)
        add("Frequency-response forms", "of", OutputFormNames[i],
            Lookup(kOutputFormText, OutputFormNames[i], "output form"));
    for (int i = 0; IndependentVariableNames[i]; ++i)
        add("Built-in variables", "iv", IndependentVariableNames[i],
            Lookup(kIndependentText, IndependentVariableNames[i], "variable"));
    for (int i = 0; ParserOptionNames[i]; ++i)
        add("List options", "lo", ParserOptionNames[i], Lookup(kListOptionText, ParserOptionNames[i], "list option"));
    return words;
}

std::string ExamplePageName(const std::string& fileName)
{
    std::string page = fileName;
    // Turning the dot into an underscore keeps the extension in the page's name, so rc.prb and
    // rc.mod get the pages rc_prb.html and rc_mod.html instead of sharing one.
    std::replace(page.begin(), page.end(), '.', '_');
    return page + ".html";
}

// Joins the named example files with their notes and returns them sorted. Names come from the
// caller, not from a search of the folder, so a name without a file is an error and throws.
std::vector<ExampleFile> ReadExamples(const fs::path& folder, const std::vector<std::string>& names,
                                      const fs::path& notesFile)
{
    std::map<std::string, std::string> notes;
    // A notes file that is missing reads as empty text, so the examples simply have no notes.
    std::istringstream noteLines(ReadFile(notesFile));
    std::string line;
    while (std::getline(noteLines, line)) {
        // The first colon separates name and note, and later ones belong to the note: "rc.prb:
        // Look here: it falls" is stored under rc.prb with the rest as its text.
        const auto colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        // A name that appears twice keeps the note of its last line.
        notes[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    std::vector<ExampleFile> examples;
    for (const std::string& name : names) {
        const fs::path path = folder / name;
        // Screen layouts only arrange an example's windows.
        if (path.extension() == ".lay")
            continue;
        // Checked here because ReadFile would give an empty text for a missing file and the page
        // would come out blank. Layouts were skipped before this, so they need not exist.
        if (!fs::is_regular_file(path))
            throw std::runtime_error("cannot read the example " + path.string());
        ExampleFile example;
        example.name = name;
        example.text = ReadFile(path);
        example.title = TitleOf(example.text);
        // The count comes first because the index operator would add an empty entry for a name
        // without a note.
        example.note = notes.count(example.name) ? notes[example.name] : std::string();
        examples.push_back(std::move(example));
    }
    // Makes the index and the pages independent of the order in which the names were passed.
    std::sort(examples.begin(), examples.end(),
              [](const ExampleFile& a, const ExampleFile& b) { return a.name < b.name; });
    return examples;
}

// Returns false with the reason in error at the first failure. What was written until then stays
// in the target, and a later run overwrites it.
bool BuildHelp(const fs::path& source, const fs::path& examples, const std::vector<std::string>& exampleNames,
               const fs::path& target, std::string& error)
{
    std::error_code failure;
    // A folder that exists already is not a failure, so the help can be built again into the same
    // place.
    fs::create_directories(target, failure);
    if (failure) {
        error = "cannot make " + target.string() + ": " + failure.message();
        return false;
    }
    const std::string books = BooksLine();
    // If the source cannot be opened, the iterator starts at its end. The loop is then skipped,
    // and failure is looked at after it.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source, failure)) {
        const fs::path relative = fs::relative(entry.path(), source);
        // The walk meets a folder before what lies in it, so the target folder is there when its
        // first file is written.
        if (entry.is_directory()) {
            fs::create_directories(target / relative, failure);
            continue;
        }
        std::string text = ReadFile(entry.path());
        // Each marker, 12 characters long, gives way to the line of books. That line does not
        // contain the marker, so the search from the start comes to an end. Files with other
        // extensions are copied byte for byte.
        if (entry.path().extension() == ".html")
            for (std::size_t at = text.find("<!--books-->"); at != std::string::npos; at = text.find("<!--books-->"))
                text.replace(at, 12, books);
        if (!WriteFile(target / relative, text, error))
            return false;
    }
    if (failure) {
        error = "cannot read " + source.string() + ": " + failure.message();
        return false;
    }
    // Catches what the steps below throw: a word without a text, an example that cannot be read,
    // or a folder that cannot be made, since these calls of create_directories take no error code.
    try {
        // The notes are read from the source tree. This comes before the generated pages, so a
        // missing example stops the build before the first of them is written.
        const std::vector<ExampleFile> files = ReadExamples(examples, exampleNames, source / "examples" / "notes.txt");
        // The folders may not have come with the copied tree, and WriteFile does not make them.
        fs::create_directories(target / "glossary");
        fs::create_directories(target / "solver");
        fs::create_directories(target / "examples");
        // The chain stops at the first page that cannot be written, so error keeps the message for
        // that one.
        if (!WriteFile(target / "glossary" / "index.html", GlossaryPage(VocabularyWords()), error) ||
            !WriteFile(target / "solver" / "messages.html", MessagesPage(), error) ||
            !WriteFile(target / "examples" / "index.html", ExamplesIndex(files), error))
            return false;
        for (const ExampleFile& example : files)
            if (!WriteFile(target / "examples" / ExamplePageName(example.name), ExamplePage(example), error))
                return false;
    } catch (const std::exception& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

}  // namespace helpgen
