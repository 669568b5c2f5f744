/*
 * Turns WebP bytes held in memory into an RGB picture through libwebp, and can read the size alone
 * without decoding pixels. DecodeWebp tests the signature, the header and the pixel limit before
 * it allocates a pixel buffer, then sends an animation to DecodeFirstFrame and a still picture to
 * WebPDecode. Animation frames and stills with alpha pass through RGBA and OverWhite; opaque
 * stills land directly in the RgbImage. Failures come back as an empty optional.
 */
#include "images/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace brimfold {
namespace {

const std::uint8_t* Bytes(std::string_view data) { return reinterpret_cast<const std::uint8_t*>(data.data()); }

RgbImage OverWhite(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride) {
  RgbImage image(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    RgbaRowOverWhite(rgba + stride * y, image.Row(y), width);
  return image;
}

struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The first frame of an animation, composed on its canvas.
std::optional<RgbImage> DecodeFirstFrame(std::string_view data, std::uint64_t maxPixels) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options))
    return std::nullopt;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData bytes{Bytes(data), data.size()};
  // The decoder points into `data` and makes no copy, so those bytes must stay valid until it is
  // deleted.
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(WebPAnimDecoderNew(&bytes, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width == 0 ||
      info.canvas_height == 0 || std::uint64_t{info.canvas_width} * info.canvas_height > maxPixels)
    return std::nullopt;
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame)
    return std::nullopt;
  // The frame belongs to the decoder, so its pixels must be converted into our own image before
  // the decoder is deleted on return.
  return OverWhite(frame, info.canvas_width, info.canvas_height, std::size_t{info.canvas_width} * 4);
}

} // namespace

bool LooksLikeWebp(std::string_view data) {
  // Bytes 4 to 7 hold the RIFF size and are not compared.
  return data.size() >= 12 && data.substr(0, 4) == "RIFF" && data.substr(8, 4) == "WEBP";
}

std::optional<WebpHeader> ReadWebpHeader(std::string_view data) {
  WebPBitstreamFeatures features;
  if (!LooksLikeWebp(data) || WebPGetFeatures(Bytes(data), data.size(), &features) != VP8_STATUS_OK ||
      features.width <= 0 || features.height <= 0)
    return std::nullopt;
  return WebpHeader{static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height),
                    features.has_animation != 0};
}

std::optional<RgbImage> DecodeWebp(std::string_view data, std::uint32_t scaledWidth, std::uint32_t scaledHeight,
                                   std::uint64_t maxPixels) {
  WebPDecoderConfig config;
  if (!LooksLikeWebp(data) || !WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(Bytes(data), data.size(), &config.input) != VP8_STATUS_OK)
    return std::nullopt;
  const WebPBitstreamFeatures& features = config.input;
  // The limit is held against the stored size, so asking for a small scaled size does not let a
  // huge picture through.
  if (features.width <= 0 || features.height <= 0 ||
      std::uint64_t(features.width) * std::uint64_t(features.height) > maxPixels)
    return std::nullopt;
  if (features.has_animation)
    return DecodeFirstFrame(data, maxPixels);
  std::uint32_t width = static_cast<std::uint32_t>(features.width);
  std::uint32_t height = static_cast<std::uint32_t>(features.height);
  // Both targets must be nonzero and strictly smaller: 4000 x 3000 asked for at 1000 x 750 is
  // scaled, while 4000 x 100 asked for at 1000 x 100 keeps its full size.
  if (scaledWidth > 0 && scaledHeight > 0 && scaledWidth < width && scaledHeight < height) {
    width = scaledWidth;
    height = scaledHeight;
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(width);
    config.options.scaled_height = static_cast<int>(height);
  }
  // libwebp writes straight into our buffer.
  const std::size_t channels = features.has_alpha ? 4 : 3;
  std::vector<std::uint8_t> rgba;
  RgbImage image;
  WebPRGBABuffer& out = config.output.u.RGBA;
  if (features.has_alpha) {
    rgba.resize(std::size_t{width} * height * channels);
    out.rgba = rgba.data();
    out.size = rgba.size();
  } else {
    image = RgbImage(width, height);
    out.rgba = image.pixels.data();
    out.size = image.pixels.size();
  }
  out.stride = static_cast<int>(width * channels);
  config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  const VP8StatusCode status = WebPDecode(Bytes(data), data.size(), &config);
  // With external memory set this leaves our buffer alone, so the pixels stay valid below. It
  // comes before the status test so that a failed decode is released too.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK)
    return std::nullopt;
  if (features.has_alpha)
    return OverWhite(rgba.data(), width, height, std::size_t{width} * channels);
  return image;
}

} // namespace brimfold
