/*
 * Checks by table that extensionOf takes what follows the last dot of the final path component and
 * lowers its case, so that a dot in a folder's name does not count.
 */
#include "scanning/FileTypes.h"

#include <gtest/gtest.h>

using orvanta::Scanner::extensionOf;

TEST(FileTypes, ExtensionInLowerCase) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/m/IMG_0001.JPG", "jpg"},
        {"/m/Photos.d/scan.Pdf", "pdf"},
        {"/m/archive.tar.GZ", "gz"},
        {"/m/FOTO.JPÉG", "jpég"}, // beyond ASCII through Unicode
        {"/m/.bashrc", ""},       // a leading dot starts no extension
        {"/m/README", ""},
        {"/m/trailing.", ""},
        {"/m/folder.d/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
}
