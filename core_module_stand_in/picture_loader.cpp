/*
 * Turns the bytes of a BMP or PNG into a new frame. The file path opens and reads the whole file,
 * then hands over to the in-memory path, which picks a decoder by the leading bytes. Each decoder
 * checks the header's claims against the bytes at hand before it allocates the frame, and sets the
 * caller's pointer only once the pixels are in place. Failures come back as HRESULTs.
 */
#include "core_module_stand_in/picture_loader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/media/video_format.h"
#include "platform/base/hr_exception.h"
#include "core_module_stand_in/core_module.h"
#include "core_module_stand_in/core_stats.h"
#include "platform/text/utf_convert.h"

namespace zt_core_module {
namespace {

const HRESULT kBadData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Reads little-endian at any alignment. The top byte is widened to unsigned first, as shifting it
// as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Makes a progressive frame with its memory allocated and its pixels still to be filled in. A
// negative height marks top-down rows and stays in the record; only its magnitude counts for the
// size. Callers must have bounded the dimensions.
ComPtr<CoreFrame> PictureFrame(eZTCC fcc, int32_t width, int32_t height, int32_t rowBytes) {
  K_AV_PROPS props{};
  K_VID_PROPS& v = props.vidProps;
  v.eVideoFormat = eKVF_Custom;
  v.fccType = fcc;
  v.nWidth = width;
  v.nHeight = height;
  v.nRowBytes = rowBytes;
  v.eInterlace = eKI_Progressive;
  ComPtr<CoreFrame> frame = CoreFrame::Make();
  const int64_t abs = height < 0 ? -int64_t{height} : height;
  frame->NewPicture(static_cast<int32_t>(rowBytes * abs));
  frame->SetPropsRaw(props);
  return frame;
}

// BMP of 24 or 32 bits, uncompressed (32 bits also with the standard bit fields); rows as stored.
HRESULT LoadBmp(const uint8_t* data, size_t size, ComPtr<CoreFrame>* out) {
  // 14 bytes of file header and 40 of info header, which cover all the fixed offsets read below.
  if (size < 54) return kBadData;
  const uint32_t pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  // Subtracting from size cannot wrap after the test above, whereas adding 14 to a huge headerSize
  // could.
  if (headerSize < 40 || headerSize > size - 14) return kBadData;
  const int32_t width = static_cast<int32_t>(U32(data + 18));
  const int32_t height = static_cast<int32_t>(U32(data + 22));
  const uint16_t planes = U16(data + 26), bits = U16(data + 28);
  const uint32_t compression = U32(data + 30);
  if (planes != 1 || (bits != 24 && bits != 32)) return kBadData;
  if (width <= 0 || width > kPictureMaxSide || height == 0 || height < -kPictureMaxSide || height > kPictureMaxSide)
    return kBadData;
  if (compression == 3) {
    // Bit fields: only the layout of plain 32-bit pixels (blue lowest).
    const size_t masks = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
    if (bits != 32 || masks + 12 > size) return kBadData;
    if (U32(data + masks) != 0x00FF0000u || U32(data + masks + 4) != 0x0000FF00u || U32(data + masks + 8) != 0xFFu)
      return kBadData;
  } else if (compression != 0) {
    return kBadData;
  }
  // BMP rows are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes stored in 12.
  const int64_t stride = (int64_t{width} * bits + 31) / 32 * 4;
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  // The order matters: pixelOffset is known not to exceed size before it is subtracted from it.
  if (pixelOffset < 14 + headerSize || pixelOffset > size || stride * rows > static_cast<int64_t>(size - pixelOffset))
    return kBadData;
  // Positive heights are bottom-up, as the frame's RGB convention has them.
  ComPtr<CoreFrame> frame =
      PictureFrame(bits == 24 ? eZTCC_RGB24 : eZTCC_RGB32, width, height, static_cast<int32_t>(stride));
  // The frame was given the file's own stride, so all rows go over in one copy, padding included.
  std::memcpy(frame->Video(), data + pixelOffset, static_cast<size_t>(stride * rows));
  *out = std::move(frame);
  return S_OK;
}

// Any PNG through libpng's simplified reader, as top-down 8-bit BGRA.
HRESULT LoadPng(const uint8_t* data, size_t size, ComPtr<CoreFrame>* out) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return kBadData;
  // Frees libpng's state on every return below, including the refusals.
  struct Release {
    png_image* image;
    ~Release() { png_image_free(image); }
  } release{&image};
  if (image.width == 0 || image.height == 0 || image.width > kPictureMaxSide || image.height > kPictureMaxSide)
    return kBadData;
  // Deflate packs at most 1032 bytes into one: a file too small for the
  // rows it claims (one bit a pixel at the least) is refused before the
  // picture is allocated.
  const uint64_t leastRaw = uint64_t{image.height} * (1 + (uint64_t{image.width} + 7) / 8);
  // Each row also has a filter byte. A 1-bit 16384 x 16384 picture has at least 16384 * 2049 bytes
  // of raw data, so a file under 32530 bytes is refused.
  if (leastRaw > uint64_t{size} * 1032) return kBadData;
  if (!PictureWithinBudget(uint64_t{image.width} * image.height * 4, size)) return kBadData;
  // Must be read before the next line replaces the file's format with the one wanted.
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  const int32_t width = static_cast<int32_t>(image.width), height = static_cast<int32_t>(image.height);
  ComPtr<CoreFrame> frame = PictureFrame(alpha ? eZTCC_ARGB32 : eZTCC_RGB32, width, -height, width * 4);
  // The stride is the one the frame was made with. On failure the frame is released here and the
  // caller's pointer stays as it was.
  if (!png_image_finish_read(&image, nullptr, frame->Video(), width * 4, nullptr)) return kBadData;
  *out = std::move(frame);
  return S_OK;
}

}  // namespace

bool PictureWithinBudget(uint64_t decodedBytes, uint64_t fileBytes) {
  if (decodedBytes <= kPictureFreeBytes) return true;
  // Rounded up, so one byte over 128 MiB already needs a file of 131073 bytes.
  return fileBytes >= (decodedBytes + kPictureBytesPerFileByte - 1) / kPictureBytesPerFileByte;
}

// The kind is decided by the signature, never by a file name. Null data of size 0 passes the
// pointer test and is then refused as bad data.
HRESULT LoadPictureBytes(const uint8_t* data, size_t size, ComPtr<CoreFrame>* frame) {
  if (!frame || (!data && size)) return E_POINTER;
  return HResultBarrier([&] {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return LoadBmp(data, size, frame);
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return LoadPng(data, size, frame);
    return kBadData;
  });
}

HRESULT LoadPictureFile(const OLECHAR* fileName, ComPtr<CoreFrame>* frame) {
  if (!frame) return E_POINTER;
  if (!fileName || !fileName[0]) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    const std::string path = Utf16ToUtf8(fileName);
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : E_ACCESSDENIED;
    struct Close {
      int fd;
      ~Close() { ::close(fd); }
    } close{fd};
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the name is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return E_ACCESSDENIED;
    if (st.st_size <= 0 || st.st_size > kPictureMaxFileBytes) return kBadData;
    CheckAllocation();
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // A read may return less than asked or be interrupted, so it repeats until the buffer is full.
    // An end of file before that, as when the file has shrunk, counts as a failed read.
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return E_ACCESSDENIED;
      done += static_cast<size_t>(n);
    }
    return LoadPictureBytes(bytes.data(), bytes.size(), frame);
  });
}

}  // namespace zt_core_module
