#pragma once

#include <functional>
#include <string>

// Local pages whose owner may not write them: the user is asked, and the
// write bit is cleared for the one operation and restored after it.

namespace scribant {

// ask gets the question to put; open runs whatever it answers (a "No"
// opens the page just the same). Answers open's result.
bool OpenLocalPage(const std::string& path, const std::function<bool(const std::string&)>& ask,
                   const std::function<bool()>& open);

// A "No" saves nothing and answers false; otherwise save's result.
bool SaveLocalPage(const std::string& path, const std::function<bool(const std::string&)>& ask,
                   const std::function<bool()>& save);

}  // namespace scribant
