/*
 * Produces an MD5 digest and an RSA ciphertext as lowercase hex through OpenSSL's EVP interface.
 * The OpenSSL objects sit in unique_ptrs whose deleters call the matching free function, so an
 * early return releases what was made. In the encryption, a step that fails gives the empty
 * string.
 */
#include "platform/digest/Digest.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <array>
#include <memory>
#include <vector>

namespace {

std::string Hex(const unsigned char* bytes, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t index = 0; index < length; ++index) {
        // High half first: 0xA7 becomes "a7".
        hex += digits[bytes[index] >> 4];
        hex += digits[bytes[index] & 0x0F];
    }
    return hex;
}

struct KeyCleanup {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextCleanup {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct BioCleanup {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::unique_ptr<EVP_PKEY, KeyCleanup> PublicKeyOf(std::string_view pem)
{
    // The BIO reads the buffer in place, without a copy, so pem has to outlive it, as it does
    // here.
    const std::unique_ptr<BIO, BioCleanup> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyCleanup>(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

} // namespace

std::string Md5Hex(std::string_view data)
{
    // Room for the longest digest OpenSSL has; MD5 fills 16 bytes, and length tells Hex to stop
    // there.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr);
    return Hex(digest.data(), length);
}

std::string RsaOaepSha256Hex(std::string_view publicKeyPem, std::string_view message)
{
    const std::unique_ptr<EVP_PKEY, KeyCleanup> key = PublicKeyOf(publicKeyPem);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return {};
    const std::unique_ptr<EVP_PKEY_CTX, ContextCleanup> context(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) <= 0)
        return {};
    const auto* input = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t length = 0;
    // Without an output buffer the call only reports the size needed; the second call encrypts and
    // sets length to the bytes written. A message too long for the key gives the empty string: a
    // 2048-bit key takes at most 256 - 2 * 32 - 2 = 190 bytes.
    if (EVP_PKEY_encrypt(context.get(), nullptr, &length, input, message.size()) <= 0)
        return {};
    std::vector<unsigned char> sealed(length);
    if (EVP_PKEY_encrypt(context.get(), sealed.data(), &length, input, message.size()) <= 0)
        return {};
    return Hex(sealed.data(), length);
}
