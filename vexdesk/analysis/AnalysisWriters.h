#pragma once

#include <string>
#include <vector>

#include "vexdesk/analysis/AnalysisData.h"

// The texts of the analysis commands, built from the sheets' data, before
// the ";" and the wrapping that placement adds. An empty text from the
// response and characteristics writers means "no command".

namespace vexdesk {

std::string RangeText(const std::string& from, const std::string& to);
std::string PrintCountText(int n);

std::string WriteTrCommand(const NonlinearAnalysisData& page, int initialValuesMode);
std::string WriteAcFreqCommand(const AcScaleData& page);
std::string WriteTimeCommand(const TimeResponsesData& page);
std::string WriteCharacteristicsFreqCommand(const FrequencyCharacteristicsData& page);
std::string WritePrintCommand(const std::vector<SymbolRef>& selection, int n, const SymbolNamer& name);
std::string WriteInitCommand(const std::vector<InitialValueEntry>& entries, const SymbolNamer& name);
std::string WriteModifyCommand(const std::vector<InitialValueEntry>& entries, const SymbolNamer& name);
std::string WriteRunCommand(const std::vector<IndexedValue>* control, bool hold);
std::string WriteTranCommand(const std::vector<TransformRecord>& transforms, const SymbolNamer& name);
// n = -1: SYMB from the semisymbolic flags; otherwise PRINT from the numerical ones.
std::string WriteResponseOutputCommand(const TimeResponsesData& page, int n);
std::string WriteCharacteristicsPrintCommand(const FrequencyCharacteristicsData& page, int n);

}  // namespace vexdesk
