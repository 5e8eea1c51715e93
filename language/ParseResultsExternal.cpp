/*
 * Looks up a catalogue's component by name with a linear scan that skips null entries.
 */
#include "language/ParseResultsExternal.h"

#include "utils/StringUtils.h"

CatalogComponent* CCatalog::FindComponent(const std::string& componentName) const
{
    for (CatalogComponent* component : components)
        if (component && utils::EqualsNoCase(component->name, componentName))
            return component;
    return nullptr;
}
