// Writing files below one folder without following any symbolic link that lies below it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

class ConfinedFolder {
public:
    // Opens the folder, creating it and its missing parents. Throws std::filesystem::filesystem_error.
    explicit ConfinedFolder(const std::filesystem::path& root);
    // Opens a folder of plain components below another one through its handle, made when missing: no
    // symbolic link is followed on the way. Throws std::filesystem::filesystem_error.
    ConfinedFolder(const ConfinedFolder& parent, std::string_view relative);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // The folder's path, as given (for messages).
    const std::filesystem::path& path() const { return root_; }

    // A hidden file being written directly in the folder; removed unless it is placed.
    class NewFile {
    public:
        NewFile(NewFile&& other) noexcept;
        NewFile& operator=(NewFile&&) = delete;
        NewFile(const NewFile&) = delete;
        ~NewFile();

        // Throws std::filesystem::filesystem_error.
        void write(std::string_view bytes);

    private:
        friend class ConfinedFolder;
        NewFile() = default;

        int folder_ = -1;
        int file_ = -1;
        std::string name_;
    };

    // The folder that will hold a relative path of plain components (no ".", ".." or empty ones),
    // with the missing folders on the way created. A component that exists as a symbolic link is
    // never followed: it fails like a component that is not a folder.
    class Place {
    public:
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        Place(const Place&) = delete;
        ~Place();

    private:
        friend class ConfinedFolder;
        Place() = default;

        int folder_ = -1;
        std::string name_;
        std::filesystem::path shown_;
    };

    // Both throw std::filesystem::filesystem_error; safe to call from several threads. A new file is
    // made with the given mode, never over anything that is there.
    NewFile create(unsigned mode = 0644) const;
    Place place(std::string_view relative) const;

    // A fresh folder directly in this one, private to the user, under a name that starts with the
    // prefix and that no one can guess; returns its name. Throws std::filesystem::filesystem_error.
    std::string makeFolder(std::string_view prefix) const;
    // Gives an entry directly in the folder a new name, replacing an empty folder there. Throws
    // std::filesystem::filesystem_error.
    void rename(std::string_view from, std::string_view to) const;

    // Removes whatever is at a relative path of plain components: a folder with everything in it.
    // No symbolic link is followed on the way or inside; one found there is removed as a link. Throws
    // std::filesystem::filesystem_error, also when nothing is there.
    void remove(std::string_view relative) const;

    // The bytes that can still be written on the folder's file system; none when it cannot be told.
    std::optional<std::int64_t> freeBytes() const;

    // Moves the written file to its place, replacing a file there, or a symbolic link without
    // touching what it points to. Throws std::filesystem::filesystem_error.
    void put(NewFile& file, const Place& place) const;
    // The same where nothing is there yet; false (the file dropped) when something already is.
    bool putNew(NewFile& file, const Place& place) const;

private:
    friend class FileLock;

    // The folder that holds the last component of the path, opened component by component; missing
    // folders on the way are made when `make` is set.
    int openParent(std::string_view relative, bool make, std::string& last) const;

    std::filesystem::path root_;
    int folder_ = -1;
};

} // namespace orvanta::platform
