/*
 * Copies a window's pixels through GDI into a bitmap, reads them back as rows and writes them
 * behind two headers as a BMP file.
 */
#include "window_shot.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace tarnwick::windows {
namespace {

// 24-bit rows, bottom up, each padded to four bytes: the plainest BMP.
std::vector<char> Pixels(HDC screen, HBITMAP bitmap, BITMAPINFOHEADER &header) {
  // Rounds the row up to a multiple of four: 201 pixels take 603 bytes, and (603 + 3) & ~3 gives
  // 604.
  const int stride = (header.biWidth * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(header.biHeight));
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(header.biHeight), pixels.data(),
            reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS);
  return pixels;
}

}  // namespace

bool SaveWindowShot(HWND window, const std::string &name) {
  const char *folder = std::getenv("TARNWICK_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return true;
  RECT outer;
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  HDC source = GetWindowDC(window);
  HDC copy = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // GetDIBits needs a bitmap that is not selected into a DC, and DeleteObject fails on one that
  // is.
  SelectObject(copy, old);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  // A positive height asks for bottom-up rows; a negative one would mean top-down and break the
  // size computed in Pixels.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const std::vector<char> pixels = Pixels(source, bitmap, header);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(window, source);

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // 24-bit pixels have no colour table, so they start right after the headers, at 14 + 40 = 54.
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(std::string(folder) + "/" + name + ".bmp", std::ios::binary);
  out.write(reinterpret_cast<const char *>(&file), sizeof(file));
  out.write(reinterpret_cast<const char *>(&header), sizeof(header));
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

}  // namespace tarnwick::windows
