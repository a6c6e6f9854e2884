// Copyright (c) 2026 Kestra workbench developers.
#include "protocol/online_codecs.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "protocol/errors.h"
#include "protocol/text.h"

namespace kestra::protocol {

namespace {

// Views the bytes of a ByteString as the unsigned buffer that the OpenSSL and zlib calls expect,
// without copying.
const unsigned char* U(const ByteString& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Shared by both AES wrappers: `encrypt` picks the direction, and the key, IV and block-multiple
// checks run before any OpenSSL call.
ByteString Aes(const ByteString& key, const ByteString& iv, const ByteString& in, bool encrypt) {
  if (key.size() != 32 || iv.size() != 16 || in.size() % 16 != 0) {
    throw EKestraError("Nieprawidłowe dane do szyfrowania AES.");
  }
  // The unique_ptr frees the context on every path, including both throws below.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  // OpenSSL padding is off, so the output is as long as the input; the extra 16 bytes only give
  // CipherFinal room to write.
  ByteString out(in.size() + 16, '\0');
  int n = 0;
  int tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // The && chain stops at the first failing step, so a missing context or any non-1 result reaches
  // the single error below.
  const bool ok =
      ctx &&
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, U(key), U(iv), encrypt) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
      EVP_CipherUpdate(ctx.get(), o, &n, U(in), static_cast<int>(in.size())) == 1 &&
      EVP_CipherFinal_ex(ctx.get(), o + n, &tail) == 1;
  if (!ok) {
    throw EKestraError("Szyfrowanie AES nie powiodło się.");
  }
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

}  // namespace

std::string Base64Encode(const ByteString& bytes) {
  // EVP_EncodeBlock writes 4 characters per started 3 bytes plus a closing NUL. For example, 5
  // bytes need 4*(7/3)+1 = 9 chars, and the returned 8 drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(bytes),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<ByteString> Base64Decode(const std::string& text) {
  // Blanks are trimmed before the length test, so " QQ== " decodes like "QQ==".
  const std::string t(TrimBlanks(text));
  if (t.size() % 4 != 0) {
    return std::nullopt;
  }
  if (t.empty()) {
    return ByteString();
  }
  // Every 4 characters decode to 3 bytes, padding included, so this buffer is always large enough.
  ByteString out(t.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(t),
                                static_cast<int>(t.size()));
  if (n < 0) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts the padding as zero bytes; only the end may pad.
  std::size_t pad = 0;
  // Counts at most two trailing "="; for "QQ==", n is 3 and pad is 2, leaving one byte.
  while (pad < 2 && t[t.size() - 1 - pad] == '=') {
    ++pad;
  }
  // Rejects any "=" that stands before the trailing padding, such as "Q=Q=".
  if (t.find('=') < t.size() - pad) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::optional<ByteString> Base64UrlDecode(const std::string& text) {
  std::string t(TrimBlanks(text));
  for (char& c : t) {
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (c == '+' || c == '/') {
      return std::nullopt;  // not of the URL-safe alphabet
    }
  }
  // Padding is restored here. A text of 4k+1 characters gets "===", and Base64Decode then rejects
  // it: for "Q===" only two "=" count as padding, so the first one stands inside.
  while (t.size() % 4 != 0) {
    t += '=';
  }
  return Base64Decode(t);
}

ByteString PadPassword(const ByteString& password) {
  ByteString out = password;
  // A length that is already a multiple of 16, empty included, gets one NUL. For example, 16 bytes
  // become 17 and then 32, while 5 bytes go straight to 16.
  if (out.size() % 16 == 0) {
    out += '\0';
  }
  out.resize((out.size() + 15) / 16 * 16, '\0');
  return out;
}

ByteString PadIv(const ByteString& iv) {
  // Cut first, then padded, so the result is always 16 bytes.
  ByteString out = iv.substr(0, 16);
  out.resize(16, '\0');
  return out;
}

ByteString Aes256CbcEncrypt(const ByteString& key, const ByteString& iv, const ByteString& plain) {
  return Aes(key, iv, plain, true);
}

ByteString Aes256CbcDecrypt(const ByteString& key, const ByteString& iv, const ByteString& cipher) {
  return Aes(key, iv, cipher, false);
}

// Negative window bits make zlib read a raw DEFLATE stream with no header or trailer.
std::optional<ByteString> InflateRaw(const ByteString& deflated, std::size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    return std::nullopt;
  }
  z.next_in = const_cast<Bytef*>(U(deflated));
  z.avail_in = static_cast<uInt>(deflated.size());
  ByteString out;
  std::vector<char> chunk(64 * 1024);
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    r = inflate(&z, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
    // The limit is checked after each 64 KiB chunk, so up to one chunk past `limit` is held before
    // the text is refused.
    if (out.size() > limit) {
      r = Z_MEM_ERROR;
    } else if (r == Z_BUF_ERROR && z.avail_in == 0) {
      r = Z_DATA_ERROR;  // the stream ends before its last block
    }
  }
  inflateEnd(&z);
  // Every other code ends the loop, and only a stream that reached its end counts as success.
  if (r != Z_STREAM_END) {
    return std::nullopt;
  }
  return out;
}

ByteString DeflateRaw(const ByteString& data) {
  z_stream z{};
  // Raw stream at the highest compression level.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer for one Z_FINISH call; the result is then trimmed to total_out.
  ByteString out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = const_cast<Bytef*>(U(data));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace kestra::protocol
