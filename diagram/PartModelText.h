#pragma once

#include <string>
#include <utility>
#include <vector>

class CSystemInfo;
class IParserHost;

namespace diagram {

// A pin and the node it is tied to; pole is the submodel pole the pin stands
// for, -1 while unbound.
struct PinNode {
    PinNode() = default;
    PinNode(std::string pin, std::string node, int pole = -1)
        : pin(std::move(pin)), node(std::move(node)), pole(pole)
    {
    }

    std::string pin;
    std::string node;
    int pole = -1;
    friend bool operator==(const PinNode&, const PinNode&) = default;
};

// "V." and the name when the name begins with a decimal digit (a bare number
// would read as a constant), else the name.
std::string NodeReference(const std::string& node);

// The text with each "\n" replaced by the node reference of pin n (pins
// numbered from 1; "\0" is the last pin); a number outside the pins gives
// "V.0". A backslash not followed by a digit is copied.
std::string ExpandPinReferences(const std::string& text, const std::vector<PinNode>& pins);

// Where a submodel part finds the parsed submodel its symbol stands for.
class ISubmodelProvider {
public:
    virtual ~ISubmodelProvider() = default;
    // The parsed submodel of that name for a diagram at that path, with one
    // reference added for the caller; null when it cannot be found.
    virtual CSystemInfo* GetSubmodelInfo(const std::string& name, const std::string& diagramPath) = 0;
};

// Asks a parser host for the name in the diagram's folder: the given host, or
// without one the process-wide host (ParserHost.h).
class CParserHostSubmodelProvider : public ISubmodelProvider {
public:
    explicit CParserHostSubmodelProvider(IParserHost* host = nullptr) : m_host(host) {}
    CSystemInfo* GetSubmodelInfo(const std::string& name, const std::string& diagramPath) override;

private:
    IParserHost* m_host;
};

// Installs the process-wide provider and answers the previous one; null
// installs the default, a CParserHostSubmodelProvider without a host. The provider is not owned and must outlive its
// installation.
ISubmodelProvider* SetSubmodelProvider(ISubmodelProvider* provider);
ISubmodelProvider& GetSubmodelProvider();

// Installs a provider for the lifetime of the scope, then puts the previous one back.
class CSubmodelProviderScope {
public:
    explicit CSubmodelProviderScope(ISubmodelProvider* provider) : m_previous(SetSubmodelProvider(provider)) {}
    ~CSubmodelProviderScope() { SetSubmodelProvider(m_previous); }
    CSubmodelProviderScope(const CSubmodelProviderScope&) = delete;
    CSubmodelProviderScope& operator=(const CSubmodelProviderScope&) = delete;

private:
    ISubmodelProvider* m_previous;
};

// Message ids of a submodel part's binding.
inline constexpr unsigned int IDS_SUBMODEL_FILE_NOT_FOUND = 3236;
inline constexpr unsigned int IDS_PINS_DIFFER_FROM_POLES = 3006;
void RegisterPartModelTextStrings();

}  // namespace diagram
