/*
 * Drives a text view from text arguments and answers with one string, which starts with "error" on
 * failure. Registration wraps the handlers so that the active view is looked up when a verb runs,
 * not when it is registered. The handler then works on that view's editor or document and builds
 * the answer.
 */
#include "vexdesk/text/TextTestVerbs.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>
#include <sstream>

#include "platform/TestHook.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"

namespace vexdesk {

std::string RunCaretVerb(CInputView& view, const std::string& arguments)
{
    std::istringstream in(arguments);
    editkit::TextPoint position;
    // Both numbers must parse, so "12" alone is refused before the view is touched; text after the
    // second number is ignored.
    if (!(in >> position.line >> position.column))
        return "error caret needs a line and a column";
    view.GetEditor()->setFocus();
    view.SetCursorPos(position);
    return "ok";
}

std::string RunTypeVerb(editkit::CCrystalEditView& view, const std::string& arguments)
{
    view.GetEditor()->setFocus();
    QString text = QString::fromStdString(arguments);
    // Every backslash followed by n becomes a line break; no escape keeps that pair literal.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    view.GetEditor()->insertPlainText(text);
    return "ok";
}

std::string RunFindVerb(CInputView& view, const std::string& arguments)
{
    if (!view.FindNext({QString::fromStdString(arguments)}))
        return "error not found";
    const QTextCursor match = view.GetEditor()->textCursor();
    // The column counts characters from the start of the block, a tab as one: a match at position
    // 25, in block 3 that begins at 20, answers "3 5".
    const QTextBlock line = view.GetEditor()->document()->findBlock(match.selectionStart());
    return std::to_string(line.blockNumber()) + " " + std::to_string(match.selectionStart() - line.position());
}

std::string RunReplaceVerb(CInputView& view, const std::string& arguments)
{
    // Only the first tab separates; later ones belong to the replacement, which may also be empty.
    const std::size_t tab = arguments.find('\t');
    if (tab == std::string::npos)
        return "error replace needs what, a tab and the replacement";
    const int count = view.ReplaceAll({QString::fromStdString(arguments.substr(0, tab))},
                                      QString::fromStdString(arguments.substr(tab + 1)));
    return "ok " + std::to_string(count);
}

void RegisterTextTestVerbs(platform::CTestHook& hook, std::function<CInputView*()> activeView)
{
    // The returned closure holds copies of the getter and the handler, since it runs after this
    // function has returned. An empty getter counts as no active view.
    auto withView = [activeView](std::function<std::string(CInputView&, const std::string&)> verb) {
        return [activeView, verb](const std::string& arguments) -> std::string {
            CInputView* view = activeView ? activeView() : nullptr;
            return view ? verb(*view, arguments) : std::string("error no text view");
        };
    };
    hook.AddVerb("caret", withView(RunCaretVerb));
    hook.AddVerb("type", withView([](CInputView& view, const std::string& arguments) {
        return RunTypeVerb(view, arguments);
    }));
    hook.AddVerb("replace", withView(RunReplaceVerb));
    hook.AddVerb("gotoline", withView([](CInputView& view, const std::string& arguments) {
        // Text without a leading number gives 0, which is passed on as it is.
        view.GoToLine(std::atoi(arguments.c_str()));
        return std::string("ok");
    }));
    hook.AddVerb("underlines", withView([](CInputView& view, const std::string&) { return view.UnderlinesJson(); }));
    hook.AddVerb("parses", withView([](CInputView& view, const std::string&) {
        CInputDoc* document = view.GetInputDoc();
        if (!document)
            return std::string("error no document");
        return std::to_string(document->GetParseCount()) + (document->IsStale() ? " stale " : " current ") +
               std::to_string(document->GetBesideParseCount()) + " beside";
    }));
    // How many times the text was copied whole since it was opened.
    hook.AddVerb("textreads", withView([](CInputView& view, const std::string&) {
        return view.GetTextBuffer() ? std::to_string(view.GetTextBuffer()->GetWholeTextReads())
                                    : std::string("error no text");
    }));
    // Queued: the menu runs its own loop, in which the hook's "popup" chooses.
    hook.AddVerb("textmenu", withView([](CInputView& view, const std::string&) {
        const QRect caret = view.GetEditor()->cursorRect();
        // Half a character right of the caret, so that the point falls on the character and not on
        // its edge.
        const QPoint point(caret.left() + view.GetCharWidth() / 2, caret.center().y());
        const QPointer<CInputView> target(&view);
        // The answer is returned before the menu opens. The view may be closed in between, so the
        // call holds a pointer that turns null with it.
        QTimer::singleShot(0, &view, [target, point] {
            if (target)
                target->OnContextMenu(point);
        });
        return std::string("ok");
    }));
    hook.AddVerb("doctext", withView([](CInputView& view, const std::string&) {
        CInputDoc* document = view.GetInputDoc();
        // Quoting keeps a text of many lines on one answer line.
        return document ? platform::JsonQuote(document->GetText()) : std::string("error no document");
    }));
}

}  // namespace vexdesk
