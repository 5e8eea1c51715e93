#pragma once

#include "platform/editkit/CrystalEditView.h"

#include <cstdint>

namespace vexdesk {

class CResultDoc;

// The read-only view of a result listing: lines coloured by their first
// character, and the view's current entry of the listing's analyses (kept in
// screen layouts as "CurrentError").
class CResultView : public editkit::CCrystalEditView {
    Q_OBJECT
public:
    explicit CResultView(QWidget* parent = nullptr);

    CResultDoc* GetResultDoc() const;

    editkit::CCrystalTextBuffer* LocateTextBuffer() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;
    int ViewKind() const override { return 3; }
    // Colour 0 is the listing's light grey; the others are the text colours.
    QColor GetColor(int index) const override;
    std::uint32_t ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks) override;

    // Index of the current entry; -1 for none.
    int GetCurrentEntry() const noexcept { return m_currentEntry; }
    void SetCurrentEntry(int index) noexcept { m_currentEntry = index; }
    // Whether the index names an entry of the document's analyses.
    bool IsValidEntry(int index) const;
    // Repaints; with scroll, the current entry's first line becomes the top
    // line.
    void ShowCurrentAnalysis(bool scroll);
    // Caret and scrolling back to the start, the first analysis current.
    void ResetView();

private:
    int m_currentEntry = 0;
};

}  // namespace vexdesk
