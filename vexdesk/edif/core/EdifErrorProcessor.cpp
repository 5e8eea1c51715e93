/*
 * Collects the messages of an import run and counts each as an error or a warning by its id alone,
 * so the counts agree with the severity that GetSeverity later derives from the same id.
 */
#include "vexdesk/edif/core/EdifErrorProcessor.h"

#include <stdexcept>

#include "utils/StringUtils.h"

namespace vexdesk::edif {

int EdifMessageSeverity(unsigned int id)
{
    if (id == 3280 || id == 3281)
        return 2;
    return id >= 3268 && id <= 3278 ? 1 : 0;
}

std::string& CEdifErrorProcessor::AddMessage(unsigned int id, const TextPosition& position)
{
    // Fatal messages count as errors too: 3280 and 3271 both raise m_errorCount, while 3301 raises
    // m_warningCount.
    if (EdifMessageSeverity(id) > 0)
        ++m_errorCount;
    else
        ++m_warningCount;
    m_messages.push_back({id, utils::LoadStringResource(id), position});
    return m_messages.back().text;
}

const CEdifError& CEdifErrorProcessor::At(int index) const
{
    // The sign is tested first, because a negative index would turn into a huge one in the cast.
    if (index < 0 || static_cast<std::size_t>(index) >= m_messages.size())
        throw std::out_of_range("CEdifErrorProcessor: no message " + std::to_string(index));
    return m_messages[static_cast<std::size_t>(index)];
}

std::string CEdifErrorProcessor::GetMessageText(int index) const { return At(index).text; }

int CEdifErrorProcessor::GetSeverity(int index) const { return EdifMessageSeverity(At(index).id); }

TextPosition CEdifErrorProcessor::GetMessagePosition(int index) const { return At(index).position; }

int CEdifErrorProcessor::GetMessageId(int index) const { return static_cast<int>(At(index).id); }

}  // namespace vexdesk::edif
