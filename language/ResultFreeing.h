#pragma once

// Freeing a parse result on another thread than its owner's. The reference
// counts of results are the owner thread's: what a result shares with other
// results (external submodels, function specifications, catalogues) is given
// back on that thread first; what is left is the result's own, which any
// thread may free once nothing holds any part of it.

class CSystemInfo;

// Gives back the system's references to what other results share, and
// those of its local submodels, however deep they nest; the system is then
// only to be freed.
void ReleaseSharedObjects(CSystemInfo& system);
// Whether a holder references the system or one of its local submodels.
bool IsAnyPartHeld(const CSystemInfo& system);
