#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileWatchingDocument.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/base/AutosavedCopy.h"
#include "vexdesk/text/base/DocumentBackup.h"

namespace platform {
class CDocManager;
class CDocTemplate;
class CDocument;
class CMDIFrame;
class CView;
class CViewBase;
}  // namespace platform

// Finding, opening, saving and showing documents, the program's folders, the
// file dialogs of the File menu and outside viewers. The template indices
// (doctemplate, beside the text services) are those of the application's
// registration order.

namespace vexdesk {

// Commands of the File Open pop-up menu.
inline constexpr int FileOpenCommand = 57601;
inline constexpr int FirstFileOpenKind = 6073;
inline constexpr int LastFileOpenKind = 6080;

// Documents that watch their files implement this; the others are skipped.
using IFileWatchingDocument = platform::IFileWatchingDocument;

// The application's template of the index; null when there is none.
platform::CDocTemplate* GetDocTemplate(const platform::CDocManager& documents, int index);
platform::CDocTemplate* GetDocTemplate(int index);

// The absolute path with "." and ".." resolved and links followed as far as
// the path exists.
std::string CanonicalPath(const std::string& path);
// The first document of the template whose canonical path equals the path's;
// with baseName, whose base name (no folder, no extension) equals the text
// ignoring letter case. Null when none.
platform::CDocument* FindOpenDocument(const platform::CDocTemplate* docTemplate, const std::string& path,
                                      bool baseName = false);
platform::CDocument* FindOrOpenDocument(platform::CDocTemplate* docTemplate, const std::string& path,
                                        bool makeVisible = true);
platform::CViewBase* GetDocumentView(const platform::CDocument* document, int n);
platform::CViewBase* FindDocumentView(const platform::CDocTemplate* docTemplate, const std::string& path, int n,
                                      bool baseName = false);
// The n-th view of the open document, its window brought to the front; else
// the template opens the path. Null when that fails.
platform::CViewBase* ShowDocumentView(platform::CDocTemplate* docTemplate, const std::string& path,
                                      bool makeVisible = true, int n = 0, bool baseName = false);
// Makes the view's document window the active one of the main frame.
void ActivateViewFrame(platform::CViewBase* view);
platform::CView* GetActiveView();

// The template whose document name is the name; else, for a name longer than
// 3 characters, the name without its first and last three characters.
platform::CDocTemplate* FindDocTemplateByName(const platform::CDocManager& documents, const std::string& name);
// By the second "\n" field of a string-table text.
platform::CDocTemplate* FindDocTemplateByString(const platform::CDocManager& documents, unsigned int stringId);

// Saves every modified problem, submodel, diagram, symbol library and LaTeX
// document, or backup copies of them; false at the first failure of a save.
// A text whose backup copy is newer than its last change is not copied
// again, and no copy replaces a file the program did not write (the user's
// own): it goes under a name in the program's folder of copies instead, and
// a document without any copy is told once, the others' copies still made.
// written, when given, counts the files written.
bool SaveModifiedDocuments(const platform::CDocManager& documents, bool backup, int* written = nullptr);
// The open texts a run of the problem may read that are modified: the
// problem's own and every submodel's.
std::vector<std::string> UnsavedRunInputs(const platform::CDocManager& documents, const std::string& problem);
void CheckDocumentsOnDisk(const platform::CDocManager& documents);
void NotifyFileChanged(const platform::CDocManager& documents, const std::string& path);
// Calls visit with each open problem and submodel text of the program's
// templates.
void ForEachOpenInputDoc(const std::function<void(CInputDoc&)>& visit);

// "rc.prb" <-> "rc.backup.prb".
std::string MakeBackupPath(const std::string& path, bool toBackup);

// The folder of the running program.
std::string GetProgramDir();
int GetModelDirCount();
// Folder 0 is the program's "submodels"; the others are settings.
std::string GetModelDir(int i, const std::string& programDir);
std::string GetModelDir(int i);
std::string GetModelDirs(const std::string& separator, const std::string& programDir);
std::string GetModelDirs(const std::string& separator);
// $XDG_DATA_HOME/QOR (~/.local/share/QOR), made with mode 0700 when missing:
// an installed program's own folder is not writable.
std::string DefaultDataDir();
// The data setting, else the default; without a trailing "/".
std::string GetDataDir();

// A file dialog over the file-dialog seam: the chosen path, empty on Cancel.
// The filter index (from 1) preselects and, on OK, receives the user's.
// With several given, an open dialog takes several files and puts them all
// there.
std::string PromptFileName(bool open, const std::string& defaultName, bool useDefault, const std::string& initialDir,
                           unsigned int titleId, int* filterIndex, const std::string& filter,
                           std::vector<std::string>* several = nullptr);
// Opens a file by its kind when no template is given; empty: the document
// manager's own choice.
using DocumentOpener = std::function<platform::CDocument*(const std::string& path)>;
// Opens the chosen file with the template (or the opener); the file's folder
// goes to folderOut.
bool PromptAndOpenDocument(platform::CDocManager& documents, const std::string& filter, const std::string& initialDir,
                           int* filterIndex, platform::CDocTemplate* docTemplate, std::string* folderOut,
                           const DocumentOpener& opener = {});
// The filter of File Open: problem, submodel, diagram, symbol library, result
// text, LaTeX, screen layout, all files.
std::string OpenFileFilter(const platform::CDocManager& documents);
// File Open: starts in the active document's folder (else the folder last
// opened from) and opens every file chosen.
void OnFileOpen(platform::CDocManager& documents, const DocumentOpener& opener = {},
                const std::string& activeDocumentPath = {});
// The commands 6073-6080 of the File Open pop-up; false for others.
bool OnFileOpenKind(platform::CDocManager& documents, int command, const DocumentOpener& opener = {});

// The viewer set for html, ps or pdf when it is a file, else the desktop's
// opener; empty when there is neither.
std::string ViewerProgram(const std::string& extension);
// Opens the file in that viewer; started from an argument vector, never
// through a shell.
void OpenWithViewer(const std::string& extension, const std::string& path);
// The Java runtime: the setting, then $JAVA_HOME/bin/java, then java on the
// path; empty when there is none.
std::string GetJavaRuntimeCommand();

// Pieces of the text cut at separators outside double quotes; the quotes go.
int SplitStringToList(std::vector<std::string>& pieces, const std::string& text, char separator);

// The frame's File Open commands (57601, 6073-6080), the Help-menu files and
// F1 on the frame; the program's help viewer. Called once by the main frame.
void InstallDocumentServices(platform::CMDIFrame& frame);

}  // namespace vexdesk
