// The metrics of the paint devices that keep no pixels of their own (the
// recording, metafile and bounds devices): a size in pixels, a resolution
// per axis, 32 bits deep, no scaling.
#pragma once

#include <QPaintDevice>

#include <cstdint>
#include <optional>

namespace mvd {

// None for a metric the device leaves to QPaintDevice.
inline std::optional<int> PlainDeviceMetric(
    QPaintDevice::PaintDeviceMetric metric, int width, int height, int dpiX, int dpiY)
{
    switch (metric) {
    case QPaintDevice::PdmWidth:
        return width;
    case QPaintDevice::PdmHeight:
        return height;
    case QPaintDevice::PdmWidthMM:
        return dpiX > 0 ? static_cast<int>(int64_t { width } * 254 / (int64_t { dpiX } * 10)) : 0;
    case QPaintDevice::PdmHeightMM:
        return dpiY > 0 ? static_cast<int>(int64_t { height } * 254 / (int64_t { dpiY } * 10)) : 0;
    case QPaintDevice::PdmNumColors:
        return 0x7FFFFFFF;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmPhysicalDpiX:
        return dpiX;
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiY:
        return dpiY;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
        return std::nullopt;
    }
}

} // namespace mvd
