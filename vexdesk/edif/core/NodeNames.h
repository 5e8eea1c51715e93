#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexdesk::edif {

// The node name of the modelling language for a net name: "0" for a name
// beginning with "GND" (any case) or "0"; the number without leading zeros
// for "N" and nothing but digits; otherwise the whole name with every
// character other than a letter, digit or "_" made "_".
std::string MakeNodeName(const std::string& netName);

// The nodes of the nets of one design. Nets whose names differ (ignoring
// case, as EDIF names do) stay apart: a node name another net already has
// gets "_2", "_3" ..., the first that is free. The reference node "0" is
// shared on purpose.
class CNodeNamer {
public:
    // Room for that many nets before anything grows.
    void Reserve(std::size_t nets);
    // The node of the net, the same at every call for that net; renamed tells
    // whether it was made distinct on this call.
    std::string NodeOf(const std::string& netName, bool* renamed = nullptr);

private:
    struct Net {
        std::string name;
        std::string node;
        int nextSuffix = 2;  // where the search for a free "<node>_<n>" goes on
    };

    // The nets by one of their names, ignoring case (the language ignores
    // case in node names): open addressing with linear probing over
    // positions in the net list, so that naming a net allocates no node of
    // its own and looking up needs no upper-cased copy.
    class NameSlots {
    public:
        explicit NameSlots(std::string Net::*key) : m_key(key) {}
        void Reserve(std::size_t names);
        // The position of the net whose key equals name ignoring case; -1 when none.
        std::ptrdiff_t Find(const std::vector<Net>& nets, const std::string& name, std::uint32_t hash) const;
        // Indexes a net whose key no indexed net has.
        void Add(std::uint32_t hash, std::size_t net);

    private:
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t net = 0;  // the position plus one; 0 for a free slot
        };
        void Place(Slot slot);

        std::string Net::*m_key;
        std::vector<Slot> m_slots;  // a power of two long, at most half full
        std::size_t m_used = 0;
    };

    std::vector<Net> m_nets;  // in order of naming
    NameSlots m_byName{&Net::name};
    NameSlots m_byNode{&Net::node};  // every node but the reference node
};

}  // namespace vexdesk::edif
