#include "vexdesk/text/InputView.h"

#include <QPainter>
#include <QPrinter>

#include <array>

#include "language/ParseResults.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/MessageMarks.h"
#include "vexdesk/text/SyntaxColouring.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {

namespace {

std::span<const MessageRecord> MessagesOf(const CSystemInfo& info)
{
    return {info.messages.begin(), info.messages.size()};
}

QColor ToQColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

CInputView::CInputView(int viewKind, QWidget* parent)
    : editkit::CCrystalEditView(parent),
      m_viewKind(viewKind),
      m_cycle(
          [this] {
              if (CInputDoc* document = GetInputDoc())
                  document->Reparse();
          },
          [this] {
              if (CInputDoc* document = GetInputDoc())
                  document->UpdateContextDisplay(this);
          })
{
    EnablePrinting();
    // Coming back from the preview must not reparse (the later handler wins).
    OnCommand(platform::cmd::FilePrintPreview, [this] {
        if (CInputDoc* document = GetInputDoc())
            document->SetActivationSkip(true);
        OnFilePrintPreview();
    });
}

CInputView::~CInputView() = default;

CInputDoc* CInputView::GetInputDoc() const { return dynamic_cast<CInputDoc*>(GetDocument()); }

editkit::CCrystalTextBuffer* CInputView::LocateTextBuffer()
{
    CInputDoc* document = GetInputDoc();
    return document ? &document->GetTextBuffer() : nullptr;
}

int CInputView::ViewKind() const { return m_viewKind; }

void CInputView::OnActivateView(bool active)
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return;
    if (active) {
        m_lastStatusText.clear();
        if (document->GetActivationSkip()) {
            document->SetActivationSkip(false);
        } else {
            document->SetStale();
            document->Reparse();
            document->UpdateContextDisplay(this);
        }
        if (platform::ITicker* ticker = platform::GetTicker())
            m_cycle.Start(*ticker);
    } else {
        m_cycle.Stop();
    }
}

void CInputView::UpdateView()
{
    m_cycle.OnTextChanged();
    if (CInputDoc* document = GetInputDoc()) {
        document->SetStale();
        document->SetContextRefresh();
    }
    GetEditor()->viewport()->update();
}

void CInputView::OnCaretMoved()
{
    CInputDoc* document = GetInputDoc();
    if (!document || !GetTextBuffer())
        return;
    CSystemInfo* info = document->GetInfo(false);
    if (GetEditor()->hasFocus()) {
        m_cycle.OnCaretMoved();
        document->SetContextRefresh();
    }
    if (!info)
        return;
    const editkit::TextPoint caret = GetCursorPos();
    const std::string line = GetTextBuffer()->GetLine(caret.line).toStdString();
    const int index = FindMessageAtCaret(MessagesOf(*info), caret.line, line, caret.column);
    std::string text;
    if (index >= 0) {
        document->SetCurrentMessage(index);
        text = info->messages[static_cast<std::size_t>(index)].text;
    }
    info->Release();
    if (text != m_lastStatusText) {
        m_lastStatusText = text;
        if (text.empty())
            GetTextServices().ResetStatusText();
        else
            GetTextServices().SetStatusText(text);
    }
}

void CInputView::OnSetFocus()
{
    // Regeneration from a newer diagram belongs to the diagram editor.
    GetTextServices().ResetStatusText();
}

void CInputView::OnKillFocus()
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return;
    if (document->IsStale())
        document->Reparse();
    document->UpdateContextDisplay(this);
    if (document->IsSubmodel()) {
        const std::string& path = document->GetPathName();
        const std::size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        name = name.substr(0, name.rfind('.'));
        GetTextServices().NotifySubmodelChanged(name);
    }
}

std::uint32_t CInputView::ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks)
{
    // Every line is coloured on its own: the state passes through.
    if (!blocks || !GetTextBuffer())
        return state;
    const QString text = GetTextBuffer()->GetLine(line);
    return ColourModelLine(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())),
                           blocks, state);
}

QColor CInputView::GetColor(int index) const
{
    const QPalette& colours = palette();
    return ToQColor(ColourOfIndex(index, colours.color(QPalette::Base).rgb() & 0xFFFFFF,
                                  colours.color(QPalette::Text).rgb() & 0xFFFFFF));
}

int CInputView::GetScreenColumn(int charIndex, int line) const
{
    return std::max(0, CalculateActualOffset(line, charIndex) - GetOffsetChar());
}

void CInputView::DrawSingleLine(QPainter& painter, const QRect& lineRect, int line)
{
    const int charWidth = GetCharWidth();
    CInputDoc* document = GetInputDoc();
    CSystemInfo* info = document ? document->GetInfo(false) : nullptr;
    if (info && GetTextBuffer()) {
        const std::string text = GetTextBuffer()->GetLine(line).toStdString();
        for (const Underline& mark : UnderlinesOfLine(MessagesOf(*info), line, text)) {
            // lineRect's left already follows the horizontal scroll.
            int start = lineRect.left() + CalculateActualOffset(line, mark.startColumn) * charWidth;
            int end = lineRect.left() + CalculateActualOffset(line, mark.endColumn) * charWidth;
            if (start == end) {
                start -= charWidth / 2;
                end = start + charWidth;
            }
            painter.fillRect(QRect(start, lineRect.bottom() - 1, end - start, 2), GetColor(mark.colour));
        }
    }
    if (info)
        info->Release();
    painter.setPen(QColor(192, 192, 192));
    for (const int column : GuideColumns) {
        const int x = lineRect.left() + column * charWidth;
        painter.drawLine(x, lineRect.top(), x, lineRect.top() + lineRect.height() / 2);
    }
}

std::int64_t CInputView::GetOffsetUnderMouse(const QPoint& point) const
{
    const editkit::TextPoint position = PositionAt(point);
    return GetTextBuffer() ? GetTextBuffer()->PositionToOffset(position) : 0;
}

std::string CInputView::DescribeAt(std::int64_t offset)
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return std::string();
    if (auto* problemDoc = dynamic_cast<CProblemDoc*>(document)) {
        CProblemInfo* problem = problemDoc->GetProblemInfo(true);
        if (!problem)
            return std::string();
        std::string text = problem->DescribeAt(static_cast<int>(offset));
        problem->Release();
        return text;
    }
    CSystemInfo* info = document->GetInfo(true);
    if (!info)
        return std::string();
    std::string text = info->DescribeAt(static_cast<int>(offset));
    info->Release();
    return text;
}

QString CInputView::GetToolTipText(const QPoint& point)
{
    return QString::fromStdString(DescribeAt(GetOffsetUnderMouse(point)));
}

void CInputView::InsertStatementText(const std::string& text, int moveBack)
{
    InsertTextAtCaret(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), moveBack, InsertActionCode);
}

void CInputView::UndoInsert() { UndoLastAction(); }

}  // namespace vexdesk

namespace vexdesk {

std::string PrintHeaderText(const std::string& path, std::time_t time)
{
    static constexpr std::array<const char*, 12> Months = {"January", "February", "March",     "April",
                                                           "May",     "June",     "July",      "August",
                                                           "September", "October", "November", "December"};
    std::tm parts{};
    localtime_r(&time, &parts);
    const std::size_t slash = path.find_last_of('/');
    char day[4];
    std::snprintf(day, sizeof day, "%02d", parts.tm_mday);
    return "File \"" + (slash == std::string::npos ? path : path.substr(slash + 1)) + "\"    " +
           Months[static_cast<std::size_t>(parts.tm_mon)] + " " + day + ", " + std::to_string(parts.tm_year + 1900);
}

namespace {

QFont PrinterFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(12.0);
    return font;
}

}  // namespace

int CInputView::LinesPerPage(QPainter& painter, QPrinter& printer) const
{
    painter.setFont(PrinterFont());
    const int lineHeight = std::max(1, painter.fontMetrics().lineSpacing());
    const int height = static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height());
    return std::max(1, height / lineHeight - 2);  // the header and a blank line
}

int CInputView::PageCount(QPrinter& printer)
{
    QPainter painter(&printer);
    const int lines = GetTextBuffer() ? GetTextBuffer()->GetLineCount() : 1;
    const int perPage = LinesPerPage(painter, printer);
    return (lines + perPage - 1) / perPage;
}

void CInputView::OnPrint(QPainter& painter, QPrinter& printer, int page)
{
    const int perPage = LinesPerPage(painter, printer);
    const int lineHeight = std::max(1, painter.fontMetrics().lineSpacing());
    const int ascent = painter.fontMetrics().ascent();
    const std::string path = GetDocument() ? GetDocument()->GetPathName() : std::string();
    painter.drawText(0, ascent, QString::fromStdString(PrintHeaderText(path, std::time(nullptr))));
    if (!GetTextBuffer())
        return;
    const int first = page * perPage;
    const int last = std::min(GetTextBuffer()->GetLineCount(), first + perPage);
    for (int line = first; line < last; ++line)
        painter.drawText(0, ascent + (line - first + 2) * lineHeight, GetTextBuffer()->GetLine(line));
}

std::string CInputView::UnderlinesJson() const
{
    std::string json = "[";
    CInputDoc* document = GetInputDoc();
    CSystemInfo* info = document ? document->GetInfo(false) : nullptr;
    if (info && GetTextBuffer()) {
        bool first = true;
        for (const MessageRecord& message : MessagesOf(*info)) {
            const int line = message.position.line - 1;
            if (line < 0 || line >= GetTextBuffer()->GetLineCount())
                continue;
            const std::string text = GetTextBuffer()->GetLine(line).toStdString();
            for (const Underline& mark : UnderlinesOfLine(std::span<const MessageRecord>(&message, 1), line, text)) {
                json += first ? "" : ",";
                first = false;
                json += "{\"line\":" + std::to_string(line) + ",\"start\":" + std::to_string(mark.startColumn) +
                        ",\"end\":" + std::to_string(mark.endColumn) + ",\"colour\":" + std::to_string(mark.colour) + "}";
            }
        }
    }
    if (info)
        info->Release();
    return json + "]";
}

}  // namespace vexdesk
