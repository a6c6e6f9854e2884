// Copyright (c) 2026 Kestra workbench developers.
// The codecs of the online-service pages: base64 (plain and URL-safe), the
// AES-256-CBC encryption of a certificate password and the inflation of a
// compressed e-document, all done by OpenSSL and zlib.
#pragma once

#include <optional>
#include <string>

#include "protocol/bytes.h"

namespace kestra::protocol {

// RFC 4648 base64 with padding.
std::string Base64Encode(const ByteString& bytes);
// Nothing when `text` is not base64 (blanks around it are allowed).
std::optional<ByteString> Base64Decode(const std::string& text);
// The URL-safe alphabet ("-" and "_"), padding optional.
std::optional<ByteString> Base64UrlDecode(const std::string& text);

// The password as the printer decrypts it: its bytes, one NUL when its length
// is a multiple of 16 (an empty one included), then NULs up to the next
// multiple of 16.
ByteString PadPassword(const ByteString& password);
// The IV typed as text: its bytes padded with NULs to 16 and cut to 16.
ByteString PadIv(const ByteString& iv);
// AES-256-CBC without padding of its own; `plain` must be whole blocks and
// `key` 32 bytes. Raises EKestraError otherwise.
ByteString Aes256CbcEncrypt(const ByteString& key, const ByteString& iv, const ByteString& plain);
ByteString Aes256CbcDecrypt(const ByteString& key, const ByteString& iv, const ByteString& cipher);

// A raw DEFLATE stream inflated; nothing when it is damaged or would grow
// beyond `limit` bytes.
std::optional<ByteString> InflateRaw(const ByteString& deflated, std::size_t limit = 64u << 20);
// The raw DEFLATE stream of `data` (the emulator compresses its e-documents).
ByteString DeflateRaw(const ByteString& data);

}  // namespace kestra::protocol
