#pragma once

#include "platform/Seams.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QLineEdit;
class QTextBrowser;
class QToolButton;

// The help books in the program folder ("help/<book>/*.html") and the window
// that shows them. A place is a page relative to the help folder with an
// optional anchor: "guide/dialogs.html#d332".

namespace vexdesk {

class CStateContext;

// Topic numbers to places, read from "help/context.map": one "topic place"
// pair a line, '#' lines are comments.
class CHelpMap {
public:
    bool Load(const std::string& mapFile);
    void Add(int topic, const std::string& place) { m_places[topic] = place; }
    // Empty when the topic has no line of its own.
    std::string Find(int topic) const;
    const std::map<int, std::string>& Places() const noexcept { return m_places; }

private:
    std::map<int, std::string> m_places;
};

// The folder of a Help-menu book ("Course" -> "course").
std::string HelpBookFolder(const std::string& file);
// Where a request leads: a named book's start page; a topic's line of the map;
// a control's pop-up its dialog's place; a topic without a line its chapter
// (commands, windows, dialogs) and never nothing.
std::string ResolveHelpPlace(const CHelpMap& map, const platform::HelpRequest& request);
// The file of a place under the help folder, anchor cut off.
std::string HelpPlaceFile(const std::string& helpFolder, const std::string& place);
// The pop-up text of a place: the plain text of the table row or paragraph
// that holds its anchor, cells joined by ": "; empty when the page or the
// anchor is missing.
std::string HelpPopupText(const std::string& helpFolder, const std::string& place);

// A page of the help for the search: its place, its title, its index terms
// (the content of its "keywords" meta line) and its text without markup.
struct HelpSearchPage {
    std::string place;
    std::string title;
    std::string keywords;
    std::string text;
};

// The places of the pages that hold every word of the query, case ignored
// (a word also matches inside a longer one: "pulse" finds "pulses"), best
// first: pages that hold the words as one phrase, then pages whose title or
// index terms hold more of them, then the pages of the current book, then
// in the order given.
std::vector<std::string> SearchHelpPages(const std::vector<HelpSearchPage>& pages, const std::string& query,
                                         const std::string& currentBook);

// Back, forward, contents of the current book and a search through the
// pages of every book. One per program, made on first use.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(std::string helpFolder, QWidget* parent = nullptr);
    // Shows the place and raises the window; false when its page is missing.
    bool ShowPlace(const std::string& place);
    // The place shown, relative to the help folder; empty for a search's
    // result list.
    std::string CurrentPlace() const;
    // The book of the current place ("guide").
    std::string CurrentBook() const;
    // Lists the pages of every book that hold every word of the text, best
    // first (SearchHelpPages).
    void Search(const std::string& text);
    QTextBrowser* Browser() const noexcept { return m_browser; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowContents();
    // A modal dialog blocks every window outside its own; help shown while
    // one is open belongs to it until it goes, so it can be read, scrolled
    // and searched, while the windows the dialog blocks stay blocked.
    void JoinModalDialog();

    std::string m_helpFolder;
    QTextBrowser* m_browser;
    QLineEdit* m_search;
    QToolButton* m_back;
    QToolButton* m_forward;
    std::string m_lastBook = "guide";
    QPointer<QWidget> m_joined;
    QPointer<QWidget> m_returnTo;
};

// The program's help window; null until the first help request made it.
CHelpWindow* FindHelpWindow();
// Opens the program's help window at a place; false when help is missing.
bool OpenHelpPlace(const std::string& helpFolder, const std::string& place, QWidget* owner);

// The help window's place and page in a screen layout: kept when shown,
// reopened when the layout holds it.
void SaveHelpWindowState(CStateContext& context);
void RestoreHelpWindowState(CStateContext& context, const std::string& helpFolder, QWidget* owner);

}  // namespace vexdesk
