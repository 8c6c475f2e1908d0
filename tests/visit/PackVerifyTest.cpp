// A pack anyone can check: `pelmar41 verify` on an intact pack and on packs tampered with in each
// way that matters, the signature checked by OpenSSL's own command line as an authority would,
// and `pelmar41 key --show`.
#include "tests/history/ProgramRun.h"
#include "tests/visit/VisitTestSupport.h"
#include "visit/pack/PackSigning.h"
#include "visit/pack/VisitManifest.h"
#include "visit/pack/VisitPack.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

using test::Pelmar41;
using test::ProgramRun;

// OpenSSL's own command line, as an authority would run it.
ProgramRun Openssl(const QStringList& arguments) {
    // Runs `openssl` from the PATH with these arguments; the exit code and output come from the
    // ProgramRun that test::Finished builds from the started process.
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return test::Finished(process);
}

// Opens in binary append mode, which creates the file if it is absent, so it serves both to
// lengthen the log copy and to add a new file to a pack. The temporary stream closes at the end of
// the statement, so the bytes are on disk before the program reads them.
void Append(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// Two packs of one interlock made once (with their PDFs), copied afresh for each case.
class PackVerifyTest : public testing::Test {
protected:
    // Builds the two packs once for the whole suite, since each build also makes PDFs. Visit times
    // 10:00 and 10:01 give two separate folders of one interlock; the second is kept only as a
    // source of a foreign visit.pdf.
    static void SetUpTestSuite() {
        s_data = std::make_unique<QTemporaryDir>();
        const fs::path data = s_data->path().toStdString();
        const fs::path log = data / "P41A00000012345.txt";
        std::ofstream(log, std::ios::binary)
            << test::UploadedLogText(test::GeneratedRecordLines(2), data);
        for (const int minute : {0, 1}) {
            VisitPackRequest request;
            request.logPath = log;
            request.dataFolder = data;
            request.programFolder = PELMAR41_BIN_DIR;
            request.programVersion = "9.8.7";
            request.login = "agent";
            request.visitTime = QDateTime(QDate(2025, 3, 2), QTime(10, minute));
            // The stop flag is false and is never set, so each build runs to its end.
            const std::atomic<bool> stop = false;
            const VisitPackResult pack = BuildVisitPack(request, {}, stop);
            ASSERT_TRUE(pack.ok()) << pack.error;
            (minute == 0 ? s_pack : s_otherPack) = pack.folder;
        }
    }
    // Dropping the QTemporaryDir removes the data folder, the log and both packs with it.
    static void TearDownTestSuite() { s_data.reset(); }

    // A copy of the first pack to tamper with, in the same data folder.
    static fs::path Copy(const std::string& name) {
        // The copy sits beside the first pack in the same data folder. An earlier copy of that
        // name is removed first; otherwise the recursive copy would clash with the files already
        // there.
        const fs::path copy = s_pack.parent_path() / name;
        fs::remove_all(copy);
        fs::copy(s_pack, copy, fs::copy_options::recursive);
        return copy;
    }
    static fs::path Data() { return s_data->path().toStdString(); }

    static inline std::unique_ptr<QTemporaryDir> s_data;
    static inline fs::path s_pack;
    static inline fs::path s_otherPack;
};

// The untouched first pack must exit 0, report visit.pdf and the signature as ok, and print no
// FAILED line.
TEST_F(PackVerifyTest, AnIntactPackVerifies) {
    const ProgramRun run = Pelmar41(Data(), {"verify", QString::fromStdString(s_pack.string())});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("ok      visit.pdf: matches the manifest"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("ok      manifest.sig: signs manifest.json"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
}

// Each tampering fails the check (exit 1) and names the file that no longer holds.
TEST_F(PackVerifyTest, EachTamperingIsFoundAndNamed) {
    // The same name as the log written in SetUpTestSuite; each pack holds its copy of that log
    // under this name.
    const std::string log = "P41A00000012345.txt";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> tamper;
        std::string failed; // the file named
    };
    const std::vector<Case> cases = {
        {"visit.pdf swapped for another pack's",
         [&](const fs::path& pack) {
             fs::copy_file(s_otherPack / "visit.pdf", pack / "visit.pdf",
                           fs::copy_options::overwrite_existing);
         },
         "visit.pdf"},
        {"the log copy appended to",
         [&](const fs::path& pack) {
             Append(pack / log, "Z2025-02-28 23:00:00 PT 0.000% +20.0C\r\n");
         },
         log},
        {"the manifest replaced by one that matches the edited log",
         [&](const fs::path& pack) {
             Append(pack / log, "Z2025-02-28 23:00:00 PT 0.000% +20.0C\r\n");
             std::string manifest = test::ReadText(pack / "manifest.json");
             // The old hash is the first pack's log hash, which appears in the copied manifest
             // text. Replacing it there makes every listed hash match again. Only the signature,
             // which still covers the old manifest, no longer holds, so manifest.sig is the file
             // named.
             const std::string old = FileSha256(s_pack / log);
             manifest.replace(manifest.find(old), old.size(), FileSha256(pack / log));
             std::ofstream(pack / "manifest.json", std::ios::binary | std::ios::trunc) << manifest;
         },
         "manifest.sig"},
        {"the signature of another key",
         [&](const fs::path& pack) {
             // The foreign key is made inside the pack copy and removed before verify. Otherwise
             // other-key.pem would also show up as an added file.
             const fs::path other = pack / "other-key.pem";
             ASSERT_EQ(Openssl({"genpkey", "-algorithm", "ed25519", "-out",
                                QString::fromStdString(other.string())})
                           .exitCode,
                       0);
             // -rawin signs the manifest bytes themselves, as Ed25519 requires, and overwrites the
             // pack's manifest.sig.
             ASSERT_EQ(Openssl({"pkeyutl", "-sign", "-rawin", "-inkey",
                                QString::fromStdString(other.string()), "-in",
                                QString::fromStdString((pack / "manifest.json").string()), "-out",
                                QString::fromStdString((pack / "manifest.sig").string())})
                           .exitCode,
                       0);
             fs::remove(other);
         },
         "manifest.sig"},
        {"the signature removed", [&](const fs::path& pack) { fs::remove(pack / "manifest.sig"); },
         "manifest.sig"},
        {"a file added", [&](const fs::path& pack) { Append(pack / "extra.txt", "x"); },
         "extra.txt"},
    };
    // Numbers the copies so each case gets its own folder; each copy is removed at the end of its
    // iteration.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pack = Copy("tampered-" + std::to_string(++n));
        c.tamper(pack);
        const ProgramRun run = Pelmar41(Data(), {"verify", QString::fromStdString(pack.string())});
        // Exit 1 marks a pack that does not verify. WrongCommandLines shows that exit 2 is kept
        // for usage errors.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("FAILED  " + c.failed + ": "), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("pelmar41: the pack does not verify: "), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.failed), std::string::npos) << run.err;
        fs::remove_all(pack);
    }
}

// The authority's side: the public key `key --show` prints checks the manifest's signature with
// OpenSSL's own tool, and `verify --key` takes it; the private key is its owner's alone.
TEST_F(PackVerifyTest, TheSignatureChecksWithAnIndependentToolAndThePrintedKey) {
    const ProgramRun shown = Pelmar41(Data(), {"key", "--show"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The printout must begin with the PEM, since the key is cut from offset 0.
    const std::size_t end = shown.out.find("-----END PUBLIC KEY-----");
    ASSERT_NE(end, std::string::npos) << shown.out;
    // The end marker is 24 characters, so adding 25 also keeps the one character after it.
    const std::string pem = shown.out.substr(0, end + 25);
    const fs::path pem_file = Data() / "authority-copy.pem";
    std::ofstream(pem_file, std::ios::binary) << pem;
    EXPECT_NE(shown.out.find("Fingerprint (SHA-256): "), std::string::npos) << shown.out;

    // OpenSSL checks the raw manifest bytes against manifest.sig with nothing but the printed
    // public key. Both the exit code and its success message are required.
    const ProgramRun openssl = Openssl(
        {"pkeyutl", "-verify", "-pubin", "-inkey", QString::fromStdString(pem_file.string()),
         "-rawin", "-in", QString::fromStdString((s_pack / "manifest.json").string()), "-sigfile",
         QString::fromStdString((s_pack / "manifest.sig").string())});
    EXPECT_EQ(openssl.exitCode, 0) << openssl.out << openssl.err;
    EXPECT_NE(openssl.out.find("Signature Verified Successfully"), std::string::npos)
        << openssl.out;

    // Elsewhere, without this agent's key: the printed one is handed in.
    const QTemporaryDir elsewhere;
    // A fresh data folder holds no signing key. Verify can succeed there only because --key hands
    // in the printed one; without it, manifest.sig fails for lack of a public key.
    const ProgramRun withKey = Pelmar41(elsewhere.path().toStdString(),
                                        {"verify", QString::fromStdString(s_pack.string()), "--key",
                                         QString::fromStdString(pem_file.string())});
    EXPECT_EQ(withKey.exitCode, 0) << withKey.out << withKey.err;
    const ProgramRun withoutKey = Pelmar41(elsewhere.path().toStdString(),
                                           {"verify", QString::fromStdString(s_pack.string())});
    EXPECT_EQ(withoutKey.exitCode, 1) << withoutKey.out;
    EXPECT_NE(withoutKey.out.find("FAILED  manifest.sig: no public key"), std::string::npos)
        << withoutKey.out;

    // The signing key file in the data folder must be readable and writable by its owner only:
    // 0600 leaves no group or other bits.
    struct stat info {};
    ASSERT_EQ(::stat((Data() / kSigningKeyFile).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The cover prints the key's fingerprint.
    const std::optional<PublicKey> key = PublicKey::FromPem(pem);
    ASSERT_TRUE(key);
    const auto cells = test::WorkbookCells(s_pack / "P41A00000012345-visit-cover.xlsx");
    bool printed = false;
    for (const auto& [cell, text] : cells) {
        printed = printed || text == key->Fingerprint();
    }
    EXPECT_TRUE(printed);
}

// Each list either lacks an operand, has one too many or gives an unknown option. Each must exit 2
// and print the usage line on stderr.
TEST_F(PackVerifyTest, WrongCommandLines) {
    for (const QStringList& arguments : {QStringList{"verify"}, QStringList{"verify", "a", "b"},
                                         QStringList{"key"}, QStringList{"key", "--print"}}) {
        const ProgramRun run = Pelmar41(Data(), arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString() << run.err;
        EXPECT_NE(run.err.find("pelmar41: usage: pelmar41 "), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace pelmar41
