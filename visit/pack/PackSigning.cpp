/*
 * Wraps OpenSSL for the Ed25519 keys that sign packs. OpenSSL objects live in unique_ptrs with
 * matching deleters. PublicKey keeps only the 32 raw bytes and rebuilds an EVP_PKEY for each Pem
 * or Verifies call. SigningKey holds the private EVP_PKEY behind Handle. LoadOrMake writes the key
 * file when it is absent and then always reads it back, so a fresh key and an existing one pass
 * the same parsing and type check.
 */
#include "visit/pack/PackSigning.h"

#include "platform/LogFileBytes.h"
#include "platform/SafeWrite.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace pelmar41 {
namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// A private key file is small; anything larger is not one.
constexpr std::size_t kLargestKeyFile = 64 * 1024;

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the BIO is
// freed; a zero or negative length gives an empty string.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

// Passes only an Ed25519 key, and only when OpenSSL reports exactly 32 public bytes. A null key
// from a failed parse also gives nothing, so callers need no separate null check.
std::optional<std::vector<std::uint8_t>> RawPublic(EVP_PKEY* key) {
    if (key == nullptr || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> raw(32);
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &length) != 1 || length != raw.size()) {
        return std::nullopt;
    }
    return raw;
}

Key PublicKeyOf(const std::vector<std::uint8_t>& raw) {
    return Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
}

} // namespace

// The parsed key is not kept; its raw bytes go through FromRaw, so every PublicKey is built from
// 32 bytes by one path.
std::optional<PublicKey> PublicKey::FromPem(std::string_view pem) {
    const Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return std::nullopt;
    }
    const Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    const auto raw = RawPublic(key.get());
    return raw ? FromRaw(*raw) : std::nullopt;
}

std::optional<PublicKey> PublicKey::FromRaw(const std::vector<std::uint8_t>& raw) {
    // The size test comes first; OpenSSL must then accept the bytes, so a PublicKey always holds
    // bytes that Pem and Verifies can turn back into a key.
    if (raw.size() != 32 || !PublicKeyOf(raw)) {
        return std::nullopt;
    }
    PublicKey result;
    result.m_raw = raw;
    return result;
}

std::string PublicKey::Pem() const {
    const Key key = PublicKeyOf(m_raw);
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) {
        return {};
    }
    return BioText(bio.get());
}

// For example, the 32-byte digest becomes 64 hex characters, which the loop splits into 16 groups
// of four joined by 15 spaces.
std::string PublicKey::Fingerprint() const {
    const QByteArray hex =
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(m_raw.data()),
                                            static_cast<qsizetype>(m_raw.size())),
                                 QCryptographicHash::Sha256)
            .toHex();
    std::string text;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        text.append(i > 0 ? " " : "").append(hex.constData() + i, 4);
    }
    return text;
}

bool PublicKey::Verifies(std::string_view message, std::string_view signature) const {
    const Key key = PublicKeyOf(m_raw);
    const Context context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null digest type and the one-shot
    // EVP_DigestVerify over the whole message; any failure reads as false.
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

struct SigningKey::Handle {
    Key key;
};

SigningKey::SigningKey(std::unique_ptr<Handle> handle, PublicKey publicKey)
    : m_handle(std::move(handle)), m_public(std::move(publicKey)) {}
// Defined here, where Handle is a complete type, because the unique_ptr's deleter needs the full
// type.
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

std::optional<SigningKey> SigningKey::LoadOrMake(const std::filesystem::path& dataFolder,
                                                 std::string& error) {
    const std::filesystem::path file = dataFolder / kSigningKeyFile;
    std::error_code missing;
    // symlink_status makes even a dangling link count as present, so a key is only generated when
    // nothing at all has that name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, missing))) {
        const Key made(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        const Bio bio(BIO_new(BIO_s_mem()));
        // The null cipher and passphrase leave the PEM unencrypted, which is why the in-memory
        // copy is overwritten with zeros as soon as it is written.
        if (!made || !bio ||
            PEM_write_bio_PrivateKey(bio.get(), made.get(), nullptr, nullptr, 0, nullptr,
                                     nullptr) != 1) {
            error = "cannot make a signing key (OpenSSL)";
            return std::nullopt;
        }
        std::string pem = BioText(bio.get());
        const ReplaceResult written = CreateSecretFile(file, pem);
        std::fill(pem.begin(), pem.end(), '\0');
        // EEXIST is recognised by comparing message text. A file that appeared between the
        // existence test and the write is then read and used, not overwritten.
        if (!written.ok() && written.error != SystemError(EEXIST)) {
            error = "cannot write the signing key " + file.string() + ": " + written.error;
            return std::nullopt;
        }
        // Made here, or by another program a moment before: read back either way.
    }
    LogFileBytes read = ReadLogFileBytes(file);
    if (!read.ok() || read.bytes.size() > kLargestKeyFile) {
        error = "cannot read the signing key " + file.string() +
                (read.ok() ? std::string(": too large") : ": " + read.error);
        return std::nullopt;
    }
    // The size is checked before parsing, and the file's bytes are zeroed right after parsing
    // whether it succeeded or not.
    const Bio bio(BIO_new_mem_buf(read.bytes.data(), static_cast<int>(read.bytes.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    std::fill(read.bytes.begin(), read.bytes.end(), '\0');
    const auto raw = RawPublic(key.get());
    if (!raw) {
        error = "the signing key " + file.string() + " is not an Ed25519 private key";
        return std::nullopt;
    }
    auto handle = std::make_unique<Handle>();
    handle->key = std::move(key);
    // Dereferenced without a check because the raw bytes come from a key OpenSSL has already
    // parsed as Ed25519.
    return SigningKey(std::move(handle), *PublicKey::FromRaw(*raw));
}

std::string SigningKey::Sign(std::string_view message) const {
    const Context context(EVP_MD_CTX_new());
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_handle->key.get()) != 1) {
        return {};
    }
    // Ed25519 signatures are exactly 64 bytes; any other reported length is treated as a failure
    // and gives an empty string, never a short one.
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        length != 64) {
        return {};
    }
    return signature;
}

} // namespace pelmar41
