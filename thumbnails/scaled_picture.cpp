#include "thumbnails/scaled_picture.h"

#include <vips/vips.h>

#include <memory>
#include <mutex>

#include "thumbnails/tile_fit.h"

namespace lintaro {
namespace {

struct UnrefImage {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, UnrefImage>;

struct FreeGlib {
  void operator()(void* block) const { g_free(block); }
};

// libvips keeps one error text for all threads: take it at once, in the thread that failed,
// so that what is reported belongs to this call as far as possible, and leave it empty.
ScaleResult Failure(const char* what) {
  ScaleResult result;
  result.error = what;
  const char* detail = vips_error_buffer();
  if (detail != nullptr && *detail != '\0') {
    result.error += ": ";
    result.error += detail;
  }
  vips_error_clear();
  return result;
}

// A damaged picture only gives a white tile; the server keeps no log, so libvips's warnings
// about it are not written to stderr either.
void DropWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Started once per process. Tiles are made on many connection threads at once, each small:
// one worker per pipeline and no operation cache keep a busy server from hoarding memory.
bool StartVipsOnce() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = VIPS_INIT("lintaro") == 0;
    if (!started) return;
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, DropWarning, nullptr);
    vips_concurrency_set(1);
    vips_cache_set_max(0);
  });
  return started;
}

// Runs one libvips operation on `image` and puts its result in its place.
template <typename Operation>
bool Apply(ImagePtr& image, Operation operation) {
  VipsImage* next = nullptr;
  if (operation(image.get(), &next) != 0) return false;
  image.reset(next);
  return true;
}

bool KeepBands(ImagePtr& image, int count) {
  return Apply(image, [count](VipsImage* in, VipsImage** out) {
    return vips_extract_band(in, out, 0, "n", count, nullptr);
  });
}

// Ignores transparency (the stored colours are kept, nothing is blended), then makes 8-bit
// sRGB out of grey, 16-bit, float or CMYK pictures.
bool MakeRgb8(ImagePtr& image) {
  if (vips_image_hasalpha(image.get()) && !KeepBands(image, image->Bands - 1)) return false;
  if (vips_image_get_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB &&
      vips_colourspace_issupported(image.get()) &&
      !Apply(image, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
      }))
    return false;
  if (image->Bands < 3) {
    if (image->Bands > 1 && !KeepBands(image, 1)) return false;
    if (!Apply(image, [](VipsImage* in, VipsImage** out) {
          VipsImage* copies[3] = {in, in, in};
          return vips_bandjoin(copies, out, 3, nullptr);
        }))
      return false;
  } else if (image->Bands > 3 && !KeepBands(image, 3)) {
    return false;
  }
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR &&
      !Apply(image, [](VipsImage* in, VipsImage** out) {
        return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr);
      }))
    return false;
  return true;
}

ScaleResult ScaleInThisThread(const std::string& path) {
  // A name whose extension is in the image-kind table never ends in "]", so libvips cannot
  // read load options out of it. Opening reads the header only.
  ImagePtr header(
      vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!header) return Failure("unreadable picture");
  const auto fitted = FitToTile(static_cast<uint32_t>(vips_image_get_width(header.get())),
                                static_cast<uint32_t>(vips_image_get_height(header.get())));
  header.reset();
  if (!fitted) return Failure("picture fits to an empty size");

  // Shrink-on-load: JPEG decodes at 1/2 to 1/8 of its size, other formats stream through the
  // reduction line by line; the whole picture is never held.
  VipsImage* thumbnail = nullptr;
  if (vips_thumbnail(path.c_str(), &thumbnail, static_cast<int>(fitted->width), "height",
                     static_cast<int>(fitted->height), "size", VIPS_SIZE_FORCE, "no_rotate", TRUE,
                     nullptr) != 0)
    return Failure("picture cannot be scaled");
  ImagePtr image(thumbnail);
  if (!MakeRgb8(image)) return Failure("picture cannot be converted to RGB");

  size_t length = 0;
  std::unique_ptr<void, FreeGlib> pixels(vips_image_write_to_memory(image.get(), &length));
  if (!pixels) return Failure("picture cannot be decoded");
  RgbPicture picture;
  picture.width = static_cast<uint32_t>(vips_image_get_width(image.get()));
  picture.height = static_cast<uint32_t>(vips_image_get_height(image.get()));
  if (length != size_t{picture.width} * picture.height * 3) return Failure("unexpected layout");
  const auto* bytes = static_cast<const uint8_t*>(pixels.get());
  picture.pixels.assign(bytes, bytes + length);
  ScaleResult result;
  result.picture = std::move(picture);
  return result;
}

}  // namespace

ScaleResult ScaleWithImageKit(const std::string& path) {
  if (!StartVipsOnce()) return Failure("libvips cannot start");
  ScaleResult result = ScaleInThisThread(path);
  // Connection threads end after one request; free libvips's per-thread buffers now.
  vips_thread_shutdown();
  return result;
}

}  // namespace lintaro
