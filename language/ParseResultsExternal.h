#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/ErrorProcessor.h"
#include "utils/PointerArray.h"
#include "utils/SafeObject.h"

// A parsed external function specification: the data of a TAB or TAB3D
// function. Its messages are only counted.
class CFunctionInfo : public qor_utils::CSafeObject, public CCountingErrorProcessor {
public:
    CFunctionInfo() = default;
    explicit CFunctionInfo(std::string name_) : name(std::move(name_)) {}

    bool is3D = false;  // the file starts with '['
    std::string name;
    std::vector<double> values;
    int32_t rows = 0;       // rows after the first, 3D only
    int32_t rowLength = 0;  // 3D only
    std::string path;       // the device's name
};

struct CatalogParameter {
    std::string name;
    double value = 0;
    std::string comment;
};

struct CatalogComponent {
    std::string name;
    qor_utils::pointer_array<CatalogParameter> parameters;
};

// A parsed component catalogue. Its messages are only counted.
class CCatalog : public CCountingErrorProcessor, public qor_utils::CSafeObject {
public:
    CCatalog() = default;
    CCatalog(std::string name_, std::string path_) : name(std::move(name_)), path(std::move(path_)) {}

    // The first component of that name, ignoring case; null when none.
    CatalogComponent* FindComponent(const std::string& componentName) const;

    std::string name;
    std::string path;  // the name of the device it was read from
    qor_utils::pointer_array<CatalogComponent> components;
};
