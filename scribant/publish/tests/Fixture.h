/*
 * Gives each test a temporary folder of its own and a helper that fills it with files. The folder
 * is made before the test body runs and is deleted with its contents afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder per test, removed afterwards.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "scribantXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable string
        // that ends in them.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Resolves symbolic links in the temporary path, so expected paths can be compared as
        // text.
        root = std::filesystem::canonical(pattern).string();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Creates the parent folders, overwrites an existing file and returns the full path.
    std::string Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::string root;
};
