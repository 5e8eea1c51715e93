#include "vexdesk/text/ModelViewerDialog.h"

#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <sstream>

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

std::string LocalDefinitionText(const std::string& text, int start, int end)
{
    const std::size_t size = text.size();
    const std::size_t from = std::min(size, static_cast<std::size_t>(std::max(0, start) + 6));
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
    // The view goes before the document it shows.
    if (m_view && m_document)
        m_document->RemoveView(m_view);
    delete m_view;
}

bool CModelViewerDialog::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    auto document = std::make_unique<CModelDoc>();
    if (!document->OnOpenDocument(m_path))
        return result;
    m_document = std::move(document);
    m_view = new CModelView(0, this);
    QLayout* layout = this->layout();
    if (!layout)
        layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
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

}  // namespace vexdesk
