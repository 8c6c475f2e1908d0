// The agent's signing key: an Ed25519 key pair (OpenSSL) made on first use and kept in the data
// folder, its owner's alone. It signs each pack's manifest; the authority checks the signature
// with the public key the agent gives it (`pelmar41 key --show`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// The private key's file in the data folder (PEM, PKCS #8).
inline constexpr char kSigningKeyFile[] = "signing-key.pem";

// A public key alone: what a pack is verified with.
class PublicKey {
public:
    // From PEM text (SubjectPublicKeyInfo, as `key --show` prints it); nothing when it is not an
    // Ed25519 public key.
    static std::optional<PublicKey> FromPem(std::string_view pem);
    // From the 32 raw bytes of an Ed25519 public key.
    static std::optional<PublicKey> FromRaw(const std::vector<std::uint8_t>& raw);

    // "SubjectPublicKeyInfo" PEM text.
    std::string Pem() const;
    // The SHA-256 of the raw 32-byte key in hex, in groups of four: what the cover prints.
    std::string Fingerprint() const;
    // Whether signature is the key's Ed25519 signature of message.
    bool Verifies(std::string_view message, std::string_view signature) const;

    const std::vector<std::uint8_t>& Raw() const { return m_raw; }

private:
    std::vector<std::uint8_t> m_raw;
};

class SigningKey {
public:
    // The data folder's key, made (owner-only) when there is none yet. Nothing with `error` set
    // when it cannot be read or made; a key file that is not an Ed25519 private key is an error,
    // never replaced.
    static std::optional<SigningKey> LoadOrMake(const std::filesystem::path& dataFolder,
                                                std::string& error);

    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    const PublicKey& Public() const { return m_public; }
    // The 64-byte Ed25519 signature of message; empty when OpenSSL fails.
    std::string Sign(std::string_view message) const;

private:
    struct Handle;
    explicit SigningKey(std::unique_ptr<Handle> handle, PublicKey publicKey);
    std::unique_ptr<Handle> m_handle;
    PublicKey m_public;
};

} // namespace pelmar41
