#pragma once

#include <string>
#include <string_view>

// The MD5 digest of `data`, as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view data);

// `message` encrypted with RSA-OAEP (SHA-256, MGF1 with SHA-256) under the public key in
// `publicKeyPem`, as lowercase hexadecimal digits; empty when the key is no such key.
std::string RsaOaepSha256Hex(std::string_view publicKeyPem, std::string_view message);
