// Linked into every test program: the process gets settings, data, cache,
// runtime and temporary folders of its own before any test runs, so tests
// running side by side never meet in a file, and removes them at its end.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class CTestFolders {
public:
    CTestFolders()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string pattern = (error ? std::filesystem::path("/tmp") : base).string() + "/morvex-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},    {"XDG_CACHE_HOME", "cache"},
                       {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},         {"TEST_TMPDIR", "tmp"}};
        for (const auto& [variable, folder] : folders) {
            const std::string path = m_root + "/" + folder;
            ::mkdir(path.c_str(), 0700);
            ::setenv(variable, path.c_str(), 1);
        }
    }
    ~CTestFolders()
    {
        // A forked child that exits normally must not take the parent's folders.
        if (!m_root.empty() && ::getpid() == m_owner) {
            std::error_code ignored;
            std::filesystem::remove_all(m_root, ignored);
        }
    }
    CTestFolders(const CTestFolders&) = delete;
    CTestFolders& operator=(const CTestFolders&) = delete;

private:
    std::string m_root;
    pid_t m_owner = ::getpid();
};

const CTestFolders folders;

}  // namespace
