// The five groups of loose files, and the final order of a scan's sources and skipped files.
#pragma once

#include "model/Records.h"

#include <vector>

namespace orvanta::Scanner {

struct LooseGroup {
    std::vector<Evidence> items;
    std::vector<FileRecord> files;
};

struct LooseFiles {
    LooseGroup photos;
    LooseGroup screenshots;
    LooseGroup documents;
    LooseGroup videos;
    LooseGroup emails;
    int photosWithoutCameraDate = 0;
};

// Appends the groups that have items, in the order photos, screenshots, documents, videos, emails.
void appendGroups(LooseFiles&& loose, std::vector<Source>& sources);

// Sources by group ("Chats", "Photos", "Screenshots", "Videos", "Documents", "Emails"), then by name;
// skipped files by path. Names compare by code points after canonical composition; both sorts are stable.
void sortSources(std::vector<Source>& sources);
void sortSkipped(std::vector<SkippedFile>& skipped);

} // namespace orvanta::Scanner
