#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "TempFolderTest.h"

// Settings (window layouts, column widths) go to a fresh folder for the test.
class ConfigFolderTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        TempFolderTest::TearDown();
    }

private:
    std::optional<std::string> m_old;
};
