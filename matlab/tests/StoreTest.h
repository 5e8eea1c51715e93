/*
 * Points XDG_CONFIG_HOME into the test's temporary folder, so that what SetText and SetNumber
 * write stays apart from the user's own settings.
 */
#pragma once

// A fixture with its own settings store in a temporary folder.

#include <string>

#include "utils/SettingsStore.h"
#include "utils/tests/ScopedEnvironment.h"
#include "utils/tests/TempFolderTest.h"

class StoreTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the path below is built from its dir.
        TempFolderTest::SetUp();
        m_config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", (dir + "/config").c_str());
    }
    void TearDown() override
    {
        // The variable points into the folder, so it is given up before the base class tears down.
        m_config.reset();
        TempFolderTest::TearDown();
    }

    static void SetText(const std::string& subkey, const std::string& name, const std::string& value)
    {
        utils::WriteRegistryString("Software\\QOR\\vexdesk\\" + subkey, name, value);
    }
    static void SetNumber(const std::string& subkey, const std::string& name, std::uint32_t value)
    {
        utils::WriteRegistryDword("Software\\QOR\\vexdesk\\" + subkey, name, value);
    }

private:
    std::unique_ptr<ScopedEnvironment> m_config;
};
