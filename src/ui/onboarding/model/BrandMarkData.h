#pragma once
// The product's mark, kept in the program as base64 text of a PNG picture and decoded once,
// on first use, for the life of the process.

#include <optional>
#include <QByteArray>
#include <QImage>

namespace BrandMarkData {

const char* base64();
// The picture in base64 text; none when the text or the picture does not decode.
std::optional<QImage> decode(const QByteArray& text);
// The mark, decoded on first use; none when its data does not decode.
const std::optional<QImage>& image();

} // namespace BrandMarkData
