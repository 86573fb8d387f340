/*
 * Serves signed-in callers a generated PNG for any media path ending in .png and a JSON 404 for
 * any other, encoding the image by hand: raw scanlines are deflated with qCompress, wrapped in
 * IHDR, IDAT and IEND chunks, and each chunk is sealed with the CRC that crc32 computes.
 */
#include "devservice/DevService.h"

#include <httplib.h>

#include <QByteArray>

#include <array>
#include <cstdint>

namespace quelm::dev {

namespace {

uint32_t crc32(const QByteArray& data) {
    // The lookup table is built once, on first use, and shared by later calls.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray& out, uint32_t v) {
    out.append(char(v >> 24));
    out.append(char(v >> 16));
    out.append(char(v >> 8));
    out.append(char(v));
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    // A chunk is its data length, then the type and data, then a CRC taken over type and data
    // only, not over the length.
    appendBigEndian(png, uint32_t(data.size()));
    QByteArray typed(type, 4);
    typed.append(data);
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

// A small RGB gradient, encoded here so the service needs no image library.
QByteArray generatedPNG(int width, int height) {
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        // Each scanline starts with a filter byte, so 320 × 180 gives 180 × 961 = 172980 raw
        // bytes.
        raw.append(char(0)); // filter: none
        for (int x = 0; x < width; ++x) {
            // Red rises from 40 at the left to 219 at x = 319, green from 90 at the top; at x =
            // 160, y = 90 the pixel is (130, 150, 200).
            raw.append(char(40 + 180 * x / width));
            raw.append(char(90 + 120 * y / height));
            raw.append(char(200));
        }
    }
    QByteArray header;
    appendBigEndian(header, uint32_t(width));
    appendBigEndian(header, uint32_t(height));
    header.append(char(8)); // bit depth
    header.append(char(2)); // colour type: RGB
    // Compression method, filter method and interlace, all zero, as PNG defines them, with no
    // interlacing.
    header.append(char(0));
    header.append(char(0));
    header.append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(raw).mid(4)); // qCompress prefixes the length
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

// GET /v1/media/<path>: a generated PNG for any path ending in ".png", for signed-in
// callers only; other media are scripted by the tests that need them.
void registerMediaRoutes(DevService& service) {
    service.server().Get(R"(/v1/media/(.+))",
                         [&service](const httplib::Request& req, httplib::Response& res) {
                             if (!service.requireAuthorization(req, res)) {
                                 return;
                             }
                             const std::string path = req.matches[1];
                             if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) {
                                 res.status = 404;
                                 res.set_content(R"({"error":"not_found"})", "application/json");
                                 return;
                             }
                             const QByteArray png = generatedPNG(320, 180);
                             res.set_content(png.constData(), size_t(png.size()), "image/png");
                         });
}

} // namespace quelm::dev
