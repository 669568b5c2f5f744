/*
 * Encodes RgbImage pictures in memory as HEIC, AVIF or WebP and returns the file's bytes in a
 * string. For HEIF, the main picture is encoded first, because the thumbnail and the EXIF block
 * are attached to its handle, and the context is written out last. WebP pictures go straight to
 * the simple encoder, animations through the muxer's frame encoder. A failed encode throws
 * std::runtime_error.
 */
#include "PhonePictures.h"

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace brimfold::test {
namespace {

// Turns the error struct that libheif returns into an exception, so the owning pointers in the
// callers release their objects on the way out.
void Check(heif_error error) {
  if (error.code != heif_error_Ok)
    throw std::runtime_error(std::string("libheif: ") + error.message);
}

// Needs pixels packed without row padding, since i and j run over the whole picture: pixel 2 is
// read from bytes 6 to 8 and written to bytes 8 to 11, the last one being alpha.
std::vector<std::uint8_t> Rgba(const RgbImage& image, std::uint8_t alpha) {
  std::vector<std::uint8_t> rgba(std::size_t{image.width} * image.height * 4);
  for (std::size_t i = 0, j = 0; i < image.pixels.size(); i += 3, j += 4) {
    std::memcpy(&rgba[j], &image.pixels[i], 3);
    rgba[j + 3] = alpha;
  }
  return rgba;
}

// An interleaved 8-bit RGB or RGBA libheif picture.
std::unique_ptr<heif_image, void (*)(const heif_image*)> HeifPicture(const RgbImage& image, std::uint8_t alpha) {
  const bool withAlpha = alpha != 255;
  heif_image* picture = nullptr;
  Check(heif_image_create(static_cast<int>(image.width), static_cast<int>(image.height), heif_colorspace_RGB,
                          withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture));
  // Owned at once, so a failure while adding the plane still releases the picture.
  std::unique_ptr<heif_image, void (*)(const heif_image*)> owned(picture, heif_image_release);
  Check(heif_image_add_plane(picture, heif_channel_interleaved, static_cast<int>(image.width),
                             static_cast<int>(image.height), 8));
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  const std::vector<std::uint8_t> rgba = Rgba(image, alpha);
  // Copied row by row because libheif chooses the stride and may pad: a 30-pixel RGB row has 90
  // bytes, but the next row can start later than that.
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(plane + static_cast<std::size_t>(stride) * y,
                withAlpha ? &rgba[std::size_t{y} * image.width * 4] : image.Row(y),
                withAlpha ? std::size_t{image.width} * 4 : image.Stride());
  return owned;
}

// Write callback for libheif. The file may arrive in several pieces, so each is appended to the
// string passed as `target`.
heif_error Append(heif_context*, const void* data, std::size_t size, void* target) {
  static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// A little-endian TIFF block with one orientation entry, as cameras write it.
std::string ExifWithOrientation(int orientation) {
  // The length is given because the literal holds zero bytes and would otherwise end at the first
  // one, after "II*".
  std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
  // Just the low byte is kept, which is enough for the EXIF values 1 to 8.
  tiff += static_cast<char>(orientation);
  tiff += std::string(7, '\0');
  return tiff;
}

} // namespace

std::string HeifBytes(const RgbImage& image, const HeifOptions& options) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  Check(heif_context_get_encoder_for_format(context.get(), options.av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                            &rawEncoder));
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
  Check(heif_encoder_set_lossy_quality(encoder.get(), 90));
  // The fastest settings: the tests want valid files, not small ones.
  if (options.av1)
    Check(heif_encoder_set_parameter(encoder.get(), "speed", "9"));
  else
    Check(heif_encoder_set_parameter(encoder.get(), "preset", "ultrafast"));
  std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> encoding(heif_encoding_options_alloc(),
                                                                                    heif_encoding_options_free);
  // The pixels are encoded as given and the turn is only recorded in the container. It is
  // independent of exifOrientation, so a test can make the two disagree. The cast relies on
  // libheif numbering its orientations as EXIF does.
  encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
  auto picture = HeifPicture(image, options.alpha);
  heif_image_handle* handle = nullptr;
  Check(heif_context_encode_image(context.get(), picture.get(), encoder.get(), encoding.get(), &handle));
  // Frees the handle if a later step throws; the raw pointer stays usable below.
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> owned(handle, heif_image_handle_release);
  if (options.thumbnail) {
    auto thumbnail = HeifPicture(*options.thumbnail, 255);
    heif_image_handle* thumbnailHandle = nullptr;
    Check(heif_context_encode_thumbnail(context.get(), thumbnail.get(), handle, encoder.get(), encoding.get(), 80,
                                        &thumbnailHandle));
    // libheif reports success but returns no handle when the picture already fits the 80-pixel
    // box, as a 60x40 one does. Without this check the test file would silently lack its
    // thumbnail.
    if (!thumbnailHandle)
      throw std::runtime_error("libheif made no thumbnail");
    heif_image_handle_release(thumbnailHandle);
  }
  if (options.exifOrientation != 0) {
    const std::string exif = ExifWithOrientation(options.exifOrientation);
    // The block starts at the TIFF header, without the "Exif" prefix that JpegBytes puts in front
    // of its own.
    Check(heif_context_add_exif_metadata(context.get(), handle, exif.data(), static_cast<int>(exif.size())));
  }
  std::string bytes;
  // The 1 is the version of the writer struct; `bytes` reaches Append as its target.
  heif_writer writer{1, Append};
  Check(heif_context_write(context.get(), &writer, &bytes));
  return bytes;
}

std::string WebpBytes(const RgbImage& image, bool lossless, std::uint8_t alpha) {
  std::uint8_t* output = nullptr;
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  std::size_t size = 0;
  // Opaque pictures are passed as RGB, so no alpha goes in; any other value, 0 included, takes the
  // RGBA path.
  if (alpha == 255) {
    size = lossless ? WebPEncodeLosslessRGB(image.pixels.data(), width, height, static_cast<int>(image.Stride()),
                                            &output)
                    : WebPEncodeRGB(image.pixels.data(), width, height, static_cast<int>(image.Stride()), 90, &output);
  } else {
    const std::vector<std::uint8_t> rgba = Rgba(image, alpha);
    size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output)
                    : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 90, &output);
  }
  // The libwebp encoders return a size of 0 on failure.
  if (size == 0)
    throw std::runtime_error("libwebp cannot encode the test picture");
  // Copied before the buffer goes back to libwebp, which allocated it.
  std::string bytes(reinterpret_cast<const char*>(output), size);
  WebPFree(output);
  return bytes;
}

std::string AnimatedWebpBytes(const std::vector<RgbImage>& frames) {
  // An empty list throws std::out_of_range here. Later frames must match the first one's size,
  // because their pixels are read with this width and height.
  const int width = static_cast<int>(frames.at(0).width), height = static_cast<int>(frames.at(0).height);
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options))
    throw std::runtime_error("libwebpmux version mismatch");
  std::unique_ptr<WebPAnimEncoder, void (*)(WebPAnimEncoder*)> encoder(WebPAnimEncoderNew(width, height, &options),
                                                                       WebPAnimEncoderDelete);
  WebPConfig config;
  WebPConfigInit(&config);
  config.quality = 90;
  int timestamp = 0;
  for (const RgbImage& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    // The size must be set before the import, which allocates the pixel buffer from it.
    picture.width = width;
    picture.height = height;
    picture.use_argb = 1;
    const std::vector<std::uint8_t> rgba = Rgba(frame, 255);
    const bool added = WebPPictureImportRGBA(&picture, rgba.data(), width * 4) &&
                       WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config);
    // Freed before the result is tested, so a failed frame does not leak its pixels.
    WebPPictureFree(&picture);
    if (!added)
      throw std::runtime_error("libwebp cannot add an animation frame");
    // Timestamps are start times in milliseconds: three frames start at 0, 100 and 200.
    timestamp += 100;
  }
  WebPData data;
  WebPDataInit(&data);
  // The null frame marks the end of the animation and so gives the last frame its duration: with
  // three frames it ends at 300. It must come before the assembly.
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), &data))
    throw std::runtime_error("libwebp cannot assemble the animation");
  std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  return bytes;
}

} // namespace brimfold::test
