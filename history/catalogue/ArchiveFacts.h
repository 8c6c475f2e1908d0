// What an archive of one upload tells by itself: its serial number, its records and their first
// and last date, its SHA-256, and the time of the upload from its name.
#pragma once

#include "history/catalogue/HistoryTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// The largest archive read into the catalogue (as Ctrl+O opens logs).
inline constexpr std::uintmax_t kLargestArchive = 256u * 1024u * 1024u;

// The SHA-256 of bytes, lower-case hex.
std::string Sha256Hex(std::string_view bytes);

// The archives of a data folder: <serial>/<name>.ch, relative to the folder, '/' separated,
// sorted. Links are not followed. With a folder ("P41A00000012345"), that folder's only.
std::vector<std::string> FindArchives(const std::filesystem::path& dataFolder,
                                      const std::string& folder = {});

// The UTC time of the upload from an archive name "<stem>-yyyyMMdd-HHmmss[-N].ch" (local time):
// "YYYY-MM-DDThh:mm:ssZ", or "" when the name has no such stamp.
std::string UploadTimeFromName(std::string_view archivePath);

// Reads an archive's bytes (a regular file of at most kLargestArchive, not through a link).
struct ArchiveRead {
    std::optional<std::string> text;
    std::string error;
};
ArchiveRead ReadArchive(const std::filesystem::path& dataFolder, const std::string& archivePath);

// The catalogue row an archive gives by itself (how it ended, units, port, login and version are
// unknown). The serial number is the header's, else the folder's name.
CatalogEntry EntryFromArchive(const std::string& archivePath, std::string_view text);

} // namespace pelmar41
