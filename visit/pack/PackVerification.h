// Checking a visit's pack as anyone receiving it can: every file against manifest.json, the
// manifest against the SHA-256 the history recorded for the pack, and the manifest's signature
// with the agent's public key. `pelmar41 verify PACK_FOLDER [--key PUBLIC.pem]` and
// `pelmar41 key --show`.
#pragma once

#include "history/catalogue/PackFolders.h"
#include "visit/pack/PackSigning.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

struct PackVerification {
    std::vector<PackCheck> checks; // in the manifest's order, then the manifest and its signature
    std::string error;             // the pack could not be checked at all
    bool Holds() const;
};

// Checks the pack folder. key: the public key to check the signature with. dataFolder: whose
// history may know the pack (its recorded manifest hash); a pack the history does not know is
// checked by its files and signature alone (said in a check that holds).
// database: the history's URL (--database), else the History/Database setting. On a history
// server, a pack of the data folder that this computer does not hold is fetched from the server
// first (its files checked against the SHA-256 they were kept with).
PackVerification VerifyPack(const std::filesystem::path& pack, const std::optional<PublicKey>& key,
                            const std::filesystem::path& dataFolder,
                            const std::optional<std::string>& database = std::nullopt);

inline constexpr char kVerifySynopsis[] =
    "verify PACK_FOLDER [--key PUBLIC_KEY.pem] [--database URL]";
inline constexpr char kKeySynopsis[] = "key --show";

// argv[0] is "verify": exit 0 when every check holds, 1 when one does not (each named on standard
// output, the verdict on standard error), 2 for a wrong command line. Needs a QCoreApplication.
int RunVerifyCommand(int argc, char** argv);

// argv[0] is "key": `--show` prints the agent's public key (PEM) and its fingerprint, making the
// key on first use. Exit 0, 1 when the key cannot be made or read, 2 for a wrong command line.
int RunKeyCommand(int argc, char** argv);

} // namespace pelmar41
