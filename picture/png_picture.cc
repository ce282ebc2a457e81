#include "picture/png_picture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

#include "picture/figure_painter.h"
#include "platform/errors.h"

namespace qvb {
namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// The picture is drawn in greys only, so it is written as an 8-bit grey
// PNG with fast compression: cairo's own writer keeps three colour channels
// and compresses hard, which made writing nine tenths of the time.
std::string EncodeGrayPng(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  std::string out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Exception("cannot write the picture: out of memory");
  }
  std::vector<png_byte> row(static_cast<size_t>(width));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Exception("cannot write the picture");
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // RGB24 pixels are 32-bit words; their green byte is the grey.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(
        pixels + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) row[x] = static_cast<png_byte>(px[x] >> 8);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

double PngPartHeight(double width, double scale) {
  const double by_pixels =
      static_cast<double>(kMaxPngPartPixels) / std::ceil(width * scale);
  return std::floor(std::min<double>(kMaxPngPartHeight, by_pixels) / scale);
}

int64_t PngPixels(double width, double height, double scale) {
  return static_cast<int64_t>(std::ceil(width * scale)) *
         static_cast<int64_t>(std::ceil(height * scale));
}

std::string WritePng(const Figure& figure, double scale) {
  const double w = std::ceil(figure.width * scale);
  const double h = std::ceil(figure.height * scale);
  if (w > kMaxPngSide || h > kMaxPngSide || w * h > kMaxPngPartPixels) {
    throw PictureTooLarge(
        "the picture would be " + std::to_string(int64_t(w)) + " x " +
        std::to_string(int64_t(h)) +
        " pixels, more than a PNG is drawn at; use svg or pdf, "
        "or a smaller scale");
  }
  CairoOwned<cairo_surface_t> surface(cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
  CheckCairo(cairo_surface_status(surface.get()), "cannot make the picture");
  {
    CairoOwned<cairo_t> cr(cairo_create(surface.get()));
    // The last column and row of pixels lie past the figure's edge when
    // its size in pixels is not whole; a new surface is black.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    FigurePainter(cr.get()).Paint(figure);
    CheckCairo(cairo_status(cr.get()), "cannot draw the picture");
  }
  cairo_surface_flush(surface.get());
  return EncodeGrayPng(surface.get());
}

}  // namespace qvb
