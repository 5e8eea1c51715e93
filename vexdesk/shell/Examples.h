#pragma once

#include <string>
#include <vector>

namespace platform {
class CTestHook;
}

// The examples installed below the program folder: "examples.index" names
// each example's folder, and a training card (an example page's link, or
// Help > Examples) copies an example into the data folder and opens it.

namespace vexdesk {

class CMainFrame;

// Appends the text's lines: up to CR, LF or the end, trimmed of blanks, tabs
// and line ends; CR LF and LF CR end one line; a final break leaves a last
// empty line.
void ReadLines(const std::string& text, std::vector<std::string>& lines);
// False when the file cannot be read.
bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines);

// The folder (relative to the program folder, "/"-separated, beginning with
// "examples/") of the first index line that names the example, ignoring
// case; empty when none does. Index folders may use "\" too.
std::string FindExampleFolder(const std::vector<std::string>& indexLines, const std::string& name);

// The index folder of the example a model is: one in an installed example
// folder by its folder and base name, one in the data folder (a copied
// example) by its base name alone; empty when it is none.
std::string FindExampleTopic(const std::string& modelPath, const std::string& programDir, const std::string& dataDir,
                             const std::vector<std::string>& indexLines);
// The same over the program's index.
std::string FindExampleTopic(const std::string& modelPath);
// The model's documentation archive (its whole file name and ".html.zip")
// exists, or it is an example. Answers are kept per folder and base name
// until the cache is emptied.
bool HasModelDocumentation(const std::string& modelPath);
// The next question about this model's documentation looks again.
void RemoveFromDocumentationCache(const std::string& modelPath);
void ClearModelDocumentationCache();
// The archive through the Java viewer; an example's page in the help window.
void ShowModelDocumentation(const std::string& modelPath);

// The files an example layout's "Path=./<name>" lines bring along: each
// window's file but listings (made by solving), a diagram's problem text
// too. A name with a folder part would reach outside the data folder and is
// left out.
std::vector<std::string> ExampleLayoutCopies(const std::vector<std::string>& layoutLines);
// Copies the layout and its files into the data folder and restores it
// there; false when the user keeps an existing copy or the restore fails.
// With solveMissingResults a listing older than its text is made again.
// Throws on an invalid data folder or a failed copy.
bool OpenExampleLayout(CMainFrame& frame, const std::string& layoutPath, bool solveMissingResults);

// Copies the example into the data folder and opens it, through its layout
// when it has one; action 1 also solves it when its results are missing or
// older than its text, and opens them.
void OnTrainingCard(CMainFrame& frame, int action, std::string name);
// A help page's training-card link, "tcard:<action>/<name>": the card runs
// once the link's handling is over. False for any other link.
bool OnTrainingCardLink(const std::string& link);

// tcard <action> <name>: the training card; "ok" (it runs next).
void InstallExampleTestVerbs(platform::CTestHook& hook, CMainFrame& frame);

}  // namespace vexdesk
