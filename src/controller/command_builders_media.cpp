// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_media.h"

#include <fmt/format.h>

#include <algorithm>

#include "protocol/online_codecs.h"

namespace kestra::controller {

namespace {

constexpr char CR = '\r';

std::string TimeFields(const TPlayTime& t) {
  // The year is reduced to two non-negative digits, so 2031 gives 31 and -1 gives 99. No field is
  // zero-padded.
  return fmt::format("{}/{}/{}/{}/{}/{}", ((t.year % 100) + 100) % 100, t.month, t.day, t.hour,
                     t.minute, t.second);
}

}  // namespace

TCommand AnimationCommand(const TDocumentOptions& o, TAnimationAction action,
                          const std::string& name) {
  // The action's enum value leads, and the converted name is followed by two CRs.
  return {fmt::format("{};0@A0/0/", static_cast<int>(action)) + o.Convert(name) + CR + CR};
}

TCommand StopAnimations() {
  return {"20;0@A0/0/\r\r"};
}

TCommand ActiveAnimationQuery() {
  return {"21;0@A0/0/0\r\r"};
}

TCommand AnimationUploadBlock(const TDocumentOptions& o, const std::string& name,
                              std::size_t fileSize, const ByteString& block, bool first) {
  // Line breaks are removed from the Base64 text so it travels as one CR-ended field. The length
  // sent is that of the encoded text, while fileSize is that of the whole file.
  std::string encoded = protocol::Base64Encode(block);
  std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
  return {fmt::format("{};1@A{}/{}/", first ? 0 : 1, fileSize, encoded.size()) + o.Convert(name) +
          CR + encoded + CR};
}

std::vector<TCommand> AnimationUpload(const TDocumentOptions& o, const std::string& name,
                                      const ByteString& file) {
  std::vector<TCommand> blocks;
  std::size_t offset = 0;
  // The do-while always produces at least one block, so an empty file still sends one first block
  // with empty data. Only the block at offset 0 is flagged as first.
  do {
    const ByteString block = file.substr(offset, kAnimationBlockBytes);
    blocks.push_back(AnimationUploadBlock(o, name, file.size(), block, offset == 0));
    offset += kAnimationBlockBytes;
  } while (offset < file.size());
  return blocks;
}

std::string AdvertPictureText(const TMonoPicture& p) {
  // An invalid or oversized picture, or one whose dot count differs from width times height, gives
  // an empty text, and AdvertPictureUpload then sends no blocks.
  if (p.width <= 0 || p.height <= 0 || p.width > kAdvertWidth || p.height > kAdvertHeight ||
      p.dots.size() != static_cast<std::size_t>(p.width) * p.height)
    return {};
  // Width and height lead as upper-case hex. Columns follow left to right, each as lower-case hex
  // bytes of eight dots taken top-down, bit 0 being the topmost. A height of 10 gives two bytes
  // per column, the second using only bits 0 and 1.
  std::string text = fmt::format("{:02X}{:02X}", p.width, p.height);
  for (int x = 0; x < p.width; ++x) {
    for (int top = 0; top < p.height; top += 8) {
      unsigned byte = 0;
      // The last byte of a column may be partial: its first dot still goes to bit 0.
      for (int bit = 0; bit < 8 && top + bit < p.height; ++bit)
        if (p.Dot(x, top + bit))
          byte |= 1u << bit;
      text += fmt::format("{:02x}", byte);
    }
  }
  return text;
}

TCommand AdvertPictureBlock(int object, std::size_t total, std::size_t offset,
                            const std::string& block) {
  // The length field counts the characters of this block; total is the length of the whole picture
  // text.
  return {fmt::format("0;{}@AO0/{}/{}/{}/", object, total, offset, block.size()) + block + CR};
}

std::vector<TCommand> AdvertPictureUpload(int object, const std::string& pictureText) {
  std::vector<TCommand> blocks;
  for (std::size_t offset = 0; offset < pictureText.size(); offset += kAdvertBlockChars)
    blocks.push_back(AdvertPictureBlock(object, pictureText.size(), offset,
                                        pictureText.substr(offset, kAdvertBlockChars)));
  return blocks;
}

TCommand AdvertProcess(const TAdvertProcess& p) {
  // The start and end coordinates are multiplied by 1000 in long long, so the product is not
  // limited by int. For example, startX 12 is sent as 12000.
  return {fmt::format(
      "{}@AP{}/{}/{}/{}/{}/{}/{}/{}/{}/{}/{}/{}/{}/", p.type, p.number, p.clip, p.showTime,
      p.hideTime, p.pauseTime, p.repeats, static_cast<long long>(p.startX) * 1000,
      static_cast<long long>(p.startY) * 1000, static_cast<long long>(p.endX) * 1000,
      static_cast<long long>(p.endY) * 1000, p.stepCount, p.object, p.attrib)};
}

TCommand RemoveAdvertProcesses() {
  return {"1@AC"};
}

TCommand AdvertShowGraphic() {
  return {"2^f0/0/0/0/\r"};
}

unsigned PlayListDayMask(const std::vector<bool>& days) {
  unsigned mask = 0;
  // Only the first seven entries count, and day d sets bit d. For example, true, false, true gives
  // mask 5.
  for (std::size_t d = 0; d < days.size() && d < 7; ++d)
    if (days[d])
      mask |= 1u << d;
  return mask;
}

TCommand PlayListEntry(int index, const TPlayListEntry& e) {
  // Both times use the unpadded two-digit-year form, and a constant 0 closes the entry.
  return {fmt::format("{}@ALI{}/{}/{}/{}/{}/{}/0/", e.active ? 1 : 0, index, e.clip,
                      TimeFields(e.start), TimeFields(e.end), e.dayMask, e.repeats)};
}

TCommand PlayListSettings(const TPlayListSettings& s) {
  return {fmt::format("{}@AL{}/{}/{}/{}/{}/0/", s.active ? 1 : 0, s.waitAfterReceipt,
                      TimeFields(s.from), TimeFields(s.to), s.playCount, s.refreshPeriod)};
}

TCommand RemovePlayListEntries() {
  return {"2@AC"};
}

TCommand GraphicDisplayText(const TDocumentOptions& o, unsigned inverseMask,
                            const std::vector<std::string>& lines) {
  std::string body = fmt::format("200;{}$d", inverseMask);
  // Exactly four CR-ended lines are always sent: missing ones go out empty, and lines past the
  // fourth are dropped.
  for (std::size_t i = 0; i < 4; ++i)
    body += (i < lines.size() ? o.Convert(lines[i]) : std::string()) + CR;
  return {body};
}

TCommand GraphicDisplayCashMode() {
  return {"4$d"};
}

ByteString GraphicDisplayBytes(const TMonoPicture& p) {
  ByteString bytes;
  bytes.reserve(kDisplayPictureWidth * kDisplayPictureHeight / 8);
  // Dots outside the picture, or past the end of its dot data, count as white, so a smaller
  // picture is padded.
  auto black = [&p](int x, int y) {
    return x < p.width && y < p.height &&
           static_cast<std::size_t>(y) * p.width + x < p.dots.size() && p.Dot(x, y);
  };
  for (int x = 0; x < kDisplayPictureWidth; ++x) {
    for (int top = 0; top < kDisplayPictureHeight; top += 8) {
      unsigned byte = 0;
      // The bits are inverted: a bit is set for a white dot. Every column gives one byte per eight
      // rows, bit 0 at the top.
      for (int bit = 0; bit < 8; ++bit)
        if (!black(x, top + bit))
          byte |= 1u << bit;
      bytes += static_cast<char>(byte);
    }
  }
  return bytes;
}

TCommand GraphicDisplayPicture(const ByteString& bytes, bool base64) {
  // The Base64 form uses "98$d" with its line breaks removed; otherwise each byte is sent as two
  // upper-case hex digits after "99$d".
  if (base64) {
    std::string encoded = protocol::Base64Encode(bytes);
    std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
    return {"98$d" + encoded + CR};
  }
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char b : bytes)
    hex += fmt::format("{:02X}", b);
  return {"99$d" + hex + CR};
}

}  // namespace kestra::controller
