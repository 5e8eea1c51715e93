#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scribant/core/DocumentationHost.h"

// A LaTeX view's request for a build, and the hand-over of the build to its
// worker thread.

namespace scribant {

// Runs a worker body on a thread of its own that nobody waits for; throws
// when no thread can be started.
using WorkerStart = std::function<void(std::function<void()> body)>;
void StartDetachedWorker(std::function<void()> body);

// Loads the page rewriting table, makes the job and runs the local or the
// server build: on a worker when notify is set (the host's DocFinished then
// ends it), else here. False when the worker could not start; that is
// reported through the host and the job is gone.
bool BuildOutput(bool local, bool notify, int kind, std::string documentPath,
                 std::unique_ptr<IDocumentationHost> host, const std::vector<std::string>* extraFiles,
                 const WorkerStart& start = StartDetachedWorker);

// An output command of the view. building is the document's flag: while it
// is set nothing happens; saveAll saves the modified documents and false
// from it stops the request; documentPath is asked after the save (a new
// document gets its path there); the flag is set for the build and cleared
// again when the worker cannot start. True when a build started.
bool RequestBuild(int& building, int kind, const std::function<std::string()>& documentPath, bool local,
                  const std::function<bool()>& saveAll,
                  const std::function<std::unique_ptr<IDocumentationHost>()>& newHost,
                  const WorkerStart& start = StartDetachedWorker);

}  // namespace scribant
