/*
 * Turns a help request into a place, which is a path below the help folder such as
 * "guide/commands.html" with an optional "#anchor", and shows that page in a window of its own.
 * ResolveHelpPlace picks the place from the map or a fallback page, and OpenHelpPlace creates the
 * shared window when there is none and has ShowPlace load the page. Search reads the pages from
 * disk and lists the hits as links in the same browser. While a modal dialog is up the window is
 * tied to it, and goes back to its owner once the dialog hides. The save and restore functions
 * keep the window's visibility, page and geometry in a state context.
 */
#include "vexdesk/shell/HelpWindow.h"

#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/Examples.h"
#include "vexdesk/shell/StateContext.h"
#include "utils/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace vexdesk {

// Adds to the entries already held, and a later line for the same topic replaces the earlier one.
// False means only that the file could not be opened; lines that do not parse are skipped.
bool CHelpMap::Load(const std::string& mapFile)
{
    std::ifstream in(mapFile);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int topic = 0;
        std::string place;
        // Both fields end at white space, so a place cannot hold a blank, and whatever follows it
        // on the line is ignored.
        if (line.empty() || line[0] == '#' || !(fields >> topic >> place))
            continue;
        m_places[topic] = place;
    }
    return true;
}

// An empty answer means the topic has no entry; ResolveHelpPlace relies on that to go on to its
// fallbacks.
std::string CHelpMap::Find(int topic) const
{
    const auto found = m_places.find(topic);
    return found == m_places.end() ? std::string() : found->second;
}

std::string HelpBookFolder(const std::string& file)
{
    std::string folder = file;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may give for letters outside ASCII.
    std::transform(folder.begin(), folder.end(), folder.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folder;
}

// The first rule that fits wins: a named file, topic 0, a control topic, the map, then the general
// page of the topic's range. Whether the page exists is not checked here; ShowPlace does that.
std::string ResolveHelpPlace(const CHelpMap& map, const platform::HelpRequest& request)
{
    if (!request.file.empty())
        return HelpBookFolder(request.file) + "/index.html";
    int topic = static_cast<int>(request.id);
    if (topic == 0)
        return "guide/index.html";
    // A control's own entry comes first. Without one, a control of no known dialog gets the
    // general dialogs page, and any other control takes on its dialog's topic and goes through the
    // map lookup below.
    if (topic >= FirstControlTopic) {
        const int dialog = DialogOfControlTopic(topic);
        const std::string own = map.Find(topic);
        if (!own.empty() || dialog < 0)
            return own.empty() ? "guide/dialogs.html" : own;
        topic = DialogHelpTopic(dialog);
    }
    if (std::string place = map.Find(topic); !place.empty())
        return place;
    // The range tests are half-open and need the First... constants in ascending order: commands,
    // views, dialogs, controls. A topic below the first range falls through to the guide's start
    // page.
    if (topic >= FirstCommandTopic && topic < FirstViewTopic)
        return "guide/commands.html";
    if (topic >= FirstViewTopic && topic < FirstDialogTopic)
        return "guide/windows.html";
    if (topic >= FirstDialogTopic && topic < FirstControlTopic)
        return "guide/dialogs.html";
    return "guide/index.html";
}

std::string HelpPlaceFile(const std::string& helpFolder, const std::string& place)
{
    // Without a '#', find gives npos and substr keeps the whole place; "guide/a.html#b" and
    // "guide/a.html" name the same file.
    return helpFolder + "/" + place.substr(0, place.find('#'));
}

namespace {

// The QPointer turns null when the window is destroyed, for instance along with its owner, so the
// next OpenHelpPlace creates a new one instead of using a dangling pointer.
QPointer<CHelpWindow> g_window;

QToolButton* MakeButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

// The text of a page without its tags, for the search.
QString PlainText(const QString& html)
{
    static const QRegularExpression tags("<[^>]*>");
    QString text = html;
    text.remove(tags);
    // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" stays as the text
    // "<b>". "&amp;" must come last: "&amp;lt;" then ends as "&lt;" and is not decoded twice into
    // "<".
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// The fallback serves only a page without a title element; an empty element gives an empty title.
QString PageTitle(const QString& html, const QString& fallback)
{
    static const QRegularExpression title("<title>([^<]*)</title>", QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(html);
    return match.hasMatch() ? PlainText(match.captured(1)).trimmed() : fallback;
}

QString PageKeywords(const QString& html)
{
    // Matches only when name stands directly before content and both use double quotes; a tag
    // written otherwise counts as no keywords.
    static const QRegularExpression keywords("<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\"",
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = keywords.match(html);
    return match.hasMatch() ? PlainText(match.captured(1)) : QString();
}

// Every page of every book under the help folder, books and pages by name.
std::vector<HelpSearchPage> ReadHelpPages(const std::string& helpFolder)
{
    std::vector<HelpSearchPage> pages;
    const QDir root(QString::fromStdString(helpFolder));
    // Only pages directly inside a book folder are read, neither those in the help folder itself
    // nor those in deeper folders. The name order here is also the last tie-break of the search
    // ranking.
    for (const QString& book : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folder(root.filePath(book));
        for (const QString& name : folder.entryList({"*.html"}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString html = QString::fromUtf8(file.readAll());
            // White space is collapsed so that a phrase broken over two lines in the HTML still
            // matches as a phrase.
            pages.push_back({(book + "/" + name).toStdString(), PageTitle(html, name).toStdString(),
                             PageKeywords(html).toStdString(), PlainText(html).simplified().toStdString()});
        }
    }
    return pages;
}

// Pages of the books are HTML; any other file a page links to (the problem
// files of the tutorials) shows as its plain text, not parsed as markup that
// would fold its lines and swallow what stands between '<' and '>'.
class CHelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QString suffix = QFileInfo(name.path()).suffix().toLower();
        if (type != QTextDocument::HtmlResource || suffix == "html" || suffix == "htm")
            return QTextBrowser::loadResource(type, name);
        const QUrl url = name.isRelative() ? source().resolved(name) : name;
        QFile file(url.toLocalFile());
        // The isLocalFile test stands first so that nothing is opened for other URLs; those and
        // unreadable files are left to the base class.
        if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly))
            return QTextBrowser::loadResource(type, name);
        return QString("<pre>" + QString::fromUtf8(file.readAll()).toHtmlEscaped() + "</pre>");
    }
};

}  // namespace

// Gives the text at an anchor as a single line, for a popup. The answer is empty when the place
// has no anchor, the page cannot be read, the id is not in it, or the closing tag is not found.
std::string HelpPopupText(const std::string& helpFolder, const std::string& place)
{
    const std::size_t hash = place.find('#');
    QFile file(QString::fromStdString(HelpPlaceFile(helpFolder, place)));
    if (hash == std::string::npos || !file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    const QString anchor = "id=\"" + QString::fromStdString(place.substr(hash + 1)) + "\"";
    const qsizetype at = html.indexOf(anchor);
    if (at < 0)
        return {};
    // The row holding the anchor, else the element it stands on.
    qsizetype from = html.lastIndexOf("<tr", at);
    qsizetype to = from < 0 ? -1 : html.indexOf("</tr>", at);
    // A "</tr>" between the row's start and the anchor means that row had already ended, so the
    // anchor stands outside it and its own element is taken instead.
    if (from < 0 || to < 0 || html.lastIndexOf("</tr>", at) > from) {
        from = html.lastIndexOf('<', at);
        // The tag name runs from after '<' to the first blank or '>'. For <h2 id="x"> the blank is
        // 3 past '<', so 3 - 1 = 2 characters give "h2" and "</h2>" is looked for.
        const QString tag = html.mid(from + 1, html.indexOf(QRegularExpression("[ >]"), from) - from - 1);
        to = html.indexOf("</" + tag + ">", at);
    }
    if (to < 0)
        return {};
    QString row = html.mid(from, to - from);
    // Must happen before PlainText, which drops tags without leaving a gap. "<td>Name</td><td>The
    // file</td>" becomes "Name: The file" rather than "NameThe file".
    row.replace(QRegularExpression("</t[dh]>\\s*<t[dh][^>]*>"), ": ");
    return PlainText(row).simplified().toStdString();
}

// Qt::Window makes this a top-level window even with a parent; the parent still owns and deletes
// it.
CHelpWindow::CHelpWindow(std::string helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_helpFolder(std::move(helpFolder))
{
    setObjectName("HelpWindow");
    setWindowTitle("Morvex Help");
    // With setOpenLinks off below, a click only emits anchorClicked, and the handler connected at
    // the end of this constructor decides what opens.
    m_browser = new CHelpBrowser(this);
    // Pages link to pages; nothing leaves the help folder.
    m_browser->setOpenLinks(false);
    m_browser->setSearchPaths({QString::fromStdString(m_helpFolder)});
    m_back = MakeButton("Back", this);
    m_forward = MakeButton("Forward", this);
    QToolButton* contents = MakeButton("Contents", this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText("Search the help");
    m_search->setClearButtonEnabled(true);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(contents);
    bar->addStretch();
    bar->addWidget(m_search, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    resize(720, 600);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(contents, &QToolButton::clicked, this, &CHelpWindow::ShowContents);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Search(m_search->text().toStdString()); });
    // Follows links, Back and Forward as well as ShowPlace. When the page belongs to no book the
    // last one is kept, so Contents and the search ranking still have a book to work with.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        if (const std::string book = CurrentBook(); !book.empty())
            m_lastBook = book;
    });
    // Only pages of the help folder open; any other link is ignored.
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // The examples book opens examples through training-card links.
        if (OnTrainingCardLink(link.toString().toStdString()))
            return;
        // Relative links count from the page being shown, not from the help folder.
        const QUrl url = link.isRelative() ? m_browser->source().resolved(link) : link;
        if (url.isLocalFile() && QFile::exists(url.toLocalFile()))
            m_browser->setSource(url);
    });
}

// When the page's file is missing this answers false before touching anything, so the window keeps
// its page and its visibility.
bool CHelpWindow::ShowPlace(const std::string& place)
{
    const std::string file = HelpPlaceFile(m_helpFolder, place);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    // The anchor is set as a fragment of its own because fromLocalFile would take a '#' as part of
    // the file name.
    if (const std::size_t hash = place.find('#'); hash != std::string::npos)
        url.setFragment(QString::fromStdString(place.substr(hash + 1)));
    m_browser->setSource(url);
    m_lastBook = place.substr(0, place.find('/'));
    // The window help was asked from takes the keys again when help goes.
    if (QWidget* from = QApplication::activeWindow(); from && from != this)
        m_returnTo = from;
    // Joined before it shows, help is never a window the dialog blocks.
    winId();
    JoinModalDialog();
    if (!isVisible())
        show();
    raise();
    activateWindow();
    return true;
}

// Makes help a transient child of the active modal dialog, or of the owner window when there is
// none. May be called repeatedly: a dialog already joined does not get a second event filter.
void CHelpWindow::JoinModalDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* handle = windowHandle();
    // The handle is null until the native window exists, which is why ShowPlace calls winId()
    // before this.
    if (!handle)
        return;
    QWindow* owner = parentWidget() ? parentWidget()->window()->windowHandle() : nullptr;
    QWindow* dialog = modal && modal != this && !isAncestorOf(modal) ? modal->window()->windowHandle() : nullptr;
    if (dialog && modal != m_joined) {
        // Only one dialog is watched at a time. When a second opens over the first, the first
        // loses its filter here and is joined again after the second hides.
        if (m_joined)
            m_joined->removeEventFilter(this);
        m_joined = modal;
        modal->installEventFilter(this);
        // Covers a dialog that is deleted; the queued call runs from the event loop, after its
        // destructor has finished.
        connect(modal, &QObject::destroyed, this, [this] { JoinModalDialog(); }, Qt::QueuedConnection);
    }
    handle->setTransientParent(dialog ? dialog : owner);
}

void CHelpWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only a window still on screen is activated again. The pointer is cleared afterwards, so a
    // later hide does not go back to an outdated window.
    if (m_returnTo && m_returnTo->isVisible()) {
        m_returnTo->raise();
        m_returnTo->activateWindow();
    }
    m_returnTo = nullptr;
}

// Watches the joined dialog without swallowing events: the base class answer is passed on, so the
// dialog still gets them.
bool CHelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Coming back to the dialog brings it in front of help.
    if (watched == m_joined && event->type() == QEvent::WindowActivate)
        m_joined->raise();
    // The dialog went: back to the owner, or to the dialog still open below.
    if (watched == m_joined && event->type() == QEvent::Hide) {
        m_joined->removeEventFilter(this);
        // The timer below already does the rejoining, so the destroyed signal must not trigger it
        // again.
        disconnect(m_joined, &QObject::destroyed, this, nullptr);
        m_joined = nullptr;
        // Waits for the event loop so that the hiding has run to its end before the active modal
        // dialog is asked for.
        QTimer::singleShot(0, this, [this] { JoinModalDialog(); });
    }
    return QWidget::eventFilter(watched, event);
}

// The reverse of ShowPlace: the page's path relative to the help folder, with its anchor. Empty
// when the source is not a local file or lies outside the folder, where the relative path begins
// with "..".
std::string CHelpWindow::CurrentPlace() const
{
    const QUrl source = m_browser->source();
    if (!source.isLocalFile())
        return {};
    const QString relative = QDir(QString::fromStdString(m_helpFolder)).relativeFilePath(source.toLocalFile());
    if (relative.startsWith(".."))
        return {};
    std::string place = relative.toStdString();
    if (source.hasFragment())
        place += "#" + source.fragment().toStdString();
    return place;
}

std::string CHelpWindow::CurrentBook() const
{
    const std::string place = CurrentPlace();
    const std::size_t slash = place.find('/');
    return slash == std::string::npos ? std::string() : place.substr(0, slash);
}

void CHelpWindow::ShowContents()
{
    // Uses the remembered book instead of CurrentBook, which may be empty. If the book has no
    // index page, nothing changes.
    ShowPlace(m_lastBook + "/index.html");
}

// A page is a hit when its title, keywords and text together hold every word, ignoring case and
// also inside longer words. Hits holding the words as a phrase come first, then those with more
// words in title or keywords, then those of the current book.
std::vector<std::string> SearchHelpPages(const std::vector<HelpSearchPage>& pages, const std::string& query,
                                         const std::string& currentBook)
{
    // Quotation marks are dropped: a quoted phrase is not required, only ranked higher.
    const QString simplified = QString::fromStdString(query).simplified().remove('"');
    const QStringList words = simplified.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // The place points into the caller's pages, which stay unchanged while the hits exist.
    struct Hit {
        bool phrase;
        qsizetype indexed;
        bool current;
        std::size_t order;
        const std::string* place;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const HelpSearchPage& page = pages[i];
        const QString index = QString::fromStdString(page.title + " " + page.keywords);
        const QString all = index + " " + QString::fromStdString(page.text);
        if (!std::all_of(words.begin(), words.end(),
                         [&all](const QString& word) { return all.contains(word, Qt::CaseInsensitive); }))
            continue;
        const qsizetype indexed = std::count_if(words.begin(), words.end(), [&index](const QString& word) {
            return index.contains(word, Qt::CaseInsensitive);
        });
        // The added "/" keeps a book "guide" from also matching pages of a book "guide2".
        const bool current = page.place.rfind(currentBook + "/", 0) == 0;
        // With a single word the phrase would match on every hit and say nothing, so it counts
        // only from two words on.
        hits.push_back({words.size() > 1 && all.contains(simplified, Qt::CaseInsensitive), indexed, current, i,
                        &page.place});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // False sorts before true, hence the negations. For two words, a phrase hit with none
        // indexed gives (false, 0, ...) and precedes a hit without the phrase but with both
        // indexed, (true, -2, ...). The page order is unique, so the result does not vary between
        // runs.
        return std::tuple(!a.phrase, -a.indexed, !a.current, a.order) <
               std::tuple(!b.phrase, -b.indexed, !b.current, b.order);
    });
    std::vector<std::string> places;
    for (const Hit& hit : hits)
        places.push_back(*hit.place);
    return places;
}

void CHelpWindow::Search(const std::string& text)
{
    const QString query = QString::fromStdString(text).simplified();
    if (query.isEmpty())
        return;
    const std::vector<HelpSearchPage> pages = ReadHelpPages(m_helpFolder);
    const QDir root(QString::fromStdString(m_helpFolder));
    // Each hit names its book by the title of the book's start page.
    const auto bookTitle = [&pages](const std::string& book) {
        const auto start = std::find_if(pages.begin(), pages.end(),
                                        [&book](const HelpSearchPage& page) { return page.place == book + "/index.html"; });
        // A book without a start page is listed under its folder name.
        return QString::fromStdString(start == pages.end() ? book : start->title);
    };
    QString list;
    const std::vector<std::string> found = SearchHelpPages(pages, text, m_lastBook);
    for (const std::string& place : found) {
        // Always finds a page, since the places come from this same vector; that is why the result
        // is used unchecked below.
        const auto page = std::find_if(pages.begin(), pages.end(),
                                       [&place](const HelpSearchPage& candidate) { return candidate.place == place; });
        // Links are absolute file URLs, so the click handler need not resolve them against the
        // source of a result list that is no page itself.
        list += "<li><a href=\"" + QUrl::fromLocalFile(root.filePath(QString::fromStdString(place))).toString() +
                "\">" + QString::fromStdString(page->title).toHtmlEscaped() + "</a> (" +
                bookTitle(place.substr(0, place.find('/'))).toHtmlEscaped() + ")</li>";
    }
    const QString heading = "Pages with \"" + query.toHtmlEscaped() + "\"";
    m_browser->setHtml("<h2>" + heading + "</h2>" +
                       (found.empty() ? QString("<p>No page holds every word.</p>") : "<ul>" + list + "</ul>"));
}

// Null before the first opening and after the window is destroyed; a hidden window is still
// returned.
CHelpWindow* FindHelpWindow()
{
    return g_window;
}

// The folder and owner count only when the window is created; an existing one keeps its own. A
// missing page can leave a newly created window that is not shown.
bool OpenHelpPlace(const std::string& helpFolder, const std::string& place, QWidget* owner)
{
    if (!g_window)
        g_window = new CHelpWindow(helpFolder, owner);
    return g_window->ShowPlace(place);
}

void SaveHelpWindowState(CStateContext& context)
{
    const bool shown = g_window && g_window->isVisible();
    context.WriteInt("Help", shown ? 1 : 0);
    // The page and geometry written earlier stay untouched when help is not shown.
    if (!shown)
        return;
    context.WriteString("HelpPage", g_window->CurrentPlace());
    // Leaves out the window frame, matching the setGeometry on restoring; a saved value reads
    // "100,80,720,600" for x, y, width and height.
    const QRect area = g_window->geometry();
    context.WriteString("HelpPlace", std::to_string(area.x()) + "," + std::to_string(area.y()) + "," +
                                         std::to_string(area.width()) + "," + std::to_string(area.height()));
}

void RestoreHelpWindowState(CStateContext& context, const std::string& helpFolder, QWidget* owner)
{
    // A missing entry counts as hidden, and a window already open is then hidden as well.
    if (context.GetInt("Help", 0) == 0) {
        if (g_window)
            g_window->hide();
        return;
    }
    std::string page = context.GetString("HelpPage");
    if (page.empty())
        page = "guide/index.html";
    // Must come before the geometry is applied, as it creates the window that g_window is used for
    // below.
    if (!OpenHelpPlace(helpFolder, page, owner))
        return;
    int x = 0, y = 0, width = 0, height = 0;
    char comma = 0;
    std::istringstream area(context.GetString("HelpPlace"));
    // The separators are read but not compared. Text without four numbers, or with a size of zero
    // or less, leaves the window's geometry as it is.
    if (!(area >> x >> comma >> y >> comma >> width >> comma >> height) || width <= 0 || height <= 0)
        return;
    // A layout written on a larger screen, or edited by hand, must neither
    // hide the window nor make it huge (its backing store grows with it).
    utils::WindowRect place{x, y, static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width, INT32_MAX)),
                            static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + height, INT32_MAX))};
    if (const QScreen* screen = g_window->screen() ? g_window->screen() : QGuiApplication::primaryScreen()) {
        // The far edges are computed as start plus size because QRect::right() is one less: for a
        // screen 1920 wide from 0 it gives 1919, while the edge needed is 1920.
        const QRect available = screen->availableGeometry();
        place = utils::FitToArea(place, {available.left(), available.top(), available.left() + available.width(),
                                         available.top() + available.height()});
    }
    g_window->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
}

}  // namespace vexdesk
