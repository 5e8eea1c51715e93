#pragma once

#include <cstdint>
#include <string>

#include "language/MessageTable.h"
#include "language/TextPosition.h"

// One reported message: the table text with its placeholders filled.
struct MessageRecord {
    TextPosition position;
    int32_t code = -1;
    std::string text;
};

// Reading side of a message list. Messages are indexed 0 to
// GetErrorCount() + GetWarningCount() - 1 in the order reported.
class IErrorProcessor {
public:
    virtual ~IErrorProcessor() = default;

    // Errors plus fatal errors.
    virtual int GetErrorCount() const = 0;
    virtual int GetWarningCount() const = 0;
    virtual std::string GetMessageText(int index) const = 0;
    virtual int GetSeverity(int index) const = 0;
    virtual TextPosition GetMessagePosition(int index) const = 0;
};

class IMorvexErrorProcessor : public IErrorProcessor {
public:
    // Records a message with the table text of the code and answers that
    // stored text, whose "{}" the reporter fills at once (wrap it in a
    // utils::Formatter); null when the implementation keeps no text.
    virtual std::string* ReportError(MessageCode code, const TextPosition& position) = 0;
};

// The processor of function files and catalogues: it only counts.
class CCountingErrorProcessor : public IMorvexErrorProcessor {
public:
    int GetErrorCount() const override { return m_errorCount; }
    int GetWarningCount() const override { return 0; }
    std::string GetMessageText(int) const override { return {}; }
    int GetSeverity(int) const override { return SeverityFatal; }
    TextPosition GetMessagePosition(int) const override { return {}; }

    std::string* ReportError(MessageCode, const TextPosition&) override
    {
        ++m_errorCount;
        return nullptr;
    }

protected:
    int32_t m_errorCount = 0;
};
