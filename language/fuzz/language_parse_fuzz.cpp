// Any bytes as a problem text and as a submodel text: the front end must
// answer with messages, never crash, whatever it is given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "language/ParseResults.h"
#include "language/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (CProblemInfo* problem = ParseProblemText(text, "fuzz.prb")) {
    problem->SafeDelete();
  }
  if (CSystemInfo* system = ParseSystemText(text, "fuzz.mod", nullptr)) {
    system->SafeDelete();
  }
  return 0;
}
