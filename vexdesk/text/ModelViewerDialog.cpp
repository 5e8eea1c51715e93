#include "vexdesk/text/ModelViewerDialog.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/ChildFrame.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {

namespace {

platform::DialogTemplate ModelViewerTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = CModelViewerDialog::IDD;
    dialog.caption = "Submodel Text";
    dialog.width = 400;
    dialog.height = 300;
    return dialog;
}

}  // namespace

namespace {

const std::string kModelViewerKeyword = "DEFMAC";

bool ModelViewerKeywordAt(const std::string& text, std::size_t at)
{
    if (at + kModelViewerKeyword.size() > text.size() ||
        !utils::EqualsNoCase(text.substr(at, kModelViewerKeyword.size()), kModelViewerKeyword))
        return false;
    const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    return at == 0 || !identifier(text[at - 1]);
}

// Where the keyword in front of a local submodel's name ends, across white
// space and "::" comments; npos when something else stands in front.
std::size_t ModelViewerKeywordEnd(const std::string& text, std::size_t name)
{
    std::size_t at = name;
    for (;;) {
        while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])))
            --at;
        if (at >= kModelViewerKeyword.size() && ModelViewerKeywordAt(text, at - kModelViewerKeyword.size()))
            return at;
        const std::size_t lineEnd = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        const std::size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
        const std::size_t comment = text.find("::", lineStart);
        if (comment == std::string::npos || comment >= at)
            return std::string::npos;
        at = comment;
    }
}

}  // namespace

std::string LocalDefinitionText(const std::string& text, int start, int end)
{
    const std::size_t size = text.size();
    const std::size_t begin = std::min(size, static_cast<std::size_t>(std::max(0, start)));
    std::size_t from = begin + kModelViewerKeyword.size();
    if (!ModelViewerKeywordAt(text, begin))
        if (const std::size_t keywordEnd = ModelViewerKeywordEnd(text, begin); keywordEnd != std::string::npos)
            from = keywordEnd;
    from = std::min(size, from);
    const std::size_t to = std::min(size, static_cast<std::size_t>(std::max(0, end)));
    return to > from ? text.substr(from, to - from) : std::string();
}

CModelViewerDialog::CModelViewerDialog(std::string path, const std::pair<int, int>* range, QWidget* parent)
    : CDialog(ModelViewerTemplate(), parent), m_path(std::move(path))
{
    if (range) {
        m_hasRange = true;
        m_range = *range;
    }
}

CModelViewerDialog::~CModelViewerDialog()
{
    // Opened over a document window's dialog, the view may have become that
    // window's active view on taking the focus: it must not stay so once gone.
    if (m_view)
        if (platform::CMDIChildFrame* frame = m_view->GetParentFrame(); frame && frame->GetActiveView() == m_view)
            frame->SetActiveView(nullptr);
    // The view goes before the document it shows.
    if (m_view && m_document)
        m_document->RemoveView(m_view);
    delete m_view;
}

bool CModelViewerDialog::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    // The template's size in dialog units (a quarter of a character wide, an
    // eighth of a line high): room for a submodel's lines from the start.
    const QFontMetrics metrics(font());
    resize(Template().width * metrics.averageCharWidth() / 4, Template().height * metrics.height() / 8);
    auto document = std::make_unique<CModelDoc>();
    if (!document->OnOpenDocument(m_path))
        return result;
    m_document = std::move(document);
    m_view = new CModelView(0, this);
    QLayout* layout = this->layout();
    if (!layout)
        layout = new QVBoxLayout(this);
    // The view takes all the room: the form's stretch below its (here no)
    // rows goes.
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        for (int i = box->count() - 1; i >= 0; --i)
            if (box->itemAt(i)->spacerItem())
                delete box->takeAt(i);
        box->insertWidget(0, m_view, 1);
    } else {
        layout->addWidget(m_view);
    }
    m_view->show();
    m_document->AddView(m_view);
    // No path on the copy: a document with one removes the backup of that
    // file when its modified mark clears, and an editor may own that backup.
    m_view->OnInitialUpdate();
    const int templateIndex =
        utils::EqualsNoCase(utils::GetExtension(m_path), "prb") ? doctemplate::Problem : doctemplate::Submodel;
    // The file's own bytes: the buffer would give every line a CR LF.
    std::string text;
    if (const CInputDoc* open = GetTextServices().FindOpenTextDocument(templateIndex, m_path)) {
        text = open->GetText();
    } else if (std::ifstream in{m_path, std::ios::binary}) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    }
    // The offsets were taken from this very text, its own line ends counted.
    if (m_hasRange)
        text = LocalDefinitionText(text, m_range.first, m_range.second);
    m_document->ReplaceText(text, m_view, 0);
    m_document->GetTextBuffer().SetReadOnly(true);
    return result;
}

void ShowModelViewer(const std::string& path, const std::pair<int, int>* range, QWidget* parent)
{
    // Over the parent's window, outside any document window: its view inside
    // a child frame would become that frame's active view, left dangling
    // there once the viewer has gone.
    const QPointer<CModelViewerDialog> viewer = new CModelViewerDialog(path, range, parent ? parent->window() : nullptr);
    viewer->DoModal();
    delete viewer.data();
}

}  // namespace vexdesk
