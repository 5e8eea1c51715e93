/*
 * Gives each test a fresh temporary tree and points HOME and the XDG variables into it, so that
 * code reading them works on the tree instead of the user's folders. SetUp saves the old values
 * before replacing them, and TearDown restores them and deletes the tree. Tests build files with
 * Write and can compare two Snapshot results to see what a run removed.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <string>

// A temporary tree with its own HOME and XDG folders; every path a test
// removes must lie inside it, which Confined checks before each run.
class UninstallFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/morvex_uninstall_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // CheckInstallRoot accepts a root only in its resolved form, so the paths are built from
        // the canonical one.
        tmp_ = std::filesystem::canonical(pattern).string();
        ASSERT_EQ(tmp_.rfind("/tmp/morvex_uninstall_", 0), 0u);
        home_ = tmp_ + "/home";
        root_ = tmp_ + "/install";
        outside_ = tmp_ + "/outside";
        for (const std::string& d : {home_, root_, outside_, tmp_ + "/config", tmp_ + "/data",
                                     tmp_ + "/sysdata/applications"})
            std::filesystem::create_directories(d);
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        Save("XDG_DATA_HOME");
        Save("XDG_DATA_DIRS");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (tmp_ + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (tmp_ + "/data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (tmp_ + "/sysdata:/usr/share").c_str(), 1);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        // TearDown also runs after a failed SetUp, when tmp_ may be empty; the prefix test then
        // prevents the deletion.
        if (tmp_.rfind("/tmp/morvex_uninstall_", 0) == 0)
            std::filesystem::remove_all(tmp_, ec);
    }

    void Write(const std::string& path, const std::string& text = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The added slash keeps a sibling whose name merely starts with the same characters from
    // matching.
    bool Confined(const std::string& path) const { return path.rfind(tmp_ + "/", 0) == 0; }

    // Every path below the temporary folder, links not followed.
    std::set<std::string> Snapshot() const
    {
        std::set<std::string> paths;
        for (auto it = std::filesystem::recursive_directory_iterator(tmp_);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            paths.insert(it->path().string());
        return paths;
    }

    std::string tmp_, home_, root_, outside_;

private:
    void Save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        saved_[name] = {value != nullptr, value ? value : ""};
    }
    // The flag tells a variable that was unset from one set to an empty value, so each is restored
    // as it was.
    std::map<std::string, std::pair<bool, std::string>> saved_;
};
