#pragma once

#include <string>

#include "vexdesk/text/base/CrystalEditDoc.h"

namespace scribant {

// A web page: a local HTML file, or a page of the documentation server's
// web site named by an "http://" or "ftp://" address, fetched on opening and
// uploaded by Save. A local page whose owner may not write it is asked
// about first.
class CHtmlDoc : public vexdesk::CCrystalEditDoc {
public:
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    // A server page keeps its server path as its title.
    void SetPathName(const std::string& path) override;

    // The view's Save command: the page to its file or to the server.
    bool Save() override;

private:
    bool OpenServerPage(const std::string& address);
    bool SaveServerPage(const std::string& address);

    std::string m_serverPath;
};

}  // namespace scribant
