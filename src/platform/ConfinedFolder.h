// Writing files below one folder without following any symbolic link that lies below it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta::platform {

class ConfinedFolder {
public:
    // Opens the folder, creating it and its missing parents. Throws std::filesystem::filesystem_error.
    explicit ConfinedFolder(const std::filesystem::path& root);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // A file being written. Its bytes go to a hidden temporary file beside the target, which
    // replaces the target (a file, or a symbolic link without touching what it points to) on
    // commit; without a commit nothing changes at the target.
    class NewFile {
    public:
        NewFile(NewFile&& other) noexcept;
        NewFile& operator=(NewFile&&) = delete;
        NewFile(const NewFile&) = delete;
        ~NewFile();

        void write(std::string_view bytes);
        void commit();

    private:
        friend class ConfinedFolder;
        NewFile(int folder, std::string temporary, std::string name, std::filesystem::path shown);
        void discard() noexcept;

        int folder_ = -1;
        int file_ = -1;
        std::string temporary_;
        std::string name_;
        std::filesystem::path shown_;
    };

    // A new file at a relative path of plain components (no ".", ".." or empty ones), creating the
    // missing folders on the way. A component that exists as a symbolic link is never followed: it
    // fails like a component that is not a folder. Throws std::filesystem::filesystem_error.
    NewFile create(std::string_view relative) const;

private:
    std::filesystem::path root_;
    int folder_ = -1;
};

} // namespace orvanta::platform
