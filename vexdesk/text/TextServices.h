#pragma once

#include <cstdint>
#include <string>

class CSystemInfo;

namespace vexdesk {

class CInfoCaches;
class CInputView;

// What the text documents and views reach in the application: the status
// bar, the caches and the other open documents. The shell installs its own;
// without one a default keeps the status text for tests and has no caches.
class ITextServices {
public:
    virtual ~ITextServices() = default;
    // Pane 0 of the status bar; an empty text restores the idle text.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void ResetStatusText() = 0;
    // Every open problem and submodel document hears that the submodel of
    // that base name may have changed.
    virtual void NotifySubmodelChanged(const std::string& name) = 0;
    // The application's parse-result caches; null when there are none.
    virtual CInfoCaches* GetInfoCaches() = 0;
    // The caret's context in a text view: its latest parse result (no
    // reference handed over), the current message and the caret's byte
    // offset, for the list of errors and the expression helper.
    virtual void OnCaretContext(CSystemInfo* /*info*/, CInputView& /*view*/, int /*currentMessage*/,
                                std::int64_t /*caret*/)
    {
    }
};

// The default services: the status text is kept, nothing else happens.
class CPlainTextServices : public ITextServices {
public:
    void SetStatusText(const std::string& text) override { statusText = text; }
    void ResetStatusText() override { statusText.clear(); }
    void NotifySubmodelChanged(const std::string&) override {}
    CInfoCaches* GetInfoCaches() override { return caches; }

    std::string statusText;
    CInfoCaches* caches = nullptr;
};

// Returns the previous services; null restores the default.
ITextServices* SetTextServices(ITextServices* services);
ITextServices& GetTextServices();

}  // namespace vexdesk
