#pragma once

// Saving a document's file: where it really is, with which permission bits,
// and the temporaries that an interrupted save leaves beside it.

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// The permission bits of an existing regular file, so that a save keeps them;
// NewFileMode when there is none.
unsigned int ExistingFileMode(const std::string& path);
// The file a chain of symbolic links ends at, so that a save replaces the
// file and not the link; the path itself when it is no link or does not exist
// yet. A loop ends after 40 steps at the link reached.
std::string FollowLinks(const std::string& path);
// Saves a document: through links to the file they end at, keeping its
// permission bits, by WriteFileAtomically with a temporary named after the
// file, ".<name>.XXXXXX.saving" beside it. Such temporaries left by an
// interrupted save are the document's own: they are removed first. Answers 0
// or the errno of the step that failed.
int SaveDocumentFile(const std::string& path, std::string_view data);
// The temporaries of interrupted saves of that file that are ours, sorted.
std::vector<std::string> FindSaveTemporaries(const std::string& target);

}  // namespace utils
