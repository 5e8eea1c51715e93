#pragma once

#include <string>
#include <vector>

// One document of a batch documentation run, in the order it is handled.
struct SBatchJob {
  int mode = 0;          // conversion mode 0-3 (TeX, PostScript, PDF, HTML)
  std::string path;      // the problem or submodel text
  bool skipped = false;  // HTML mode with an index newer than the text
};

// The documents below folder: every subfolder's documents before the
// folder's own, entries in name order. Only readable ".prb" and ".mod" files
// (any case) count; folder links are not followed. A folder that cannot be
// listed yields nothing. Iterative, so deep trees cannot exhaust the stack.
std::vector<SBatchJob> CollectBatchJobs(const std::string& folder, int mode);
