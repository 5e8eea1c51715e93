#pragma once

#include "utils/IniReader.h"
#include "utils/SettingsStore.h"
#include "utils/WindowPlacement.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Small key/value stores scoped to one section, through which windows save
// and restore their state: the application's settings store or an INI file.

namespace vexdesk {

class CStateContext {
public:
    virtual ~CStateContext() = default;
    virtual bool IsValid() = 0;
    virtual void WriteString(const std::string& key, const std::string& value) = 0;
    virtual void WriteInt(const std::string& key, int value) = 0;
    // Empty when the key is absent.
    virtual std::string GetString(const std::string& key) = 0;
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual std::unique_ptr<CStateContext> Clone() = 0;
    // The file behind the context; empty for the settings store.
    virtual std::string GetFilePath() { return {}; }
    // Several text values at once; a file context writes them in one pass.
    virtual void WriteStrings(const std::vector<std::pair<std::string, std::string>>& values);
    // Every value of the section as text, in the store's order.
    virtual std::vector<std::pair<std::string, std::string>> ReadSection() = 0;

    // "WindowPlacement"; a malformed or absent text reads as all zero.
    utils::WindowPlacement ReadWindowPlacement();
    void WriteWindowPlacement(const utils::WindowPlacement& placement);
};

// A section below the application's key of the settings store, such as
// "Layout\Global\View0".
class CRegistryStateContext : public CStateContext {
public:
    explicit CRegistryStateContext(std::string section) : m_section(std::move(section)) {}
    bool IsValid() override { return true; }
    void WriteString(const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key) override;
    int GetInt(const std::string& key, int defaultValue) override;
    std::unique_ptr<CStateContext> Clone() override;
    std::vector<std::pair<std::string, std::string>> ReadSection() override;

private:
    std::string KeyPath() const;
    std::string m_section;
};

// The values of one section of the settings store as they were read once;
// it reads what the store held then, whatever is written since. A restore
// that asks questions while the autosave timer runs reads from these. Writes
// go to the store's section, and are read back here too.
class CStoredSectionContext : public CStateContext {
public:
    // Every key below the section, as utils::ListRegistryTree lists it: the
    // section's own values have the empty sub-key.
    CStoredSectionContext(std::string section, std::vector<utils::RegistryValue> values)
        : m_section(std::move(section)), m_values(std::move(values))
    {
    }
    // The sub-key "View0" of this one, from the same reading.
    std::unique_ptr<CStoredSectionContext> SubSection(const std::string& name) const;
    bool IsValid() override { return true; }
    void WriteString(const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key) override;
    int GetInt(const std::string& key, int defaultValue) override;
    std::unique_ptr<CStateContext> Clone() override;
    std::vector<std::pair<std::string, std::string>> ReadSection() override;

private:
    // The section's own value of that name (case ignored); null when none.
    utils::RegistryValue* Find(const std::string& key);
    void Store(utils::RegistryValue value);

    std::string m_section;
    std::vector<utils::RegistryValue> m_values;
};

// Reads the section of the store and everything below it at once.
std::unique_ptr<CStoredSectionContext> ReadStoredSection(const std::string& section);

// A section of an INI file. Values read back are cut at 1999 characters.
// Without a reader each read parses the file again; with one, reads come from
// that parse (shared by the contexts of one restore) until this context
// writes.
class CProfileStateContext : public CStateContext {
public:
    CProfileStateContext(std::string filePath, std::string section,
                         std::shared_ptr<const utils::CIniReader> reader = nullptr)
        : m_filePath(std::move(filePath)), m_section(std::move(section)), m_reader(std::move(reader))
    {
    }
    // True when the file exists.
    bool IsValid() override;
    void WriteString(const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key) override;
    int GetInt(const std::string& key, int defaultValue) override;
    std::unique_ptr<CStateContext> Clone() override;
    std::string GetFilePath() override { return m_filePath; }
    void WriteStrings(const std::vector<std::pair<std::string, std::string>>& values) override;
    std::vector<std::pair<std::string, std::string>> ReadSection() override;

private:
    std::shared_ptr<const utils::CIniReader> Reader() const;

    std::string m_filePath;
    std::string m_section;
    std::shared_ptr<const utils::CIniReader> m_reader;
};

inline constexpr std::size_t ProfileValueBuffer = 2000;

// Writes one key of an INI file: the section (matched ignoring case) is made
// when missing, the key's first line replaced or a new line added. Failures
// are ignored.
void WriteProfileString(const std::string& filePath, const std::string& section, const std::string& key,
                        const std::string& value);
// The same for several keys of one section, the file rewritten once.
void WriteProfileStrings(const std::string& filePath, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values);

// The document path as a layout stores it: "./" and the rest when it lies in
// the layout file's folder (compared exactly), else unchanged.
std::string MakeLayoutPath(const std::string& documentPath, const std::string& layoutFile);
// A stored path back to a full one: "./", ".\" and "\" relative paths are
// taken against the layout file's folder.
std::string ResolveLayoutPath(const std::string& storedPath, const std::string& layoutFile);

}  // namespace vexdesk
