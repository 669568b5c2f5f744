/*
 * Reads the primary image of a HEIF container through libheif and copies it out as 8-bit RGB rows.
 * OpenPrimary does the shared part: it checks the first bytes, makes sure the library is
 * initialised, parses the container and fetches the image handle with its size. ReadHeifHeader
 * stops there, while DecodeHeif goes on to the pixels. The libheif objects sit in unique_ptr with
 * their own deleters, so an early return frees what was acquired so far.
 */
#include "images/HeifDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace brimfold {
namespace {

// libheif loads its codec plugins once per process in heif_init; the matching
// heif_deinit runs at exit.
class HeifLibrary {
public:
  HeifLibrary() { m_ok = heif_init(nullptr).code == heif_error_Ok; }
  ~HeifLibrary() {
    if (m_ok)
      heif_deinit();
  }
  HeifLibrary(const HeifLibrary&) = delete;
  HeifLibrary& operator=(const HeifLibrary&) = delete;

  // The function-local static runs heif_init on the first call, once even when several threads
  // arrive together. A failed start is remembered: later calls return false without trying again.
  static bool Ready() {
    static const HeifLibrary library;
    return library.m_ok;
  }

private:
  bool m_ok = false;
};

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The parsed container and its primary image. The context reads the caller's
// bytes in place, so they must outlive it.
struct PrimaryImage {
  // Declared before the handle: members are destroyed in reverse order, so the handle is released
  // first.
  std::unique_ptr<heif_context, ContextFree> context;
  std::unique_ptr<heif_image_handle, HandleFree> handle;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::optional<PrimaryImage> OpenPrimary(std::string_view data) {
  // The byte check comes first, so a file of another kind does not start the library.
  if (!LooksLikeHeif(data) || !HeifLibrary::Ready())
    return std::nullopt;
  PrimaryImage primary;
  primary.context.reset(heif_context_alloc());
  if (!primary.context ||
      heif_context_read_from_memory_without_copy(primary.context.get(), data.data(), data.size(), nullptr)
              .code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(primary.context.get(), &handle).code != heif_error_Ok)
    return std::nullopt;
  primary.handle.reset(handle);
  const int width = heif_image_handle_get_width(handle);
  const int height = heif_image_handle_get_height(handle);
  if (width <= 0 || height <= 0)
    return std::nullopt;
  primary.width = static_cast<std::uint32_t>(width);
  primary.height = static_cast<std::uint32_t>(height);
  return primary;
}

} // namespace

bool LooksLikeHeif(std::string_view data) { return data.size() >= 12 && data.substr(4, 4) == "ftyp"; }

std::optional<HeifHeader> ReadHeifHeader(std::string_view data) {
  auto primary = OpenPrimary(data);
  if (!primary)
    return std::nullopt;
  return HeifHeader{primary->width, primary->height};
}

std::optional<RgbImage> DecodeHeif(std::string_view data, std::uint64_t maxPixels) {
  auto primary = OpenPrimary(data);
  // Checked on the size the container states, before any pixels are decoded; the 64-bit product
  // cannot wrap.
  if (!primary || std::uint64_t{primary->width} * primary->height > maxPixels)
    return std::nullopt;
  const bool alpha = heif_image_handle_has_alpha_channel(primary->handle.get()) != 0;
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options)
    return std::nullopt;
  // Transformations stay on (the default): libheif turns and mirrors the picture.
  options->convert_hdr_to_8bit = 1;
  // Invalid input becomes an error instead of a picture with warnings.
  options->strict_decoding = 1;
  heif_image* decoded = nullptr;
  const heif_error error =
      heif_decode_image(primary->handle.get(), &decoded, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  // Takes ownership before the error is looked at, so an image handed out is freed on the failure
  // return too.
  std::unique_ptr<heif_image, ImageFree> image(decoded);
  if (error.code != heif_error_Ok || !image ||
      heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
    return std::nullopt;
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const std::size_t channels = alpha ? 4 : 3;
  // The decoded size is checked afresh, since it sizes the result and the copy. The stride must
  // hold a full row: 100 pixels with alpha need at least 400 bytes.
  if (!plane || width <= 0 || height <= 0 || stride <= 0 ||
      static_cast<std::size_t>(stride) < channels * static_cast<std::size_t>(width) ||
      std::uint64_t(width) * std::uint64_t(height) > maxPixels)
    return std::nullopt;
  RgbImage result(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  for (std::uint32_t y = 0; y < result.height; ++y) {
    // Steps by the stride, as rows may be padded beyond their pixel bytes.
    const std::uint8_t* row = plane + static_cast<std::size_t>(stride) * y;
    if (alpha)
      RgbaRowOverWhite(row, result.Row(y), result.width);
    else
      std::copy(row, row + result.Stride(), result.Row(y));
  }
  return result;
}

} // namespace brimfold
