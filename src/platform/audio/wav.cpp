/*
 * Decodes WAV bytes to interleaved floats and writes floats out as 16-bit PCM. Reading goes from
 * ReadWavFile, which loads the whole file, to ParseWav, which walks the chunks, validates the
 * format and only then fills the output. Writing goes through WavWriter, which appends samples and
 * rewrites the header from its running frame count. Open must succeed before Write has any effect,
 * and Close may be called repeatedly.
 */
#include "platform/audio/wav.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wf {

namespace {

/// A sample of minutes of 48 kHz stereo is tens of MB; far beyond that is not a game sound.
constexpr uintmax_t kMaxWavBytes = uintmax_t(256) << 20;

// The top byte is widened to unsigned first, because 0x80 or more shifted by 24 does not fit a
// signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string* error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF/WAVE file");
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* pcm = nullptr;
  size_t pcmSize = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const uint32_t len = U32(chunk + 4);
    const size_t body = pos + 8;
    const size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16 || len > avail) return Fail(error, "truncated fmt chunk");
      // Offsets count from the chunk's 8-byte header, so the first field of the body is at 8.
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      // WAVE_FORMAT_EXTENSIBLE keeps the real format in its sub-format GUID.
      if (format == 0xFFFE && len >= 40) format = U16(chunk + 8 + 24);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      pcm = data + body;
      pcmSize = len <= avail ? len : avail;  // tolerate writers that never fixed the size
    }
    // A chunk running past the end must be the last one. Stopping here also keeps pos from being
    // advanced by a length the file does not hold.
    if (len > avail) break;
    // Chunks are padded to an even length that len does not include: a body at 20 with length 5
    // puts the next chunk at 26.
    pos = body + len + (len & 1);
  }
  // Checked after the walk, so the fmt and data chunks may come in either order.
  if (!format) return Fail(error, "no fmt chunk");
  if (!pcm) return Fail(error, "no data chunk");
  if (channels < 1 || channels > 8) return Fail(error, "unsupported channel count");
  if (rate < 1000 || rate > 384000) return Fail(error, "unsupported sample rate");
  const bool isFloat = format == 3;
  if (!(format == 1 || isFloat)) return Fail(error, "compressed WAV formats are not supported");
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return Fail(error, "unsupported sample size");
  const size_t bytesPer = bits / 8;
  // The integer divisions drop an incomplete last frame: 1003 bytes of 16-bit stereo hold 501
  // samples, of which 500 are kept.
  const size_t count = pcmSize / bytesPer / channels * channels;
  out.sampleRate = static_cast<int>(rate);
  out.channels = channels;
  out.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pcm + i * bytesPer;
    float v = 0.0f;
    if (isFloat) {
      std::memcpy(&v, p, 4);
      // NaN or infinity becomes silence, as it would otherwise spread through mixing and filters.
      if (!std::isfinite(v)) v = 0.0f;
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned around 128, unlike the wider sizes: 0 gives -1 and 128
      // gives 0.
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(U16(p)) / 32768.0f;
    } else if (bits == 24) {
      int32_t s = p[0] | (p[1] << 8) | (p[2] << 16);
      // Extends the sign from bit 23: 0xFFFFFF is 16777215, and subtracting 16777216 gives -1.
      if (s & 0x800000) s -= 0x1000000;
      v = s / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
    out.samples[i] = v;
  }
  return true;
}

bool ReadWavFile(const std::string& path, WavData& out, std::string* error) {
  // A regular file of sane size: a device or a FIFO named as a sample would never end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Fail(error, "not a regular file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxWavBytes) return Fail(error, ec ? "cannot open file" : "file is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes.data(), bytes.size(), out, error);
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int sampleRate, int channels) {
  // Finishes any file still open, so one writer can be used for several files in turn.
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  rate_ = sampleRate;
  channels_ = channels;
  frames_ = 0;
  // Reserves the 44 header bytes with a frame count of zero, so that samples land after them.
  WriteHeader();
  return true;
}

void WavWriter::WriteHeader() {
  uint8_t h[44];
  const uint32_t dataBytes = static_cast<uint32_t>(frames_ * channels_ * 2);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data: 100 stereo
  // frames are 400 bytes of data and give 436.
  PutU32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, static_cast<uint16_t>(channels_));
  PutU32(h + 24, static_cast<uint32_t>(rate_));
  PutU32(h + 28, static_cast<uint32_t>(rate_ * channels_ * 2));
  PutU16(h + 32, static_cast<uint16_t>(channels_ * 2));
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, dataBytes);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  // Back to the end, or the next Write would overwrite samples already stored.
  std::fseek(file_, 0, SEEK_END);
}

void WavWriter::Write(const float* interleaved, size_t frames) {
  if (!file_ || frames == 0) return;
  const size_t n = frames * channels_;
  scratch_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    float v = interleaved[i];
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    // NaN fails both comparisons of the clamp and passes through it, so it is caught here, before
    // lrint, which has no defined result for it.
    if (v != v) v = 0.0f;
    scratch_[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
  }
  // Little-endian hosts only (every target we build for).
  std::fwrite(scratch_.data(), sizeof(int16_t), n, file_);
  frames_ += frames;
  WriteHeader();
}

void WavWriter::Close() {
  if (!file_) return;
  WriteHeader();
  std::fclose(file_);
  file_ = nullptr;
}

bool WriteWavFile(const std::string& path, const float* interleaved, size_t frames, int channels,
                  int sampleRate) {
  WavWriter w;
  if (!w.Open(path, sampleRate, channels)) return false;
  w.Write(interleaved, frames);
  w.Close();
  return true;
}

}  // namespace wf
