/*
 * Implements the verify and key commands. VerifyPack first fetches a data-folder pack that only
 * the history server holds. It then takes the per-file checks from CheckPackFiles, adds a
 * comparison of the manifest's SHA-256 with the history's record, and adds the signature check.
 * RunVerifyCommand parses arguments, picks the public key, prints each check and returns 0 when
 * the pack verifies, 1 on failure and 2 on misuse. RunKeyCommand prints the agent's public key.
 */
#include "visit/pack/PackVerification.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/PackFolders.h"
#include "history/catalogue/UploadHistory.h"
#include "platform/LogFileBytes.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/ShownText.h"
#include "visit/pack/VisitManifest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <iostream>
#include <set>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

// The history's record of this pack's manifest, by the pack's folder in the data folder.
std::optional<std::string> RecordedManifestHash(const fs::path& pack, const fs::path& dataFolder,
                                                const std::string& serialNo,
                                                const std::optional<std::string>& database) {
    // A pack outside the data folder has no path in the history, so there is nothing to compare.
    const std::string inFolder = ArchivePathInFolder(dataFolder, pack);
    if (inFolder.empty()) {
        return std::nullopt;
    }
    auto location = ChooseHistoryLocation(dataFolder, database);
    // Only a history location is opened, and a SQLite one only when its file already exists. Any
    // other alternative from ChooseHistoryLocation gives nothing.
    if (const auto* sqlite = std::get_if<HistoryLocation>(&location)) {
        if (const auto* file = std::get_if<SqliteLocation>(sqlite)) {
            std::error_code error;
            if (!fs::exists(fs::symlink_status(file->file, error))) {
                return std::nullopt; // no history: nothing recorded
            }
        }
    } else {
        return std::nullopt;
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    const auto packs = history.VisitPacks(serialNo);
    if (!packs) {
        return std::nullopt;
    }
    // A linear search of the serial number's packs by their path in the data folder; no match
    // means not recorded.
    for (const VisitPackEntry& entry : *packs) {
        if (entry.packPath == inFolder) {
            return entry.manifestSha256;
        }
    }
    return std::nullopt;
}

void Say(const std::string& message) {
    std::cerr << MessageLines(message);
}

// A pack of the data folder this computer does not hold, from the history server: "" when there
// was nothing to fetch or it is fetched, else why not.
std::string FetchMissingPack(const fs::path& pack, const fs::path& dataFolder,
                             const std::optional<std::string>& database) {
    std::error_code error;
    const std::string inFolder = ArchivePathInFolder(dataFolder, pack);
    // There is nothing to fetch when the pack lies outside the data folder or something, even a
    // link, already exists at its path.
    if (inFolder.empty() || fs::exists(fs::symlink_status(pack, error))) {
        return {};
    }
    auto location = ChooseHistoryLocation(dataFolder, database);
    // Only a Postgres history can supply a copy. With any other location the pack stays missing,
    // and the folder test in VerifyPack reports it.
    if (!std::holds_alternative<HistoryLocation>(location) ||
        !std::holds_alternative<PostgresLocation>(std::get<HistoryLocation>(location))) {
        return {};
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    return history.FetchPackCopy(inFolder);
}

} // namespace

bool PackVerification::Holds() const {
    // An empty checks list never holds, so a result that stopped before any check cannot pass.
    return error.empty() && !checks.empty() &&
           std::all_of(checks.begin(), checks.end(), [](const PackCheck& c) { return c.holds; });
}

PackVerification VerifyPack(const fs::path& pack, const std::optional<PublicKey>& key,
                            const fs::path& dataFolder,
                            const std::optional<std::string>& database) {
    PackVerification result;
    if (std::string fetched = FetchMissingPack(pack, dataFolder, database); !fetched.empty()) {
        result.error =
            pack.string() + " is not on this computer and could not be fetched: " + fetched;
        return result;
    }
    std::error_code error;
    // symlink_status means a link to a folder is not accepted as a pack.
    if (!fs::is_directory(fs::symlink_status(pack, error))) {
        result.error = pack.string() + " is not a pack's folder";
        return result;
    }
    PackFiles files = CheckPackFiles(pack);
    result.checks = std::move(files.checks);
    // Without readable manifest bytes neither the hash nor the signature can be checked; the file
    // checks already say why.
    if (!files.manifestBytes) {
        return result;
    }
    const std::string& manifestBytes = *files.manifestBytes;
    // The manifest as the history recorded it.
    const std::string manifestSha256 = Sha256Hex(manifestBytes);
    if (const auto recorded = RecordedManifestHash(pack, dataFolder, files.serialNo, database)) {
        const bool same = *recorded == manifestSha256;
        result.checks.push_back(
            {kManifestFile, same,
             same ? "is the manifest the history recorded for this pack"
                  : "is not the manifest the history recorded for this pack: replaced"});
    } else {
        // An unrecorded manifest still passes this entry, which leaves the signature check below
        // to decide alone.
        result.checks.push_back(
            {kManifestFile, true,
             "not recorded in the history of this data folder: checked by its signature"});
    }

    // The signature.
    std::string why;
    // Checked in order: an unreadable signature file, then no key, then a bad signature. Each adds
    // one entry under the signature file's name.
    const std::optional<std::string> signature = PackFileBytes(pack / kManifestSignatureFile, why);
    if (!signature) {
        result.checks.push_back({kManifestSignatureFile, false, why});
    } else if (!key) {
        result.checks.push_back(
            {kManifestSignatureFile, false, "no public key to check it with (--key)"});
    } else if (!key->Verifies(manifestBytes, *signature)) {
        result.checks.push_back(
            {kManifestSignatureFile, false,
             "is not the signature of manifest.json by the key " + key->Fingerprint()});
    } else {
        result.checks.push_back({kManifestSignatureFile, true,
                                 "signs manifest.json with the key " + key->Fingerprint()});
    }
    return result;
}

int RunVerifyCommand(int argc, char** argv) {
    std::optional<std::string> packArg;
    std::optional<std::string> keyArg;
    std::optional<std::string> database;
    // Both "--key file" and "--key=file" forms are accepted. The substr offsets are the prefix
    // lengths, so "--key=a.pem" gives "a.pem" (6) and "--database=x" gives "x" (11). The first
    // non-option is the pack. A second one, an unknown option or an option lacking its value
    // prints usage and returns 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc) {
            keyArg = argv[++i];
        } else if (arg.rfind("--key=", 0) == 0) {
            keyArg = arg.substr(6);
        } else if (arg == "--database" && i + 1 < argc) {
            database = argv[++i];
        } else if (arg.rfind("--database=", 0) == 0) {
            database = arg.substr(11);
        } else if (arg.rfind("--", 0) != 0 && !packArg) {
            packArg = arg;
        } else {
            Say("unexpected argument");
            Say(std::string("usage: pelmar41 ") + kVerifySynopsis);
            return 2;
        }
    }
    if (!packArg) {
        Say(std::string("usage: pelmar41 ") + kVerifySynopsis);
        return 2;
    }
    const fs::path dataFolder = DataFolder();
    std::optional<PublicKey> key;
    if (keyArg) {
        std::string why;
        const auto pem = PackFileBytes(*keyArg, why);
        key = pem ? PublicKey::FromPem(*pem) : std::nullopt;
        // An unreadable file and one that is no Ed25519 public key both end here; why is appended
        // only when the file could not be read.
        if (!key) {
            Say("--key " + *keyArg + " is no Ed25519 public key" + (pem ? "" : ": " + why));
            return 2;
        }
    } else {
        // This agent's own key, never made here: a verification writes nothing.
        std::error_code error;
        // LoadOrMake would create a missing key, so it is called only when the file exists. If
        // loading fails, the message is shown and verification goes on without a key, which fails
        // the signature check.
        if (fs::exists(fs::symlink_status(dataFolder / kSigningKeyFile, error))) {
            std::string why;
            if (const auto own = SigningKey::LoadOrMake(dataFolder, why)) {
                key = own->Public();
            } else {
                Say(why);
            }
        }
    }
    const PackVerification verification = VerifyPack(*packArg, key, dataFolder, database);
    if (!verification.error.empty()) {
        Say(verification.error);
        return 1;
    }
    for (const PackCheck& check : verification.checks) {
        // Every check, passing or not, goes to stdout before the verdict; errors and the verdict
        // go to stderr through Say.
        std::cout << (check.holds ? "ok      " : "FAILED  ") << check.name << ": " << check.what
                  << "\n";
    }
    std::cout.flush();
    if (verification.Holds()) {
        Say("the pack " + packArg->substr(0) + " is whole and signed");
        // A failed write to stdout turns an otherwise verified pack into exit 1.
        return std::cout ? 0 : 1;
    }
    std::string failed;
    for (const PackCheck& check : verification.checks) {
        if (!check.holds) {
            failed += (failed.empty() ? "" : ", ") + check.name;
        }
    }
    Say("the pack does not verify: " + failed);
    return 1;
}

int RunKeyCommand(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) != "--show") {
        Say(std::string("usage: pelmar41 ") + kKeySynopsis);
        return 2;
    }
    std::string error;
    // LoadOrMake creates the key when there is none, so showing it is also how the key first comes
    // to exist.
    const std::optional<SigningKey> key = SigningKey::LoadOrMake(DataFolder(), error);
    if (!key) {
        Say(error);
        return 1;
    }
    std::cout << key->Public().Pem() << "Fingerprint (SHA-256): " << key->Public().Fingerprint()
              << "\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace pelmar41
